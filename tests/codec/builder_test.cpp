/*
 * Checks that building a raw CD sector writes the right sync, header, EDC and parity for each
 * sector kind and leaves the caller's other bytes alone. Each test fills a sector with zeros or
 * seeded random bytes, builds it in place and compares it with a hand-made expectation, a copy
 * taken before, or a recomputed EDC. The fixture forwards every call to the routine set passed as
 * the test parameter, so the fast and the reference codec must both meet the same demands.
 */
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The four bytes are stored low byte first. The top one is cast before the shift because a byte of
// 0x80 or more, promoted to int, would run into the sign bit.
uint32_t StoredEdc(const Sector &s, int at)
{
    return s[at] | s[at + 1] << 8 | s[at + 2] << 16 | static_cast<uint32_t>(s[at + 3]) << 24;
}

class BuildSectorTest : public CodecTest {
protected:
    // These members hide the codec.h functions of the same names, so an unqualified call in a test
    // body reaches the set under test and not always the fast one.
    int BuildSector(uint8_t *sector, int kind, uint32_t address) { return GetParam().build(sector, kind, address); }
    int RebuildForm1Sector(uint8_t *sector, uint32_t address) { return GetParam().rebuild(sector, address); }
    uint32_t ComputeEdc(const uint8_t *buffer, int first, int last) { return GetParam().edc(buffer, first, last); }
};

using RebuildForm1SectorTest = BuildSectorTest;

} // namespace

INSTANTIATE_FOR_FAST_AND_REFERENCE(BuildSectorTest);
INSTANTIATE_FOR_FAST_AND_REFERENCE(RebuildForm1SectorTest);

TEST_P(BuildSectorTest, ZeroForm1AtAddress150)
{
    // Form 1 codes leave the header out, so all-zero content gives zero EDC and parity; only sync,
    // address and mode remain. 150 is 2 seconds of 75 frames, 00:02:00.
    Sector s{};
    ASSERT_EQ(RebuildForm1Sector(s.data(), 150), 0);
    Sector expected{};
    std::memcpy(expected.data(), kSync, 12);
    expected[12] = 0x00;
    expected[13] = 0x02;
    expected[14] = 0x00;
    expected[15] = 0x02;
    EXPECT_EQ(s, expected);
}

// Which bytes each kind may write; everything else must keep the caller's bytes.
TEST_P(BuildSectorTest, TouchesOnlyItsFields)
{
    // Both bounds are inclusive.
    struct Case { int kind; int keepFirst, keepLast; };
    const Case cases[] = {
        {SECTOR_MODE1, CD_MODE1_DATA_OFFSET, CD_MODE1_EDC_OFFSET - 1},
        {SECTOR_MODE2_FORMLESS, CD_SUBHEADER_OFFSET, CD_SECTOR_SIZE - 1},
        {SECTOR_MODE2_FORM1, CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1},
        {SECTOR_MODE2_FORM2, CD_SUBHEADER_OFFSET, CD_FORM2_EDC_OFFSET - 1},
    };
    std::mt19937 rng(6);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const Sector before = RandomSector(rng);
        Sector s = before;
        ASSERT_EQ(BuildSector(s.data(), c.kind, 172), 0);
        EXPECT_TRUE(std::equal(s.begin() + c.keepFirst, s.begin() + c.keepLast + 1, before.begin() + c.keepFirst));
        EXPECT_EQ(0, std::memcmp(s.data(), kSync, 12));
        // 172 = 2 * 75 + 22, so the frame byte is 22 in BCD, 0x22 and not 0x16.
        EXPECT_EQ(s[14], 0x22);
        if (c.kind == SECTOR_MODE2_FORMLESS) {
            EXPECT_TRUE(std::equal(s.begin() + 16, s.end(), before.begin() + 16));
        }
    }
}

TEST_P(BuildSectorTest, EdcFieldsCoverTheirRanges)
{
    std::mt19937 rng(8);
    Sector m1 = RandomSector(rng), f1 = RandomSector(rng), f2 = RandomSector(rng);
    BuildSector(m1.data(), SECTOR_MODE1, 4500);
    BuildSector(f1.data(), SECTOR_MODE2_FORM1, 4500);
    BuildSector(f2.data(), SECTOR_MODE2_FORM2, 4500);
    // The Mode 1 EDC starts at byte 0 and so covers sync and header; the two Mode 2 forms start at
    // the subheader.
    EXPECT_EQ(StoredEdc(m1, CD_MODE1_EDC_OFFSET), ComputeEdc(m1.data(), 0, CD_MODE1_EDC_OFFSET - 1));
    for (int i = CD_MODE1_ZERO_OFFSET; i < CD_MODE1_ZERO_OFFSET + CD_MODE1_ZERO_SIZE; ++i)
        EXPECT_EQ(m1[i], 0) << "Mode 1 zero byte " << i;
    EXPECT_EQ(StoredEdc(f1, CD_FORM1_EDC_OFFSET), ComputeEdc(f1.data(), CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1));
    EXPECT_EQ(StoredEdc(f2, CD_FORM2_EDC_OFFSET), ComputeEdc(f2.data(), CD_SUBHEADER_OFFSET, CD_FORM2_EDC_OFFSET - 1));
}

TEST_P(BuildSectorTest, Mode0IsFixed)
{
    std::mt19937 rng(9);
    // One buffer starts random and the other zero, so equal results show that nothing of the
    // caller's survives.
    Sector a = RandomSector(rng), b{};
    BuildSector(a.data(), SECTOR_MODE0, 150);
    BuildSector(b.data(), SECTOR_MODE0, 150);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[15], 0);
    EXPECT_TRUE(std::all_of(a.begin() + 16, a.end(), [](uint8_t v) { return v == 0; }));
}

// Unlike Form 1, the Mode 1 codes cover the nonzero header, so zero data still yields nonzero
// codes.
TEST_P(BuildSectorTest, Mode1ZeroDataHasNonzeroCodes)
{
    Sector s{};
    BuildSector(s.data(), SECTOR_MODE1, 150);
    EXPECT_NE(StoredEdc(s, CD_MODE1_EDC_OFFSET), 0u);
    EXPECT_FALSE(std::all_of(s.begin() + CD_ECC_P_OFFSET, s.end(), [](uint8_t v) { return v == 0; }));
}

TEST_P(BuildSectorTest, RejectedKindsWriteOnlyTheSync)
{
    std::mt19937 rng(10);
    for (int kind : {-1, 5, 99}) {
        const Sector before = RandomSector(rng);
        Sector s = before;
        // The sync is already written when the kind is refused, so a caller can't count on an
        // untouched buffer after -1.
        EXPECT_EQ(BuildSector(s.data(), kind, 172), -1);
        EXPECT_EQ(0, std::memcmp(s.data(), kSync, 12));
        EXPECT_TRUE(std::equal(s.begin() + 12, s.end(), before.begin() + 12)) << "kind " << kind;
    }
}

TEST_P(RebuildForm1SectorTest, CorrectSectorIsLeftUnchanged)
{
    std::mt19937 rng(11);
    // 449999 is 99:59:74, the last address BCD can hold, and 450000 is one past it. Results aren't
    // checked here, only that a second rebuild changes nothing.
    for (int address : {150, 172, 4500, 333149, 449999, 450000}) {
        Sector s = RandomForm1Content(rng);
        RebuildForm1Sector(s.data(), address);
        const Sector built = s;
        RebuildForm1Sector(s.data(), address);
        EXPECT_EQ(s, built) << address;
    }
}

TEST_P(RebuildForm1SectorTest, ParityDoesNotDependOnAddress)
{
    std::mt19937 rng(12);
    Sector a = RandomForm1Content(rng);
    Sector b = a;
    RebuildForm1Sector(a.data(), 172);
    RebuildForm1Sector(b.data(), 300000);
    for (int i = 0; i < CD_SECTOR_SIZE; ++i) {
        // Bytes 12..14 hold the address and must be free to differ; the mode byte 15 is compared.
        if (i < 12 || i > 14) {
            EXPECT_EQ(a[i], b[i]) << "byte " << i;
        }
    }
}

TEST_P(RebuildForm1SectorTest, RestoresDamagedFieldsAndIgnoresOldCodes)
{
    std::mt19937 rng(13);
    Sector good = RandomForm1Content(rng);
    RebuildForm1Sector(good.data(), 1000);
    // Damage sync, header address, EDC and both parity blocks at once.
    Sector s = good;
    // Address 1000 is 00:13:25, so bytes 12 and 14 were 0x00 and 0x25 and both really change. The
    // user data stays intact, since a rebuild derives the codes from it and can't repair it.
    s[3] = 0;
    s[12] = 0x42;
    s[14] = 0x00;
    s[2073] ^= 0xFF;
    for (int i = CD_ECC_P_OFFSET; i < CD_SECTOR_SIZE; i += 7)
        s[i] ^= 0x5A;
    RebuildForm1Sector(s.data(), 1000);
    EXPECT_EQ(s, good);
}
