// Correction and diagnosis of damaged Mode 1 and Form 1 sectors. Every case
// starts from a sector the builder made, damages it and checks the one thing
// that matters most: a correction either gives the original back bit-exact
// or reports failure and leaves the buffer alone.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

constexpr uint32_t kAddress = 4711;

struct SectorKind {
    const char *name;
    int kind;
    int (*correct)(uint8_t *, uint32_t);
    int (*diagnose)(const uint8_t *, uint32_t, int *);
    int edcAt;    // stored EDC
    int dataLast; // user data (and subheader) is 16..dataLast
};

const SectorKind kKinds[] = {
    {"Form1", SECTOR_MODE2_FORM1, CorrectForm1Sector, DiagnoseForm1Sector, 2072, 2071},
    {"Mode1", SECTOR_MODE1, CorrectMode1Sector, DiagnoseMode1Sector, 2064, 2063},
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

Sector Regenerated(const SectorKind &kind, Sector s)
{
    BuildSector(s.data(), kind.kind, static_cast<int>(kAddress));
    return s;
}

// Sector byte of P-area word (row r, column c), plane b.
int PAreaByte(int r, int c, int b)
{
    return 12 + 86 * r + 2 * c + b;
}

// A random nonzero error value.
uint8_t ErrorValue(std::mt19937 &rng)
{
    return static_cast<uint8_t>(1 + rng() % 255);
}

void Scatter(Sector &s, std::mt19937 &rng, int count, int first, int last)
{
    std::vector<int> at(static_cast<size_t>(last - first + 1));
    std::iota(at.begin(), at.end(), first);
    std::shuffle(at.begin(), at.end(), rng);
    for (int i = 0; i < count; ++i)
        s[at[static_cast<size_t>(i)]] ^= ErrorValue(rng);
}

class CorrectTest : public ::testing::TestWithParam<SectorKind> {};

INSTANTIATE_TEST_SUITE_P(Codec, CorrectTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<SectorKind> &info) { return info.param.name; });

// Checks Diagnose and Correct on one damaged sector against its original and
// returns the diagnosis. CORRECTABLE must give the original and the count
// Diagnose announced; CODES a regeneration of the stored data; DATA -1 and an
// untouched buffer.
int CheckCorrection(const SectorKind &kind, const Sector &original, const Sector &damaged)
{
    int announced = -7;
    const int diagnosis = kind.diagnose(damaged.data(), kAddress, &announced);
    Sector corrected = damaged;
    const int result = kind.correct(corrected.data(), kAddress);
    switch (diagnosis) {
    case SECTOR_DIAGNOSIS_CORRECTABLE:
        EXPECT_EQ(corrected, original);
        EXPECT_EQ(result, ChangedBytes(original, damaged));
        EXPECT_EQ(announced, result);
        break;
    case SECTOR_DIAGNOSIS_CODES:
        EXPECT_EQ(corrected, Regenerated(kind, damaged));
        EXPECT_EQ(result, ChangedBytes(corrected, damaged));
        EXPECT_EQ(announced, 0);
        break;
    case SECTOR_DIAGNOSIS_DATA:
        EXPECT_EQ(result, -1);
        EXPECT_EQ(corrected, damaged);
        EXPECT_EQ(announced, 0);
        break;
    default:
        ADD_FAILURE() << "diagnosis " << diagnosis;
    }
    return diagnosis;
}

struct DamageCase {
    const char *name;
    std::function<void(const SectorKind &, Sector &, std::mt19937 &)> damage;
    int diagnosis;
    int corrected; // bytes CORRECTABLE announces
};

const DamageCase kDamageCases[] = {
    {"SyncAndHeader",
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         s[0] ^= 0x01;
         s[5] = 0;
         s[13] ^= 0x55;
         s[15] = 1;
     },
     SECTOR_DIAGNOSIS_CODES, 0},
    {"OneDataByte", [](const SectorKind &, Sector &s, std::mt19937 &) { s[1000] ^= 0x01; },
     SECTOR_DIAGNOSIS_CORRECTABLE, 1},
    {"HeaderAndOneDataByte",
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         s[12] ^= 0xFF;
         s[14] ^= 0x10;
         s[1000] ^= 0x80;
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 1},
    {"FirstRowByte", [](const SectorKind &, Sector &s, std::mt19937 &) { s[18] ^= 0x08; },
     SECTOR_DIAGNOSIS_CORRECTABLE, 1},
    {"Burst40",
     [](const SectorKind &, Sector &s, std::mt19937 &rng) {
         for (int i = 500; i < 540; ++i) // crosses from P row 5 into row 6
             s[i] ^= ErrorValue(rng);
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 40},
    {"Burst86", // 43 words: one error in every P codeword
     [](const SectorKind &, Sector &s, std::mt19937 &rng) {
         for (int i = 300; i < 386; ++i)
             s[i] ^= ErrorValue(rng);
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 86},
    {"Burst40OverEdcAndParity",
     [](const SectorKind &, Sector &s, std::mt19937 &rng) {
         for (int i = 2050; i < 2090; ++i)
             s[i] ^= ErrorValue(rng);
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 40},
    {"TwoInOnePCodeword", // needs the Q pass
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         s[PAreaByte(3, 17, 1)] ^= 0x21;
         s[PAreaByte(19, 17, 1)] ^= 0x9C;
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 2},
    {"ThreeInOnePCodeword",
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         s[PAreaByte(2, 30, 0)] ^= 0x01;
         s[PAreaByte(11, 30, 0)] ^= 0x02;
         s[PAreaByte(22, 30, 0)] ^= 0x03;
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 3},
    {"Rectangle", // two errors in each of two P and two Q codewords: erasures
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         // columns 5 and 20, diagonals 3 and 10: rows (d + c) mod 26
         s[PAreaByte(8, 5, 0)] ^= 0x11;
         s[PAreaByte(15, 5, 0)] ^= 0x22;
         s[PAreaByte(23, 20, 0)] ^= 0x33;
         s[PAreaByte(4, 20, 0)] ^= 0x44;
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 4},
    {"DataByteAndQParityPair",
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         s[1000] ^= 0x01;
         s[2248 + 7] ^= 0x5A; // both parity bytes of Q codeword 7
         s[2300 + 7] ^= 0xA5;
     },
     SECTOR_DIAGNOSIS_CORRECTABLE, 3},
    {"EdcAndParityOnly",
     [](const SectorKind &kind, Sector &s, std::mt19937 &) {
         for (int i = 0; i < 4; ++i)
             s[kind.edcAt + i] ^= 0x0F;
         s[2100] ^= 0x01;
         s[2200] ^= 0x02;
         s[2300] ^= 0x03;
     },
     SECTOR_DIAGNOSIS_CODES, 0},
    {"ParityWiped", [](const SectorKind &, Sector &s, std::mt19937 &) { std::fill(s.begin() + 2076, s.end(), 0); },
     SECTOR_DIAGNOSIS_CODES, 0},
    {"DataByteAndParityWiped",
     [](const SectorKind &, Sector &s, std::mt19937 &) {
         s[1000] ^= 0x01;
         std::fill(s.begin() + 2076, s.end(), 0);
     },
     SECTOR_DIAGNOSIS_DATA, 0},
    {"Scattered400", [](const SectorKind &, Sector &s, std::mt19937 &rng) { Scatter(s, rng, 400, 16, 2351); },
     SECTOR_DIAGNOSIS_DATA, 0},
    // A contiguous edit of up to 240 bytes reads exactly as a burst, which
    // the decoder fills from the parity (the edit undone): this one is
    // longer than any burst the two codes can fill, four or five bytes in
    // every P codeword.
    {"EditRun",
     [](const SectorKind &, Sector &s, std::mt19937 &rng) {
         for (int i = 600; i < 1000; ++i)
             s[i] = static_cast<uint8_t>(rng());
     },
     SECTOR_DIAGNOSIS_DATA, 0},
    // An editor that updates the EDC but not the parity: the edited data
    // passes its EDC, and the parity restores the data before the edit,
    // which passes every check too and is nearer. Two sound sectors: the
    // codes cannot tell which was recorded, and no correction writes
    // either (plain repair still seals the edit in).
    {"EditWithFreshEdc",
     [](const SectorKind &kind, Sector &s, std::mt19937 &) {
         const char text[] = "translated";
         std::copy(text, text + 10, s.begin() + 600);
         Sector fresh = s;
         BuildSector(fresh.data(), kind.kind, static_cast<int>(kAddress));
         std::copy(fresh.begin() + kind.edcAt, fresh.begin() + kind.edcAt + 4, s.begin() + kind.edcAt);
     },
     SECTOR_DIAGNOSIS_DATA, 0},
};

} // namespace

TEST_P(CorrectTest, DamageTable)
{
    const SectorKind &kind = GetParam();
    for (const DamageCase &c : kDamageCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(11);
        const Sector original = BuiltSector(kind, rng);
        Sector damaged = original;
        c.damage(kind, damaged, rng);
        ASSERT_NE(damaged, original);
        ASSERT_EQ(CheckCorrection(kind, original, damaged), c.diagnosis);
        int announced = -1;
        kind.diagnose(damaged.data(), kAddress, &announced);
        if (c.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE) {
            EXPECT_EQ(announced, c.corrected);
        }
        if (c.diagnosis == SECTOR_DIAGNOSIS_CODES) {
            EXPECT_EQ(Regenerated(kind, damaged), original);
        }
    }
}

TEST_P(CorrectTest, CleanSectorStaysAsItIs)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(12);
    const Sector original = BuiltSector(kind, rng);
    Sector s = original;
    EXPECT_EQ(kind.correct(s.data(), kAddress), 0);
    EXPECT_EQ(s, original);
    int announced = -1;
    EXPECT_EQ(kind.diagnose(s.data(), kAddress, &announced), SECTOR_DIAGNOSIS_CODES);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(kind.diagnose(s.data(), kAddress, nullptr), SECTOR_DIAGNOSIS_CODES);
}

// The address decides the header: a sector read at another address gets
// that address, and Mode 1, whose EDC and parity cover the header, cannot be
// brought to agree with it.
TEST_P(CorrectTest, HeaderComesFromTheAddress)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(13);
    Sector s = BuiltSector(kind, rng);
    s[1000] ^= 0x01;
    const uint32_t other = kAddress + 75;
    Sector expected = s;
    expected[1000] ^= 0x01;
    BuildSector(expected.data(), kind.kind, static_cast<int>(other));
    const int result = kind.correct(s.data(), other);
    if (kind.kind == SECTOR_MODE2_FORM1) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(s, expected);
    } else {
        EXPECT_EQ(result, -1);
    }
}

TEST(CorrectMode1, ZeroBytesAreCodes)
{
    std::mt19937 rng(14);
    Sector original = RandomSector(rng);
    BuildSector(original.data(), SECTOR_MODE1, static_cast<int>(kAddress));
    Sector s = original;
    s[2068] = 0x33;
    s[2075] = 0x01;
    int announced = -1;
    EXPECT_EQ(DiagnoseMode1Sector(s.data(), kAddress, &announced), SECTOR_DIAGNOSIS_CODES);
    s[1000] ^= 0x40;
    EXPECT_EQ(DiagnoseMode1Sector(s.data(), kAddress, &announced), SECTOR_DIAGNOSIS_CORRECTABLE);
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(CorrectMode1Sector(s.data(), kAddress), 3);
    EXPECT_EQ(s, original);
}

// Patterns the code corrects by construction: at most one error in each P
// codeword (the P pass fixes them all), with any damage to the Q parity
// bytes, which lie on no P codeword; at most one error in each Q codeword;
// a "rectangle" of four errors in each plane, which no codeword corrects
// alone (erasures); and bursts of up to 43 words, one error per P codeword.
TEST_P(CorrectTest, CorrectablePatternsGiveTheOriginalBack)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(15);
    const auto check = [&](const Sector &original, const Sector &damaged, const char *pattern, int trial) {
        SCOPED_TRACE(::testing::Message() << pattern << " trial " << trial);
        const int diagnosis = CheckCorrection(kind, original, damaged);
        const bool dataHit = !std::equal(original.begin() + 16, original.begin() + kind.dataLast + 1,
                                         damaged.begin() + 16);
        EXPECT_EQ(diagnosis, dataHit ? SECTOR_DIAGNOSIS_CORRECTABLE : SECTOR_DIAGNOSIS_CODES);
    };
    for (int trial = 0; trial < 300; ++trial) {
        const Sector original = BuiltSector(kind, rng);
        Sector damaged = original;
        for (int k = 0; k < 86; ++k)
            if (rng() % 2)
                damaged[12 + 86 * (rng() % 26) + k] ^= ErrorValue(rng);
        Scatter(damaged, rng, static_cast<int>(rng() % 105), 2248, 2351);
        check(original, damaged, "one per P codeword", trial);

        damaged = original;
        for (int m = 0; m < 52; ++m) {
            if (rng() % 2)
                continue;
            const int j = static_cast<int>(rng() % 45);
            const int d = m / 2, b = m % 2;
            const int at = j < 43 ? 12 + (86 * d + 88 * j + b) % 2236 : (j == 43 ? 2248 : 2300) + m;
            damaged[at] ^= ErrorValue(rng);
        }
        check(original, damaged, "one per Q codeword", trial);

        damaged = original;
        for (int plane = 0; plane < 2; ++plane) {
            // columns a, b and diagonals x, y of one plane: every codeword
            // through the four bytes holds two of them
            const int a = static_cast<int>(rng() % 43), b = (a + 1 + static_cast<int>(rng() % 42)) % 43;
            const int x = static_cast<int>(rng() % 26), y = (x + 1 + static_cast<int>(rng() % 25)) % 26;
            for (int column : {a, b})
                for (int diagonal : {x, y})
                    damaged[PAreaByte((diagonal + column) % 26, column, plane)] ^= ErrorValue(rng);
        }
        check(original, damaged, "rectangles", trial);

        damaged = original;
        const int length = 1 + static_cast<int>(rng() % 86);
        const int first = 16 + static_cast<int>(rng() % (2236 - 4 - length));
        for (int i = first; i < first + length; ++i)
            damaged[i] ^= ErrorValue(rng);
        check(original, damaged, "burst", trial);
    }
}

// Damage far beyond the code, and edits: whatever the decoder makes of it,
// a success always hands back the original, a failure leaves the buffer.
TEST_P(CorrectTest, HeavyDamageNeverYieldsAWrongSector)
{
    const SectorKind &kind = GetParam();
    std::mt19937 rng(16);
    int corrected = 0, failed = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const Sector original = BuiltSector(kind, rng);
        Sector damaged = original;
        switch (trial % 3) {
        case 0: // scattered bytes, from a few more than the code can take to most of the sector
            Scatter(damaged, rng, 8 + static_cast<int>(rng() % 1200), 16, 2351);
            break;
        case 1: { // a long burst
            const int length = 87 + static_cast<int>(rng() % 800);
            const int first = 16 + static_cast<int>(rng() % (CD_SECTOR_SIZE - 16 - length));
            for (int i = first; i < first + length; ++i)
                damaged[i] ^= ErrorValue(rng);
            break;
        }
        default: { // an edit: a run of new data, stale codes
            const int room = kind.dataLast - 23; // bytes 24..dataLast
            const int length = 1 + static_cast<int>(rng() % static_cast<unsigned>(room));
            const int first = 24 + static_cast<int>(rng() % static_cast<unsigned>(room - length + 1));
            for (int i = first; i < first + length; ++i)
                damaged[i] = static_cast<uint8_t>(rng());
            break;
        }
        }
        if (damaged == original)
            continue;
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        Sector s = damaged;
        const int result = kind.correct(s.data(), kAddress);
        if (result >= 0) {
            ASSERT_EQ(s, original);
            ++corrected;
        } else {
            ASSERT_EQ(s, damaged);
            ++failed;
        }
        ASSERT_EQ(kind.diagnose(damaged.data(), kAddress, nullptr) == SECTOR_DIAGNOSIS_DATA, result < 0);
    }
    // Both outcomes occur: short edits and light scatter are corrected.
    EXPECT_GT(corrected, 0);
    EXPECT_GT(failed, 0);
}

TEST(EccSyndromes, MatchTheirDefinitionOnEveryCodeword)
{
    std::mt19937 rng(17);
    for (const SectorKind &kind : kKinds) {
        for (int trial = 0; trial < 6; ++trial) {
            SCOPED_TRACE(::testing::Message() << kind.name << " trial " << trial);
            Sector s = BuiltSector(kind, rng);
            Scatter(s, rng, trial * trial * 10, 0, 2351);
            uint8_t p[ECC_P_SYNDROME_BYTES], q[ECC_Q_SYNDROME_BYTES];
            const int failing = ComputeEccSyndromes(s.data(), kind.kind, p, q);
            Sector area = s;
            if (kind.kind == SECTOR_MODE2_FORM1)
                std::fill(area.begin() + 12, area.begin() + 16, 0);
            const uint8_t *h = area.data() + 12;
            int expectedFailing = 0;
            for (int c = 0; c < 43; ++c)
                for (int b = 0; b < 2; ++b) {
                    const CodewordSyndromes e = SyndromesBitwise(PCodeword(h, c, b));
                    EXPECT_EQ(p[2 * c + b], e.s0);
                    EXPECT_EQ(p[86 + 2 * c + b], e.s1);
                    expectedFailing += (e.s0 | e.s1) != 0;
                }
            for (int d = 0; d < 26; ++d)
                for (int b = 0; b < 2; ++b) {
                    const CodewordSyndromes e = SyndromesBitwise(QCodeword(h, d, b));
                    EXPECT_EQ(q[2 * d + b], e.s0);
                    EXPECT_EQ(q[52 + 2 * d + b], e.s1);
                    expectedFailing += (e.s0 | e.s1) != 0;
                }
            EXPECT_EQ(failing, expectedFailing);
            if (trial == 0) {
                EXPECT_EQ(failing, 0);
            }
        }
    }
}

TEST(EccSyndromes, HeaderCountsForMode1Only)
{
    std::mt19937 rng(18);
    uint8_t p[ECC_P_SYNDROME_BYTES], q[ECC_Q_SYNDROME_BYTES];
    Sector form1 = BuiltSector(kKinds[0], rng);
    form1[13] ^= 0x01;
    EXPECT_EQ(ComputeEccSyndromes(form1.data(), SECTOR_MODE2_FORM1, p, q), 0);
    Sector mode1 = BuiltSector(kKinds[1], rng);
    mode1[13] ^= 0x01; // one P and one Q codeword
    EXPECT_EQ(ComputeEccSyndromes(mode1.data(), SECTOR_MODE1, p, q), 2);
    for (int kind : {int{SECTOR_MODE0}, int{SECTOR_MODE2_FORMLESS}, int{SECTOR_MODE2_FORM2}, 5, -1})
        EXPECT_EQ(ComputeEccSyndromes(mode1.data(), kind, p, q), -1);
}
