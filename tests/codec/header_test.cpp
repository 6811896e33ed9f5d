/*
 * Checks the fixed fields of a raw sector from both sides: what is written into them, and how they
 * are read back or compared. BCD packing is tested first, because the minute, second and frame
 * bytes expected later follow the same packing. The tests share no state; each sets up its own
 * values or buffers and can run alone or in another order. The static_asserts tie the offset
 * constants to each other at compile time, so a constant that moves alone stops the build before a
 * test runs.
 */
#include "codec_test_util.h"

#include <gtest/gtest.h>

TEST(ToBcd, PacksAndTruncates)
{
    // The tens go into the high nibble and are not limited to 9: 159 gives 15 * 16 + 9 = 0xF9.
    // Only the low byte survives, so 160 gives 256 and comes back as 0x00.
    const struct { uint32_t value; int bcd; } cases[] = {
        {0, 0x00}, {9, 0x09}, {10, 0x10}, {59, 0x59}, {74, 0x74}, {99, 0x99},
        {100, 0xA0}, {159, 0xF9}, {160, 0x00}, {0xFFFFFFFFu, 0x95},  // 429496729 * 16 wraps to 0x99999990, + 5
    };
    for (auto c : cases)
        EXPECT_EQ(ToBcd(c.value), c.bcd) << c.value;
}

TEST(WriteSectorHeader, AddressesToMsf)
{
    // A second has 75 frames and a minute 4500, so 172 = 2 * 75 + 22 is 00:02:22. No 150 is added
    // to the address: 150 itself gives 00:02:00. At minute 160 the minute byte wraps, and the
    // header equals that of address 0.
    const struct { uint32_t address; uint8_t m, s, f; } cases[] = {
        {0, 0x00, 0x00, 0x00},      {149, 0x00, 0x01, 0x74},    {150, 0x00, 0x02, 0x00},
        {172, 0x00, 0x02, 0x22},    {4499, 0x00, 0x59, 0x74},   {4500, 0x01, 0x00, 0x00},
        {449999, 0x99, 0x59, 0x74}, {450000, 0xA0, 0x00, 0x00}, {100 * 4500 + 59 * 75 + 74, 0xA0, 0x59, 0x74},
        {160 * 4500, 0x00, 0x00, 0x00},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.address);
        uint8_t sector[CD_SECTOR_SIZE] = {};
        EXPECT_EQ(WriteSectorHeader(sector, SECTOR_MODE2_FORM1, c.address), 0);
        EXPECT_EQ(sector[12], c.m);
        EXPECT_EQ(sector[13], c.s);
        EXPECT_EQ(sector[14], c.f);
    }
}

TEST(WriteSectorHeader, ModeByteByKind)
{
    // Indexed by kind. The last three kinds share mode 2, so the mode byte alone cannot tell them
    // apart.
    const int modes[] = {0, 1, 2, 2, 2};
    for (int kind = 0; kind <= 4; ++kind) {
        Sector s;
        // 0xEE is none of the expected modes, so a mode byte left unwritten fails too.
        s.fill(0xEE);
        EXPECT_EQ(WriteSectorHeader(s.data(), kind, 4500), 0);
        EXPECT_EQ(s[15], modes[kind]) << "kind " << kind;
        EXPECT_EQ(s[16], 0xEE) << "writes bytes 12..15 only";
        EXPECT_EQ(s[11], 0xEE);
    }
}

TEST(WriteSectorHeader, RejectedKindsWriteAddressButNotMode)
{
    for (int kind : {-1, 5, 1000}) {
        Sector s;
        s.fill(0xEE);
        // A refusal still changes the buffer: bytes 12..14 hold the new address when -1 comes
        // back.
        EXPECT_EQ(WriteSectorHeader(s.data(), kind, 172), -1);
        EXPECT_EQ(s[12], 0x00);
        EXPECT_EQ(s[13], 0x02);
        EXPECT_EQ(s[14], 0x22);
        EXPECT_EQ(s[15], 0xEE) << "kind " << kind;
    }
}

TEST(IsForm1Sector, LooksAtModeSubheaderCopiesAndFormBit)
{
    struct Case {
        const char *name;
        uint8_t mode;
        uint8_t sub[4], copy[4];
        int form1;
    };
    // The form bit is 0x20 of the submode, the third subheader byte: 0xDF sets every other bit and
    // passes, 0x28 does not. In the "differs" rows neither copy has that bit, so the mismatch
    // alone decides.
    const Case cases[] = {
        {"submode 0", 2, {0, 0, 0x00, 0}, {0, 0, 0x00, 0}, 1},
        {"submode 8 (data)", 2, {1, 2, 0x08, 3}, {1, 2, 0x08, 3}, 1},
        {"other submode bits", 2, {0, 0, 0xDF, 0xFF}, {0, 0, 0xDF, 0xFF}, 1},
        {"form 2 bit", 2, {0, 0, 0x28, 0}, {0, 0, 0x28, 0}, 0},
        {"mode 1", 1, {0, 0, 0x08, 0}, {0, 0, 0x08, 0}, 0},
        {"mode 0", 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"file differs", 2, {1, 0, 0x08, 0}, {0, 0, 0x08, 0}, 0},
        {"channel differs", 2, {0, 1, 0x08, 0}, {0, 0, 0x08, 0}, 0},
        {"submode differs", 2, {0, 0, 0x08, 0}, {0, 0, 0x09, 0}, 0},
        {"coding info differs", 2, {0, 0, 0x08, 1}, {0, 0, 0x08, 0}, 0},
    };
    std::mt19937 rng(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sector s = RandomSector(rng); // sync, address, EDC and ECC are not looked at
        s[15] = c.mode;
        std::copy(c.sub, c.sub + 4, s.begin() + 16);
        std::copy(c.copy, c.copy + 4, s.begin() + 20);
        EXPECT_EQ(IsForm1Sector(s.data()), c.form1);
    }
}

// The named offsets are the raw sector's layout: each field where the
// format puts it, the fields of each kind one after the other to the end.
static_assert(CD_SYNC_OFFSET + CD_SYNC_SIZE == CD_HEADER_OFFSET && CD_HEADER_OFFSET == 12);
static_assert(CD_MODE_OFFSET == 15 && CD_HEADER_OFFSET + CD_HEADER_SIZE == CD_SUBHEADER_OFFSET);
static_assert(CD_SUBHEADER_OFFSET + CD_SUBHEADER_SIZE == CD_FORM1_DATA_OFFSET);
static_assert(CD_FORM1_DATA_OFFSET + CD_FORM1_DATA_SIZE == CD_FORM1_EDC_OFFSET && CD_FORM1_EDC_OFFSET == 2072);
static_assert(CD_FORM1_EDC_OFFSET + CD_EDC_SIZE == CD_ECC_P_OFFSET && CD_ECC_P_OFFSET == 2076);
static_assert(CD_ECC_P_OFFSET + CD_ECC_P_SIZE == CD_ECC_Q_OFFSET && CD_ECC_Q_OFFSET == 2248);
static_assert(CD_ECC_Q_OFFSET + CD_ECC_Q_SIZE == CD_SECTOR_SIZE);
static_assert(CD_MODE1_DATA_OFFSET + 2048 == CD_MODE1_EDC_OFFSET);
static_assert(CD_MODE1_EDC_OFFSET + CD_EDC_SIZE == CD_MODE1_ZERO_OFFSET);
static_assert(CD_MODE1_ZERO_OFFSET + CD_MODE1_ZERO_SIZE == CD_ECC_P_OFFSET);
// Form 2 has no P or Q parity, so its EDC takes the sector's last four bytes.
static_assert(CD_FORM2_DATA_OFFSET + CD_FORM2_DATA_SIZE == CD_FORM2_EDC_OFFSET);
static_assert(CD_FORM2_EDC_OFFSET + CD_EDC_SIZE == CD_SECTOR_SIZE);

// Each field a Form 1 rebuild writes, changed alone, shows as its own bit;
// the bytes the rebuild keeps never do.
TEST(CompareRebuiltSector, NamesEachFieldThatDiffers)
{
    const struct {
        int byte;
        unsigned damage;
    } cases[] = {
        {0, DAMAGE_SYNC}, {11, DAMAGE_SYNC}, {12, DAMAGE_ADDRESS}, {14, DAMAGE_ADDRESS}, {15, 0}, {16, 0},
        {2071, 0}, {2072, DAMAGE_EDC}, {2075, DAMAGE_EDC}, {2076, DAMAGE_ECC_P}, {2247, DAMAGE_ECC_P},
        {2248, DAMAGE_ECC_Q}, {2351, DAMAGE_ECC_Q},
    };
    uint8_t stored[CD_SECTOR_SIZE] = {};
    RebuildForm1Sector(stored, 200);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byte);
        uint8_t other[CD_SECTOR_SIZE];
        memcpy(other, stored, CD_SECTOR_SIZE);
        // Flipping a bit makes the byte differ whatever it held, and the fresh copy keeps damage
        // from adding up across cases.
        other[c.byte] ^= 0x10;
        EXPECT_EQ(CompareRebuiltSector(stored, other), c.damage);
    }
    EXPECT_EQ(CompareRebuiltSector(stored, stored), 0u);
}
