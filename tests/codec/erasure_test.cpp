// Correction with erasures given by the caller: the erased bytes are filled
// from the P and Q checks alone. Every case damages a built sector and
// checks what matters: the original back bit-exact, or -1 and the buffer as
// it was; never a result where the erasures miss some of the damage.
#include "codec_test_util.h"
#include "damage_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using damage::PAreaByte;
using damage::PCodewordByte;
using damage::QCodewordByte;

constexpr uint32_t kAddress = 4711;

struct ErasureKind {
    const char *name;
    int kind;
};

const ErasureKind kErasureKinds[] = {{"Form1", SECTOR_MODE2_FORM1}, {"Mode1", SECTOR_MODE1}};

void PrintTo(const ErasureKind &kind, std::ostream *os)
{
    *os << kind.name;
}

class ErasureTest : public ::testing::TestWithParam<ErasureKind> {};

INSTANTIATE_TEST_SUITE_P(Codec, ErasureTest, ::testing::ValuesIn(kErasureKinds),
                         [](const ::testing::TestParamInfo<ErasureKind> &info) { return info.param.name; });

Sector BuiltSector(int kind, std::mt19937 &rng)
{
    Sector s = RandomForm1Content(rng);
    BuildSector(s.data(), kind, kAddress);
    return s;
}

using Map = std::array<uint8_t, ERASURE_MAP_BYTES>;

Map MapOf(const std::vector<int> &bytes)
{
    Map map{};
    for (int at : bytes)
        map[static_cast<size_t>(at >> 3)] |= static_cast<uint8_t>(1u << (at & 7));
    return map;
}

bool Erased(const Map &map, int at)
{
    return (map[static_cast<size_t>(at >> 3)] >> (at & 7) & 1) != 0;
}

// Corrects a copy of damaged and checks it against original: restored
// (the original, and the bytes of 16..2351 that changed) or not (-1, the
// buffer untouched). Returns the result.
int CheckErasures(int kind, const Sector &original, const Sector &damaged, const Map &map, bool restored)
{
    Sector s = damaged;
    const int result = CorrectSectorErasures(s.data(), kind, kAddress, map.data());
    if (restored) {
        EXPECT_EQ(s, original);
        EXPECT_EQ(result, ChangedBytes(original, damaged));
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(s, damaged);
    }
    return result;
}

struct ErasureCase {
    const char *name;
    std::vector<int> damaged;
    std::vector<int> erased;
    bool restored;
};

std::vector<int> Concat(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two bytes on every P codeword, rows apart by 13 and moving with the column.
std::vector<int> TwoPerPCodeword()
{
    std::vector<int> at;
    for (int k = 0; k < 86; ++k) {
        at.push_back(PCodewordByte(k, (k * 7) % 26));
        at.push_back(PCodewordByte(k, (k * 7 + 13) % 26));
    }
    return at;
}

// Two data bytes on every Q codeword.
std::vector<int> TwoPerQCodeword()
{
    std::vector<int> at;
    for (int m = 0; m < 52; ++m) {
        at.push_back(QCodewordByte(m, 3 + m % 20));
        at.push_back(QCodewordByte(m, 30 + m % 13));
    }
    return at;
}

// Neither direction alone fills these: P column 10 (plane 0) holds three,
// rows 5, 8 and 12, and so does Q codeword 42 (diagonal 21): row 5's byte
// and two on P columns 20 and 30 that hold nothing else. Those columns and
// the Q codewords of rows 8 and 12 fill theirs; then column 10 or codeword
// 42 fills the last.
std::vector<int> OnlyInTurn()
{
    return {PAreaByte(5, 10, 0), PAreaByte(8, 10, 0), PAreaByte(12, 10, 0), QCodewordByte(42, 20),
            QCodewordByte(42, 30)};
}

// Three columns by three diagonals (plane 1): every P and every Q codeword
// of them holds three erasures.
std::vector<int> Grid3x3()
{
    std::vector<int> at;
    for (int c : {4, 9, 30})
        for (int d : {2, 11, 19})
            at.push_back(PAreaByte((d + c) % 26, c, 1));
    return at;
}

std::vector<int> Span(int first, int last)
{
    std::vector<int> at;
    for (int i = first; i <= last; ++i)
        at.push_back(i);
    return at;
}

// Whole rows of the P area: each byte of them on its own P codeword.
std::vector<int> Rows(int first, int count)
{
    return Span(12 + 86 * first, 12 + 86 * (first + count) - 1);
}

// Two rows wiped, and a third byte on one of their P codewords: the other
// P codewords fill the rows but for that one's two bytes, which the Q
// codewords then fill.
std::vector<int> TwoRowsAndOneByteMore()
{
    return Concat(Rows(6, 2), {PAreaByte(20, 7, 0)});
}

const std::vector<int> kTwoInOneP = {PAreaByte(3, 17, 1), PAreaByte(19, 17, 1)};

const ErasureCase kErasureCases[] = {
    {"TwoInOnePCodeword", kTwoInOneP, kTwoInOneP, true},
    {"ErasedButRight", {}, TwoPerPCodeword(), true},
    {"OneOfTwoErasedWrong", {PAreaByte(3, 17, 1)}, kTwoInOneP, true},
    {"TwoInEveryPCodeword", TwoPerPCodeword(), TwoPerPCodeword(), true},
    {"TwoInEveryQCodeword", TwoPerQCodeword(), TwoPerQCodeword(), true},
    {"AllTheQParity", Span(CD_ECC_Q_OFFSET, CD_SECTOR_SIZE - 1), Span(CD_ECC_Q_OFFSET, CD_SECTOR_SIZE - 1), true},
    {"OnlyPAndQInTurn", OnlyInTurn(), OnlyInTurn(), true},
    {"TwoRowsAndOneByteMore", TwoRowsAndOneByteMore(), TwoRowsAndOneByteMore(), true},
    {"SyncAndHeaderRewritten", {0, 5, 13, 15}, {}, true},
    {"ThreeInEachCodewordBothWays", Grid3x3(), Grid3x3(), false},
    {"ThreeRowsWiped", Rows(6, 3), Rows(6, 3), false},
    {"ErasuresBesideTheDamage", {PAreaByte(4, 3, 0)}, {PAreaByte(5, 3, 0), PAreaByte(6, 3, 0)}, false},
    {"OneWrongByteNotErased", Concat(kTwoInOneP, {PAreaByte(9, 17, 1)}), kTwoInOneP, false},
    {"DamageAndNoErasures", {1000}, {}, false},
};

TEST_P(ErasureTest, CasesGiveTheOriginalOrNothing)
{
    std::mt19937 rng(17);
    for (const ErasureCase &c : kErasureCases) {
        SCOPED_TRACE(c.name);
        const Sector original = BuiltSector(GetParam().kind, rng);
        Sector damaged = original;
        for (int at : c.damaged)
            damaged[static_cast<size_t>(at)] ^= damage::ErrorValue(rng);
        CheckErasures(GetParam().kind, original, damaged, MapOf(c.erased), c.restored);
    }
}

// Parity that holds over data its EDC does not confirm (an edit whose
// parity was rebuilt and whose EDC was not): the EDC turns it down.
TEST_P(ErasureTest, ParityThatHoldsIsNotEnough)
{
    std::mt19937 rng(5);
    const Sector original = BuiltSector(GetParam().kind, rng);
    Sector edited = original;
    edited[1000] ^= 0x40;
    uint8_t *h = edited.data() + 12;
    const uint8_t header[4] = {h[0], h[1], h[2], h[3]};
    if (GetParam().kind == SECTOR_MODE2_FORM1)
        std::fill(h, h + 4, uint8_t{0});
    ComputeEccP(h);
    ComputeEccQ(h);
    std::copy(header, header + 4, h);
    CheckErasures(GetParam().kind, original, edited, MapOf({1000}), false);
}

TEST(Erasures, OtherKindsRefused)
{
    std::mt19937 rng(3);
    const Map none{};
    for (int kind : {int{SECTOR_MODE0}, int{SECTOR_MODE2_FORMLESS}, int{SECTOR_MODE2_FORM2}, 9}) {
        Sector s = BuiltSector(SECTOR_MODE2_FORM1, rng);
        const Sector before = s;
        EXPECT_EQ(CorrectSectorErasures(s.data(), kind, kAddress, none.data()), -1);
        EXPECT_EQ(s, before);
    }
}

// Random erasures within what the codes fill by construction: up to two on
// each P codeword and any of the Q parity bytes (which lie on no P
// codeword), or up to two on each Q codeword.
std::vector<int> ErasuresWithinCapacity(std::mt19937 &rng)
{
    std::vector<int> at;
    if (rng() % 2 == 0) {
        for (int k = 0; k < 86; ++k)
            for (int n = damage::Uniform(rng, 0, 2); n > 0; --n)
                at.push_back(PCodewordByte(k, damage::Uniform(rng, 0, 25)));
        for (int i = CD_ECC_Q_OFFSET; i < CD_SECTOR_SIZE; ++i)
            if (rng() % 2 == 0)
                at.push_back(i);
    } else {
        for (int m = 0; m < 52; ++m)
            for (int n = damage::Uniform(rng, 0, 2); n > 0; --n)
                at.push_back(QCodewordByte(m, damage::Uniform(rng, 0, 44)));
    }
    return at;
}

// Damages most of the erased bytes.
Sector DamageErased(const Sector &original, const std::vector<int> &erased, std::mt19937 &rng)
{
    Sector damaged = original;
    for (int at : erased)
        if (rng() % 4 != 0)
            damaged[static_cast<size_t>(at)] ^= damage::ErrorValue(rng);
    return damaged;
}

TEST_P(ErasureTest, RandomErasuresWithinCapacityGiveTheOriginal)
{
    std::mt19937 rng(2027);
    for (int round = 0; round < 400; ++round) {
        const Sector original = BuiltSector(GetParam().kind, rng);
        const std::vector<int> erased = ErasuresWithinCapacity(rng);
        const Sector damaged = DamageErased(original, erased, rng);
        if (CheckErasures(GetParam().kind, original, damaged, MapOf(erased), true) < 0)
            FAIL() << "round " << round << ", " << erased.size() << " erasures";
    }
}

// The same erasures with one to three wrong bytes outside them (and off the
// bytes a correction writes whatever was read): never a result.
TEST_P(ErasureTest, DamageOutsideTheErasuresNeverPasses)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 400; ++round) {
        const Sector original = BuiltSector(GetParam().kind, rng);
        const std::vector<int> erased = ErasuresWithinCapacity(rng);
        const Map map = MapOf(erased);
        Sector damaged = DamageErased(original, erased, rng);
        for (int n = damage::Uniform(rng, 1, 3); n > 0;) {
            const int at = damage::Uniform(rng, 16, CD_SECTOR_SIZE - 1);
            const bool fixed = at >= CD_MODE1_ZERO_OFFSET && at < CD_MODE1_ZERO_OFFSET + CD_MODE1_ZERO_SIZE;
            if (Erased(map, at) || fixed || damaged[static_cast<size_t>(at)] != original[static_cast<size_t>(at)])
                continue;
            damaged[static_cast<size_t>(at)] ^= damage::ErrorValue(rng);
            --n;
        }
        if (CheckErasures(GetParam().kind, original, damaged, map, false) >= 0)
            FAIL() << "round " << round;
    }
}

} // namespace
