// The checked-in tables equal their defining rules, recomputed here bit by
// bit, and match the published check values.
#include "channel_test_util.h"

#include <gtest/gtest.h>

TEST(ScrambleTable, EqualsShiftRegisterSequence)
{
    unsigned reg = 1; // x^15 + x + 1, preset 0x0001
    for (int i = 0; i < 2340; ++i) {
        unsigned byte = 0;
        // Bits leave at the low end and fill each byte from bit 0 up, while the XOR of the two
        // lowest bits enters at bit 14. The preset gives a 1, fourteen 0s and another 1, so the
        // first two bytes are 0x01 and 0x80.
        for (int bit = 0; bit < 8; ++bit) {
            byte |= (reg & 1) << bit;
            reg = (reg >> 1) | (((reg ^ (reg >> 1)) & 1) << 14);
        }
        ASSERT_EQ(ScrambleTable[i], byte) << "entry " << i;
    }
}

TEST(ScrambleTable, CheckValues)
{
    const uint8_t start[] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E,
                             0x80, 0x08, 0x60, 0x06, 0xA8, 0x02, 0xFE, 0x81};
    const uint8_t end[] = {0xF6, 0xC4, 0x46, 0xD3, 0x72, 0xDD, 0xE5, 0x99};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ScrambleTable[i], start[i]) << i;
    // The table has 2340 entries, so 2332 to 2339 are its last eight.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ScrambleTable[2332 + i], end[i]) << i;
}

TEST(Gf64Tables, EqualPowersOfAlpha)
{
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(GfExp64[i], Gf64PowBitwise(i)) << "exp " << i;
    // Starts at 1 because zero is not a power of alpha.
    for (int s = 1; s < 64; ++s)
        EXPECT_EQ(GfExp64[GfLog64[s]], s) << "log " << s;
    // Zero has no logarithm. Its entry is 0, the same as the entry for 1, so a lookup alone cannot
    // tell the two apart.
    EXPECT_EQ(GfLog64[0], 0);
}

TEST(Gf64Tables, CheckValues)
{
    // Each power doubles the one before, and a result of 64 or more is reduced by XOR with 67: 32
    // doubles to 64 and becomes 3, 48 doubles to 96 and becomes 35. The last power, 33, doubles to
    // 66 and becomes 1, which closes the cycle of 63.
    const uint8_t expStart[] = {1, 2, 4, 8, 16, 32, 3, 6, 12, 24, 48, 35, 5, 10, 20, 40};
    const uint8_t expEnd[] = {62, 63, 61, 57, 49, 33};
    const uint8_t logStart[] = {0, 0, 1, 6, 2, 12, 7, 26, 3, 32};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(GfExp64[i], expStart[i]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GfExp64[57 + i], expEnd[i]);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GfLog64[i], logStart[i]);
    EXPECT_EQ(GfLog64[63], 58);
}

// Row starts (and some row ends) as published for the CD's C2 and C1 codes.
TEST(CircCoeff, CheckValues)
{
    struct Case {
        const char *name;
        const uint8_t *row;
        int first;
        std::vector<uint8_t> values;
    };
    // The values are exponents of alpha, not field elements; the weights come from raising alpha
    // to them.
    const Case cases[] = {
        {"C2 row 0", CircC2Coeff[0], 0, {58, 152, 173, 95, 88, 43}},
        {"C2 row 1", CircC2Coeff[1], 0, {30, 214, 148, 138}},
        {"C2 row 2", CircC2Coeff[2], 0, {162, 244, 13, 171}},
        {"C2 row 3", CircC2Coeff[3], 0, {158, 179, 101, 94}},
        {"C2 row 3 position 11", CircC2Coeff[3], 11, {6}},
        {"C1 row 0", CircC1Coeff[0], 0, {249, 142, 180, 197, 5, 155}},
        {"C1 row 0 end", CircC1Coeff[0], 24, {143, 131, 163, 75}},
        {"C1 row 1", CircC1Coeff[1], 0, {205, 252, 218, 199}},
        {"C1 row 2", CircC1Coeff[2], 0, {67, 11, 131, 40}},
        {"C1 row 3", CircC1Coeff[3], 0, {148, 186, 203, 11}},
        {"C1 row 3 end", CircC1Coeff[3], 24, {137, 169, 81, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(c.row[c.first + i], c.values[i]) << "offset " << i;
    }
}

// A codeword whose only nonzero data byte is a 1 at position i, completed with
// the tabled weights of i as parity, satisfies all four check equations.
static void ExpectUnitCodewordsPass(const uint8_t (*coeff)[28], int n, int firstParity)
{
    // The code is linear, so passing for a 1 at each data position covers every data word, which
    // is a sum of such codewords. Parity positions are skipped because they are not inputs. With n
    // = 32 and parity at 28, this also keeps i below 28, the width of a coefficient row.
    for (int i = 0; i < n; ++i) {
        if (i >= firstParity && i < firstParity + 4)
            continue;
        std::vector<uint8_t> w(n, 0);
        w[i] = 1;
        for (int k = 0; k < 4; ++k)
            w[firstParity + k] = GfPowBitwise(coeff[k][i]);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(Syndrome256(w.data(), n, r), 0) << "n=" << n << " i=" << i << " r=" << r;
    }
}

TEST(CircCoeff, SolveCheckEquations)
{
    // C2 has its four parity bytes in the middle, at 12 to 15, and C1 has them at the end, at 28
    // to 31.
    ExpectUnitCodewordsPass(CircC2Coeff, 28, 12);
    ExpectUnitCodewordsPass(CircC1Coeff, 32, 28);
}

TEST(PackCoeff, Values)
{
    const uint8_t q0[] = {26, 6}, q1[] = {7, 1};
    // An entry of 0, as at position 4 of the last row, means a weight of alpha^0 = 1, not a
    // missing term.
    const uint8_t p[4][20] = {
        {57, 38, 44, 29, 17, 57, 53, 58, 60, 39, 12, 38, 18, 41, 6, 25, 39, 37, 5, 18},
        {38, 62, 42, 13, 30, 11, 46, 5, 54, 26, 12, 49, 48, 46, 8, 50, 28, 9, 12, 39},
        {32, 18, 41, 49, 52, 62, 38, 36, 39, 58, 37, 24, 34, 51, 51, 27, 28, 36, 22, 21},
        {44, 50, 35, 23, 0, 59, 1, 3, 45, 18, 44, 24, 47, 12, 31, 45, 43, 11, 24, 6},
    };
    const uint8_t *tables[4] = {PackPCoeff0, PackPCoeff1, PackPCoeff2, PackPCoeff3};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(PackQCoeff0[i], q0[i]);
        EXPECT_EQ(PackQCoeff1[i], q1[i]);
    }
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(tables[m][i], p[m][i]) << "P table " << m << " entry " << i;
}

TEST(PackCoeff, SolveCheckEquations)
{
    const uint8_t *tables[4] = {PackPCoeff0, PackPCoeff1, PackPCoeff2, PackPCoeff3};
    for (int i = 0; i < 20; ++i) {
        uint8_t pack[24] = {};
        pack[i] = 1;
        // Table m gives the weights for parity symbol 20 + m, so the order of the tables array
        // matters.
        for (int m = 0; m < 4; ++m)
            pack[20 + m] = Gf64PowBitwise(tables[m][i]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Syndrome64(pack, 24, k), 0) << "P, position " << i << ", k " << k;
    }
    // For position 0 the exponents 26 and 7 give the weights 7 and 6, so q is 1, 0, 7, 6, and
    // those symbols XOR to 0.
    for (int i = 0; i < 2; ++i) {
        uint8_t q[4] = {};
        q[i] = 1;
        q[2] = Gf64PowBitwise(PackQCoeff0[i]);
        q[3] = Gf64PowBitwise(PackQCoeff1[i]);
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(Syndrome64(q, 4, k), 0) << "Q, position " << i << ", k " << k;
    }
}
