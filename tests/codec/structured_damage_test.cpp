// Correction of the damage a scratch or a dropout leaves: runs of bytes,
// codewords read as zeros or garbage, and the margin beyond the EDC (two
// sectors that both pass every check are never chosen between). Every case
// starts from a sector the builder made; a correction must give it back
// bit-exact or refuse and leave the buffer alone, and Diagnose must announce
// exactly what Correct does.
#include "codec_test_util.h"
#include "damage_classes.h"
#include "twin_sectors.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>

namespace {

constexpr uint32_t kAddress = 4711;

struct SectorKind {
    const char *name;
    int kind;
    int (*correct)(uint8_t *, uint32_t);
    int (*diagnose)(const uint8_t *, uint32_t, int *, int *);
    int (*verify)(const uint8_t *, uint32_t);
    int edcFirst, edcLast; // what the EDC covers
};

int VerifyForm1(const uint8_t *sector, uint32_t address)
{
    return VerifyForm1Sector(sector, address);
}

const SectorKind kKinds[] = {
    {"Form1", SECTOR_MODE2_FORM1, CorrectForm1Sector, DiagnoseForm1SectorAmbiguity, VerifyForm1, 16, 2071},
    {"Mode1", SECTOR_MODE1, CorrectMode1Sector, DiagnoseMode1SectorAmbiguity, VerifyMode1Sector, 0, 2063},
};

void PrintTo(const SectorKind &kind, std::ostream *os)
{
    *os << kind.name;
}

Sector BuiltSector(const SectorKind &kind, std::mt19937 &rng)
{
    Sector s = RandomForm1Content(rng);
    BuildSector(s.data(), kind.kind, static_cast<int>(kAddress));
    return s;
}

enum class Outcome { kRestored, kLeft };

// Corrects a copy of damaged and checks it against Diagnose: a success must
// give the original back with the count Diagnose announced, a failure leaves
// the buffer and is diagnosed DATA. The old and the new entry points of
// Diagnose agree.
Outcome Correct(const SectorKind &kind, const Sector &original, const Sector &damaged, bool *ambiguous = nullptr)
{
    int announced = -7, tied = -7, plainAnnounced = -7;
    const int diagnosis = kind.diagnose(damaged.data(), kAddress, &announced, &tied);
    const int plain = kind.kind == SECTOR_MODE1 ? DiagnoseMode1Sector(damaged.data(), kAddress, &plainAnnounced)
                                                : DiagnoseForm1Sector(damaged.data(), kAddress, &plainAnnounced);
    EXPECT_EQ(plain, diagnosis);
    EXPECT_EQ(plainAnnounced, announced);
    Sector s = damaged;
    const int result = kind.correct(s.data(), kAddress);
    if (ambiguous)
        *ambiguous = tied == 1;
    if (result < 0) {
        EXPECT_EQ(s, damaged);
        EXPECT_EQ(diagnosis, SECTOR_DIAGNOSIS_DATA);
        EXPECT_EQ(announced, 0);
        return Outcome::kLeft;
    }
    EXPECT_EQ(tied, 0);
    EXPECT_EQ(s, original) << "a wrong sector written";
    EXPECT_EQ(result, ChangedBytes(original, damaged));
    if (diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE) {
        EXPECT_EQ(announced, result);
    } else {
        EXPECT_EQ(diagnosis, SECTOR_DIAGNOSIS_CODES);
    }
    return Outcome::kRestored;
}

class StructuredDamageTest : public ::testing::TestWithParam<SectorKind> {};

INSTANTIATE_TEST_SUITE_P(Codec, StructuredDamageTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<SectorKind> &info) { return info.param.name; });

// Runs of nonzero errors: at the start of the data, across rows, across the
// EDC and (Mode 1) the zero bytes, over the P parity, to the end. Up to 171
// bytes some P codewords keep a single error, which places the run; from
// 172 bytes on every P codeword has two or more, and the Q codewords that
// cross the run at two bytes place it; over the parity the Q parity's own
// checks take it.
TEST_P(StructuredDamageTest, BurstTable)
{
    const SectorKind &kind = GetParam();
    struct BurstCase {
        int length, first;
        bool restored;
    };
    const BurstCase cases[] = {
        {87, 16, true},    {87, 24, true},    {87, 700, true},    {87, 1999, true},   {87, 2040, true},
        {87, 2100, true},  {87, 2265, true},  {129, 16, true},    {129, 401, true},   {129, 1234, true},
        {129, 1950, true}, {129, 2000, true}, {129, 2070, true},  {129, 2223, true},  {172, 2076, true},
        {172, 2120, true}, {172, 2180, true}, {200, 2076, true},  {200, 2152, true},  {172, 16, true},
        {172, 1000, true}, {200, 500, true},  {200, 1900, true},  {172, 1890, true},  {186, 16, true},
        {186, 777, true},  {186, 1960, true}, {200, 1040, true},  {200, 1234, true},  {200, 1870, true},
    };
    for (const BurstCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " bytes from " << c.first);
        for (unsigned seed = 0; seed < 3; ++seed) {
            std::mt19937 rng(100 + seed);
            const Sector original = BuiltSector(kind, rng);
            Sector damaged = original;
            for (int i = c.first; i < c.first + c.length; ++i)
                damaged[i] ^= damage::ErrorValue(rng);
            const Outcome outcome = Correct(kind, original, damaged);
            if (c.restored) {
                EXPECT_EQ(outcome, Outcome::kRestored);
            }
        }
    }
}

// Long runs at starts all over the sector (every fifth byte): from 172 bytes
// on only the Q codewords that cross a run at two bytes place it, which
// they cannot where the P codewords with two wrong bytes lie outside the
// words those Q codewords cross there (a burst starting in a row's first
// third and reaching past its middle two rows on). Never a wrong sector;
// restored at least as often as measured.
TEST_P(StructuredDamageTest, LongBurstsAtEveryFifthStart)
{
    const SectorKind &kind = GetParam();
    struct Sweep {
        int length;
        double restored; // at least this share of the starts
    };
    const Sweep sweeps[] = {{172, 0.97}, {186, 0.88}, {200, 0.72}};
    for (const Sweep &sweep : sweeps) {
        SCOPED_TRACE(::testing::Message() << sweep.length << " bytes");
        std::mt19937 rng(static_cast<unsigned>(sweep.length));
        int restored = 0, starts = 0;
        for (int first = 16; first + sweep.length <= CD_SECTOR_SIZE; first += 5, ++starts) {
            const Sector original = BuiltSector(kind, rng);
            Sector damaged = original;
            for (int i = first; i < first + sweep.length; ++i)
                damaged[i] ^= damage::ErrorValue(rng);
            restored += Correct(kind, original, damaged) == Outcome::kRestored;
            if (HasFailure())
                return;
        }
        EXPECT_GE(restored, sweep.restored * starts);
    }
}

// A dropout: one whole codeword read as zeros. It passes its own checks;
// the other code's codewords each see one error in it.
TEST_P(StructuredDamageTest, EveryZeroedCodewordIsRestored)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(21);
    for (int k = 0; k < 86 + 52; ++k) {
        const bool isP = k < 86;
        SCOPED_TRACE(::testing::Message() << (isP ? "P codeword " : "Q codeword ") << (isP ? k : k - 86));
        const Sector original = BuiltSector(kind, rng);
        Sector damaged = original;
        damage::DamageCodeword(damaged.data(), rng, isP, isP ? k : k - 86, true);
        EXPECT_EQ(Correct(kind, original, damaged), Outcome::kRestored);
    }
}

// Two damaged P codewords of one plane: every Q codeword of the plane crosses
// both once, so two erasures fill each. Zeroed, garbled, and one of each;
// neighbours, far apart, the header's columns, the EDC's.
TEST_P(StructuredDamageTest, TwoPCodewordsOfAPlane)
{
    const SectorKind &kind = GetParam();
    struct Pair {
        int a, b;
    };
    const Pair pairs[] = {{0, 1}, {2, 3}, {5, 20}, {17, 18}, {0, 42}, {30, 41}, {41, 42}, {11, 37}};
    for (const Pair &pair : pairs)
        for (int plane = 0; plane < 2; ++plane)
            for (int zeroed = 0; zeroed < 4; ++zeroed) { // bit 0: a zeroed, bit 1: b zeroed
                SCOPED_TRACE(::testing::Message() << "columns " << pair.a << ", " << pair.b << " plane " << plane
                                                  << " zeroed " << zeroed);
                std::mt19937 rng(static_cast<unsigned>(31 + pair.a * 43 + pair.b + plane + zeroed));
                const Sector original = BuiltSector(kind, rng);
                Sector damaged = original;
                damage::DamageCodeword(damaged.data(), rng, true, 2 * pair.a + plane, (zeroed & 1) != 0);
                damage::DamageCodeword(damaged.data(), rng, true, 2 * pair.b + plane, (zeroed & 2) != 0);
                EXPECT_EQ(Correct(kind, original, damaged), Outcome::kRestored);
            }
}

// Errors confined to two or three codewords that the code can take: of
// different planes, a P and a Q codeword of one plane, two Q codewords of one
// plane (two erasures in each P codeword), two P and a Q codeword.
TEST_P(StructuredDamageTest, DamagedCodewordsTable)
{
    const SectorKind &kind = GetParam();
    struct Codeword {
        bool isP;
        int index;
        bool zeroed;
    };
    struct CodewordsCase {
        const char *name;
        std::vector<Codeword> codewords;
    };
    const CodewordsCase cases[] = {
        {"P of both planes", {{true, 10, false}, {true, 11, false}}},
        {"P and Q of one plane", {{true, 40, false}, {false, 8, false}}},
        {"P and Q zeroed", {{true, 40, true}, {false, 8, true}}},
        {"two Q of one plane", {{false, 2, false}, {false, 30, false}}},
        {"two Q of one plane, zeroed", {{false, 3, true}, {false, 51, true}}},
        {"Q of both planes", {{false, 20, false}, {false, 21, false}}},
        {"two P of plane 0, P of plane 1", {{true, 6, false}, {true, 60, true}, {true, 33, false}}},
        {"P of both planes, Q", {{true, 12, false}, {true, 71, false}, {false, 44, true}}},
    };
    for (const CodewordsCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 0; seed < 3; ++seed) {
            std::mt19937 rng(41 + seed);
            const Sector original = BuiltSector(kind, rng);
            Sector damaged = original;
            for (const Codeword &w : c.codewords)
                damage::DamageCodeword(damaged.data(), rng, w.isP, w.index, w.zeroed);
            EXPECT_EQ(Correct(kind, original, damaged), Outcome::kRestored);
        }
    }
}

// Every class of damage over many random sectors: no correction is ever
// wrong, and each class is restored at least as often as measured (the
// counts are fixed by the seeds; bench/restore_rates gives the rates).
TEST_P(StructuredDamageTest, RandomDamageIsRestoredOrLeftNeverWrong)
{
    const SectorKind &kind = GetParam();
    struct Floor {
        const char *name;
        double restored; // at least this share
    };
    const Floor floors[] = {
        {"burst 87-129 bytes", 0.97},          {"burst 130-200 bytes", 0.92},   {"one P codeword zeroed", 0.99},
        {"one Q codeword zeroed", 0.99},       {"two P codewords of one plane", 0.98},
        {"2-3 damaged codewords", 0.90},       {"41-60 random bytes", 0.88},
    };
    constexpr int kSectors = 600;
    for (const damage::Class &c : damage::kClasses) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(51);
        int restored = 0;
        for (int n = 0; n < kSectors; ++n) {
            const Sector original = BuiltSector(kind, rng);
            Sector damaged = original;
            c.damage(damaged.data(), rng);
            restored += Correct(kind, original, damaged) == Outcome::kRestored;
            if (HasFailure())
                return;
        }
        for (const Floor &floor : floors)
            if (std::string(floor.name) == c.name) {
                EXPECT_GE(restored, floor.restored * kSectors);
            }
    }
}

// ---- The margin beyond the EDC ------------------------------------------
//
// A second sector W that passes every check, built from the code's own
// structure: data bytes d_1..d_5 in one P column, the P parity of that
// column and the Q parity of each of their diagonals, with the d_i solved
// (over GF(2), bit by bit) so that the EDC does not change. W = O + G then
// has O's EDC, and its P and Q parity are what the builder gives it.

using twins::kGColumn;
using twins::kGPlane;
using twins::Twins;
using twins::TrustedColumn;

Twins MakeTwins(const SectorKind &kind, std::mt19937 &rng)
{
    const Twins t = twins::MakeTwins(BuiltSector(kind, rng), kind.kind, kAddress, kind.edcFirst, kind.edcLast);
    EXPECT_NE(t.original, t.other) << "no EDC-neutral column";
    return t;
}

// The twins themselves: W really is another sector that passes every check,
// it shares O's EDC, and it differs from O only in the column and in the Q
// parity of the column's diagonals.
TEST_P(StructuredDamageTest, TwinSectorPassesEveryCheck)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(61);
    const Twins t = MakeTwins(kind, rng);
    EXPECT_EQ(kind.verify(t.other.data(), static_cast<int>(kAddress)), 1);
    EXPECT_EQ(kind.verify(t.original.data(), static_cast<int>(kAddress)), 1);
    const int edcAt = kind.edcLast + 1;
    EXPECT_TRUE(std::equal(t.original.begin() + edcAt, t.original.begin() + edcAt + 4, t.other.begin() + edcAt));
    EXPECT_GE(t.columnBytes.size(), 3u);
    EXPECT_LE(t.columnBytes.size(), 7u); // five data bytes and two P parity bytes
    for (const int at : t.columnBytes)
        EXPECT_EQ((at - 12) % 86, 2 * kGColumn + kGPlane) << at;
    EXPECT_EQ(t.qParityBytes.size(), 2 * t.columnBytes.size());
}

TEST_P(StructuredDamageTest, TwinBehindATrustedColumnIsNeverWritten)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(62);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const Twins t = MakeTwins(kind, rng);
        const Sector damaged = TrustedColumn(t);
        Sector s = damaged;
        const int result = kind.correct(s.data(), kAddress);
        EXPECT_NE(s, t.other);
        bool ambiguous = false;
        Correct(kind, t.original, damaged, &ambiguous);
        EXPECT_TRUE(ambiguous);
        EXPECT_EQ(result, -1);
    }
}

// The other way round: O's column and W's Q parity, 14 bytes from O and 7
// from W. The Q parity errors read as single errors in the column (towards
// W), or as two erasures of parity bytes that every P codeword vouches for
// (towards O). Corrected to O or left; never W.
TEST_P(StructuredDamageTest, TwinBehindWrongQParityIsNeverWritten)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(63);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const Twins t = MakeTwins(kind, rng);
        Sector damaged = t.original;
        for (const int at : t.qParityBytes)
            damaged[static_cast<size_t>(at)] = t.other[static_cast<size_t>(at)];
        Sector s = damaged;
        const int result = kind.correct(s.data(), kAddress);
        EXPECT_NE(s, t.other);
        if (result >= 0) {
            EXPECT_EQ(s, t.original);
        }
        Correct(kind, t.original, damaged);
    }
}

// The same with a few more errors elsewhere in the sector: whatever is
// reached, it is O or nothing.
TEST_P(StructuredDamageTest, TwinUnderMoreDamageIsNeverWritten)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(64);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const Twins t = MakeTwins(kind, rng);
        Sector damaged = TrustedColumn(t);
        damage::Scatter(damaged.data(), rng, 1 + static_cast<int>(rng() % 12), 24, CD_SECTOR_SIZE - 1);
        Sector s = damaged;
        kind.correct(s.data(), kAddress);
        EXPECT_NE(s, t.other);
        Correct(kind, t.original, damaged);
    }
}

// The ambiguity flag is 0 on every sector that is not ambiguous, and the
// pointer may be null.
TEST_P(StructuredDamageTest, AmbiguityFlagOnlyForTwoPassingSectors)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(65);
    const Sector original = BuiltSector(kind, rng);
    Sector damaged = original;
    damaged[1000] ^= 0x11;
    int bytes = -1, ambiguous = -1;
    EXPECT_EQ(kind.diagnose(original.data(), kAddress, &bytes, &ambiguous), SECTOR_DIAGNOSIS_CODES);
    EXPECT_EQ(ambiguous, 0);
    EXPECT_EQ(kind.diagnose(damaged.data(), kAddress, &bytes, &ambiguous), SECTOR_DIAGNOSIS_CORRECTABLE);
    EXPECT_EQ(ambiguous, 0);
    EXPECT_EQ(bytes, 1);
    damage::Scatter(damaged.data(), rng, 500, 16, CD_SECTOR_SIZE - 1);
    EXPECT_EQ(kind.diagnose(damaged.data(), kAddress, &bytes, &ambiguous), SECTOR_DIAGNOSIS_DATA);
    EXPECT_EQ(ambiguous, 0);
    EXPECT_EQ(kind.diagnose(damaged.data(), kAddress, nullptr, nullptr), SECTOR_DIAGNOSIS_DATA);
}

} // namespace
