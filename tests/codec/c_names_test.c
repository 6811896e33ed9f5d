/* The codec and channel headers from C, as an installed user includes them:
 * without DRAVONIS_SPEC_NAMES, so only the dravonis_ names exist, and linked
 * against the two static libraries. Each step builds, checks, damages or
 * corrects a sector, or codes subcode packs; the exit status is the number
 * of steps that went wrong. The C API's header comes along: a program may
 * include all three, so no name may be defined twice. */
#include <dravonis/channel.h>
#include <dravonis/codec.h>
#include <dravonis/dravonis.h>

#include <stdio.h>
#include <string.h>

static int failures;

static void expect(int holds, const char *what)
{
    if (!holds) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

static void fill(uint8_t *bytes, int count, unsigned seed)
{
    int i;
    for (i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (uint8_t)(seed >> 16);
    }
}

/* Form 1 at the last address a header holds: built, verified, damaged in
 * its user data, diagnosed and corrected back to the built sector. */
static void form1_round_trip(void)
{
    const uint32_t address = 449999; /* 99:59:74 */
    uint8_t built[DRAVONIS_CD_SECTOR_SIZE] = {0};
    uint8_t sector[DRAVONIS_CD_SECTOR_SIZE];
    uint8_t syndromesP[DRAVONIS_ECC_P_SYNDROME_BYTES];
    uint8_t syndromesQ[DRAVONIS_ECC_Q_SYNDROME_BYTES];
    int corrected = -1;
    uint32_t edc;

    fill(built + DRAVONIS_CD_FORM1_DATA_OFFSET, DRAVONIS_CD_FORM1_DATA_SIZE, 7);
    expect(dravonis_build_sector(built, DRAVONIS_SECTOR_MODE2_FORM1, address) == 0, "build a Form 1 sector");
    expect(memcmp(built, dravonis_sync_pattern, DRAVONIS_CD_SYNC_SIZE) == 0, "the sync pattern written");
    expect(built[12] == dravonis_to_bcd(99) && built[13] == 0x59 && built[14] == 0x74 && built[15] == 2,
           "the header of 99:59:74, mode 2");
    expect(dravonis_is_form1_sector(built) == 1, "a zero subheader is Form 1");
    expect(dravonis_verify_form1_sector(built, address) == 1, "the built sector verifies");
    expect(dravonis_verify_form1_sector(built, address - 1) == 0, "not at another address");
    edc = dravonis_compute_edc(built, DRAVONIS_CD_SUBHEADER_OFFSET, DRAVONIS_CD_FORM1_EDC_OFFSET - 1);
    expect(built[DRAVONIS_CD_FORM1_EDC_OFFSET] == (uint8_t)edc && built[DRAVONIS_CD_FORM1_EDC_OFFSET + 3] == (uint8_t)(edc >> 24),
           "the stored EDC, low byte first");
    expect(dravonis_compute_ecc_syndromes(built, DRAVONIS_SECTOR_MODE2_FORM1, syndromesP, syndromesQ) == 0,
           "no codeword of the built sector fails");

    memcpy(sector, built, sizeof sector);
    sector[100] ^= 0x5A;
    sector[1500] ^= 0x01;
    expect(dravonis_verify_form1_sector(sector, address) == 0, "a damaged sector does not verify");
    expect(dravonis_compute_ecc_syndromes(sector, DRAVONIS_SECTOR_MODE2_FORM1, syndromesP, syndromesQ) > 0,
           "its codewords fail");
    expect(dravonis_diagnose_form1_sector(sector, address, &corrected) == DRAVONIS_SECTOR_DIAGNOSIS_CORRECTABLE &&
               corrected == 2,
           "diagnosed correctable, two bytes");
    expect(dravonis_correct_form1_sector(sector, address) == 2, "corrected, two bytes changed");
    expect(memcmp(sector, built, sizeof sector) == 0, "corrected back to the built sector");
}

/* Mode 1: what differs from a rebuilt copy, in dravonis_sector_damage bits. */
static void mode1_damage_bits(void)
{
    const uint32_t address = 150;
    uint8_t sector[DRAVONIS_CD_SECTOR_SIZE] = {0};
    uint8_t rebuilt[DRAVONIS_CD_SECTOR_SIZE];
    enum dravonis_sector_damage sync = DRAVONIS_DAMAGE_SYNC;

    fill(sector + DRAVONIS_CD_MODE1_DATA_OFFSET, 2048, 11);
    expect(dravonis_build_sector(sector, DRAVONIS_SECTOR_MODE1, address) == 0, "build a Mode 1 sector");
    expect(dravonis_verify_mode1_sector(sector, address) == 1, "the Mode 1 sector verifies");
    memcpy(rebuilt, sector, sizeof rebuilt);
    sector[3] = 0;
    sector[DRAVONIS_CD_ECC_Q_OFFSET] ^= 1;
    expect(dravonis_compare_rebuilt_mode1_sector(sector, rebuilt) == (unsigned)(sync | DRAVONIS_DAMAGE_ECC_Q),
           "sync and Q parity differ");
    expect(dravonis_correct_mode1_sector(sector, address) == 1, "the Q parity byte corrected");
    expect(memcmp(sector, rebuilt, sizeof sector) == 0, "sync rewritten, the sector as built");
}

/* Form 1: three bytes of one P codeword wiped, more than its two checks
 * fill; given as erasures, their Q codewords fill them. */
static void form1_erasures(void)
{
    const uint32_t address = 16;
    uint8_t built[DRAVONIS_CD_SECTOR_SIZE] = {0};
    uint8_t sector[DRAVONIS_CD_SECTOR_SIZE];
    uint8_t erasures[DRAVONIS_ERASURE_MAP_BYTES] = {0};
    const int wiped[3] = {12 + 86 * 2, 12 + 86 * 9, 12 + 86 * 20}; /* column 0, plane 0 */
    int i;

    fill(built + DRAVONIS_CD_FORM1_DATA_OFFSET, DRAVONIS_CD_FORM1_DATA_SIZE, 9);
    dravonis_build_sector(built, DRAVONIS_SECTOR_MODE2_FORM1, address);
    memcpy(sector, built, sizeof sector);
    for (i = 0; i < 3; ++i) {
        sector[wiped[i]] = (uint8_t)~built[wiped[i]];
        erasures[wiped[i] / 8] |= (uint8_t)(1u << (wiped[i] % 8));
    }
    expect(dravonis_correct_sector_erasures(sector, DRAVONIS_SECTOR_MODE2_FORM1, address, erasures) == 3,
           "three erased bytes filled");
    expect(memcmp(sector, built, sizeof sector) == 0, "filled back to the built sector");
    sector[1000] ^= 1;
    expect(dravonis_correct_sector_erasures(sector, DRAVONIS_SECTOR_MODE2_FORM1, address, erasures) == -1,
           "a wrong byte outside the erasures: not restored");
}

/* A scrambled sector and subcode packs come back out as they went in. */
static void channel_round_trips(void)
{
    uint8_t sector[DRAVONIS_CD_SECTOR_SIZE];
    uint8_t scrambled[DRAVONIS_CD_SECTOR_SIZE];
    uint8_t payloads[DRAVONIS_SUBCODE_PACKS_PER_CALL * DRAVONIS_PACK_PAYLOAD_SIZE];
    uint8_t packs[DRAVONIS_SUBCODE_PACKS_PER_CALL * DRAVONIS_PACK_SIZE];
    uint8_t decoded[sizeof payloads];
    int i;

    fill(sector, sizeof sector, 3);
    memcpy(scrambled, sector, sizeof sector);
    dravonis_scramble_sector(scrambled);
    expect(memcmp(scrambled, sector, sizeof sector) != 0, "scrambling changes the sector");
    for (i = 0; i < DRAVONIS_CD_SECTOR_SIZE; i += 2) { /* the pairs exchanged back, then the XOR undone */
        const uint8_t first = scrambled[i];
        scrambled[i] = scrambled[i + 1];
        scrambled[i + 1] = first;
    }
    for (i = 12; i < DRAVONIS_CD_SECTOR_SIZE; ++i)
        scrambled[i] ^= dravonis_scramble_table[i - 12];
    expect(memcmp(scrambled, sector, sizeof sector) == 0, "unscrambled, the sector comes back");

    fill(payloads, sizeof payloads, 5);
    for (i = 0; i < (int)sizeof payloads; ++i)
        payloads[i] &= 0x3F;
    expect(dravonis_encode_subcode_packs(payloads, packs, 0, 0) == 0, "encode four packs");
    for (i = 0; i < DRAVONIS_SUBCODE_PACKS_PER_CALL; ++i)
        expect(dravonis_check_pack_q(packs + i * DRAVONIS_PACK_SIZE) == 0 &&
                   dravonis_check_pack_p(packs + i * DRAVONIS_PACK_SIZE) == 0,
               "each pack's Q and P parity hold");
    expect(dravonis_decode_subcode_packs(packs, decoded, 0, 0) == 0, "decode them");
    expect(memcmp(decoded, payloads, sizeof payloads) == 0, "the payloads come back");
    expect(dravonis_gf_exp64[1] == 2 && dravonis_gf_exp256[8] == 0x1D, "the fields' tables");
}

int main(void)
{
    form1_round_trip();
    mode1_damage_bits();
    form1_erasures();
    channel_round_trips();
    return failures;
}
