// The checked-in tables equal their defining rules, recomputed here bit by
// bit, and match the published check values.
#include "codec_test_util.h"

#include <gtest/gtest.h>

TEST(EdcTable, EqualsBitwiseRule)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        // One step per bit, lowest bit first: the polynomial is XORed in when the bit shifted out
        // is 1.
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? (v >> 1) ^ 0xD8018001u : v >> 1;
        EXPECT_EQ(EdcTable[i], v) << "entry " << i;
    }
}

TEST(EdcTable, CheckValues)
{
    EXPECT_EQ(EdcTable[0], 0u);
    EXPECT_EQ(EdcTable[1], 0x90910101u);
    EXPECT_EQ(EdcTable[2], 0x91210201u);
    // The table is linear under XOR, so this entry is the XOR of entries 1 and 2.
    EXPECT_EQ(EdcTable[3], 0x01B00300u);
    // Seven plain shifts bring 128 down to 1, and the eighth leaves the bare polynomial.
    EXPECT_EQ(EdcTable[128], 0xD8018001u);
    EXPECT_EQ(EdcTable[255], 0x7070FF00u);
}

TEST(GfTables, EqualPowersOfAlpha)
{
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(GfExp256[i], GfPowBitwise(i)) << "exp " << i;
    for (int v = 1; v < 256; ++v)
        EXPECT_EQ(GfExp256[GfLog256[v]], v) << "log " << v;
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(GfLog256[GfExp256[i]], i);
    // Zero has no logarithm, yet its entry equals that of 1, so code that multiplies through logs
    // must test for zero first.
    EXPECT_EQ(GfLog256[0], 0);
}

TEST(GfTables, CheckValues)
{
    const uint8_t expStart[] = {1, 2, 4, 8, 16, 32, 64, 128, 29, 58, 116, 232};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(GfExp256[i], expStart[i]);
    EXPECT_EQ(GfExp256[25], 3);
    // This is the inverse of 2: doubling 142 gives 284, which reduces to 1.
    EXPECT_EQ(GfExp256[254], 142);
    const struct { int v, log; } logs[] = {{1, 0}, {2, 1}, {3, 25}, {29, 8}, {142, 254}, {255, 175}};
    for (auto c : logs)
        EXPECT_EQ(GfLog256[c.v], c.log) << "log of " << c.v;
}

// Every weight must make a codeword with a single nonzero data byte satisfy
// both check equations: sum v_i = 0 and sum alpha^(n-1-i) v_i = 0.
static void ExpectCoefficientsSolveChecks(const uint8_t *coeff0, const uint8_t *coeff1, int k)
{
    // Two parity bytes follow the k data bytes, with weights alpha and 1 in the second check.
    const int n = k + 2;
    for (int i = 0; i < k; ++i) {
        // The tables hold exponents, not field values. For the last Q byte (i = 42), 25 and 1 give
        // p0 = 3 and p1 = 2: 1 ^ 3 ^ 2 = 0, and 4 ^ 6 ^ 2 = 0.
        const uint8_t p0 = GfPowBitwise(coeff0[i]), p1 = GfPowBitwise(coeff1[i]);
        EXPECT_EQ(1 ^ p0 ^ p1, 0) << "k=" << k << " i=" << i;
        const uint8_t weighted = GfPowBitwise(n - 1 - i) ^ GfMulBitwise(GfPowBitwise(1), p0) ^ p1;
        EXPECT_EQ(weighted, 0) << "k=" << k << " i=" << i;
    }
}

TEST(EccCoefficients, SolveTheCheckEquations)
{
    ExpectCoefficientsSolveChecks(EccPCoeff0, EccPCoeff1, 24);
    ExpectCoefficientsSolveChecks(EccQCoeff0, EccQCoeff1, 43);
}

TEST(EccCoefficients, PTablesAreTheTailOfTheQTables)
{
    // A weight depends only on the distance to the codeword's end, and Q has 43 - 24 = 19 more
    // data bytes in front.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(EccPCoeff0[i], EccQCoeff0[i + 19]);
        EXPECT_EQ(EccPCoeff1[i], EccQCoeff1[i + 19]);
    }
    EXPECT_EQ(EccQCoeff0[0], 190);
    EXPECT_EQ(EccQCoeff0[42], 25);
    EXPECT_EQ(EccQCoeff1[0], 97);
    EXPECT_EQ(EccQCoeff1[42], 1);
    EXPECT_EQ(EccPCoeff0[0], 231);
    EXPECT_EQ(EccPCoeff1[0], 230);
}
