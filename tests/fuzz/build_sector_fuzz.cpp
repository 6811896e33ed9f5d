// BuildSector with arbitrary kinds, addresses and contents, and the Form 1
// check routines on arbitrary sectors. Where the codec has its fast paths
// (VerifyForm1Sector, and the straightforward reference routines kept beside
// the fast ones), both must give the same bytes and results.
#include <dravonis/codec.h>
#include "fuzz_target.h"

#if __has_include("codec_reference.h")
#include "codec/codec_reference.h"
#define HAVE_CODEC_REFERENCE 1
#endif

#include <cstring>

namespace {

// Mode byte of each kind.
const uint8_t ModeOfKind[5] = {0, 1, 2, 2, 2};

bool RebuildLeavesUnchanged(const uint8_t *sector, int address)
{
    uint8_t copy[CD_SECTOR_SIZE];
    memcpy(copy, sector, CD_SECTOR_SIZE);
    RebuildForm1Sector(copy, address);
    return memcmp(copy, sector, CD_SECTOR_SIZE) == 0;
}

// Form 1 by its mode byte and subheader: the rule IsForm1Sector implements.
bool Form1ByRule(const uint8_t *s)
{
    return s[15] == 2 && memcmp(s + 16, s + 20, 4) == 0 && (s[18] & 0x20) == 0;
}

void CheckForm1Routines(const uint8_t *sector, int address)
{
    FUZZ_CHECK(IsForm1Sector(sector) == (Form1ByRule(sector) ? 1 : 0));
#ifdef HAVE_CODEC_REFERENCE
    const int verified = VerifyForm1Sector(sector, address);
    FUZZ_CHECK(verified == (RebuildLeavesUnchanged(sector, address) ? 1 : 0));
    FUZZ_CHECK(verified == VerifyForm1SectorReference(sector, address));
#else
    (void)address;
#endif
}

} // namespace

FUZZ_TARGET(FuzzBuildSector)
{
    FuzzInput in{data, size};
    const int kind = static_cast<int>(in.Word());
    const int address = static_cast<int>(in.Word());
    uint8_t sector[CD_SECTOR_SIZE];
    in.Fill(sector, CD_SECTOR_SIZE);
    const bool validKind = kind >= 0 && kind <= 4;

    uint8_t built[CD_SECTOR_SIZE];
    memcpy(built, sector, CD_SECTOR_SIZE);
    const int result = BuildSector(built, kind, address);
    FUZZ_CHECK(result == (validKind ? 0 : -1));
    FUZZ_CHECK(memcmp(built, SyncPattern, 12) == 0);

    if (validKind) {
        // The header is the one WriteSectorHeader writes for the address.
        uint8_t header[CD_SECTOR_SIZE];
        memcpy(header, sector, CD_SECTOR_SIZE);
        WriteSectorHeader(header, kind, static_cast<uint32_t>(address));
        FUZZ_CHECK(memcmp(built + 12, header + 12, 3) == 0);
        FUZZ_CHECK(built[15] == ModeOfKind[kind]);
    } else {
        // A rejected kind gets the sync and nothing else.
        FUZZ_CHECK(memcmp(built + 12, sector + 12, CD_SECTOR_SIZE - 12) == 0);
    }

    // Building again changes nothing.
    uint8_t again[CD_SECTOR_SIZE];
    memcpy(again, built, CD_SECTOR_SIZE);
    FUZZ_CHECK(BuildSector(again, kind, address) == result);
    FUZZ_CHECK(memcmp(again, built, CD_SECTOR_SIZE) == 0);

#ifdef HAVE_CODEC_REFERENCE
    uint8_t reference[CD_SECTOR_SIZE];
    memcpy(reference, sector, CD_SECTOR_SIZE);
    FUZZ_CHECK(BuildSectorReference(reference, kind, address) == result);
    FUZZ_CHECK(memcmp(reference, built, CD_SECTOR_SIZE) == 0);

    const int first = static_cast<int>(in.Word() % CD_SECTOR_SIZE);
    const int last = static_cast<int>(in.Word() % CD_SECTOR_SIZE);
    FUZZ_CHECK(ComputeEdc(sector, first, last) == ComputeEdcReference(sector, first, last));
    uint8_t fast[CD_SECTOR_SIZE], slow[CD_SECTOR_SIZE];
    memcpy(fast, sector, CD_SECTOR_SIZE);
    memcpy(slow, sector, CD_SECTOR_SIZE);
    ComputeEccP(fast + 12);
    ComputeEccQ(fast + 12);
    ComputeEccPReference(slow + 12);
    ComputeEccQReference(slow + 12);
    FUZZ_CHECK(memcmp(fast, slow, CD_SECTOR_SIZE) == 0);
#endif

    // The Form 1 checks on the raw input, on a correct Form 1 sector, and on
    // that sector with the damage the rest of the input describes.
    CheckForm1Routines(sector, address);
    uint8_t form1[CD_SECTOR_SIZE];
    memcpy(form1, sector, CD_SECTOR_SIZE);
    form1[18] &= static_cast<uint8_t>(~0x20);
    memcpy(form1 + 20, form1 + 16, 4);
    RebuildForm1Sector(form1, address);
    FUZZ_CHECK(RebuildLeavesUnchanged(form1, address));
    while (in.size >= 3) {
        const unsigned at = (static_cast<unsigned>(in.Byte()) << 8 | in.Byte()) % CD_SECTOR_SIZE;
        form1[at] ^= in.Byte();
    }
    CheckForm1Routines(form1, address);
    return 0;
}
