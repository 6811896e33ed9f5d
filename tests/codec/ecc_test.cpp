/*
 * Tests the P and Q parity routines by properties rather than stored bytes: codewords have zero
 * syndromes, zero data gives zero parity, old parity has no influence, and a changed covered byte
 * changes the parity. Each test runs per routine set from GetParam(). P must run before Q, which
 * also covers the P parity.
 */
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool SatisfiesChecks(const std::vector<uint8_t> &v)
{
    const CodewordSyndromes syndromes = SyndromesBitwise(v);
    return syndromes.s0 == 0 && syndromes.s1 == 0;
}

class EccTest : public CodecTest {
protected:
    // Both routines take the sector from byte 12 on, past the sync bytes, and must return 0.
    void ComputeBoth(Sector &s)
    {
        EXPECT_EQ(GetParam().eccP(s.data() + 12), 0);
        EXPECT_EQ(GetParam().eccQ(s.data() + 12), 0);
    }
};

} // namespace

INSTANTIATE_FOR_FAST_AND_REFERENCE(EccTest);

TEST_P(EccTest, EveryCodewordSatisfiesBothChecks)
{
    std::mt19937 rng(3);
    for (int trial = 0; trial < 4; ++trial) {
        Sector s = RandomSector(rng);
        ComputeBoth(s);
        const uint8_t *h = s.data() + 12;
        for (int b = 0; b < 2; ++b) {
            // Two planes of 43 columns with two parity bytes each make the 172 P bytes,
            // 2076..2247; 26 diagonals likewise make the 104 Q bytes, 2248..2351.
            for (int c = 0; c < 43; ++c)
                EXPECT_TRUE(SatisfiesChecks(PCodeword(h, c, b))) << "P column " << c << " plane " << b;
            for (int d = 0; d < 26; ++d)
                EXPECT_TRUE(SatisfiesChecks(QCodeword(h, d, b))) << "Q diagonal " << d << " plane " << b;
        }
    }
}

TEST_P(EccTest, ZeroDataGivesZeroParity)
{
    Sector s;
    s.fill(0xA5); // parity areas start dirty
    std::fill(s.begin() + CD_HEADER_OFFSET, s.begin() + CD_ECC_P_OFFSET, 0);
    ComputeBoth(s);
    for (int i = CD_ECC_P_OFFSET; i < CD_SECTOR_SIZE; ++i)
        ASSERT_EQ(s[i], 0) << "byte " << i;
}

TEST_P(EccTest, ResultIgnoresPreviousParity)
{
    std::mt19937 rng(4);
    Sector a = RandomSector(rng);
    Sector b = a;
    std::fill(b.begin() + CD_ECC_P_OFFSET, b.end(), 0x5A);
    ComputeBoth(a);
    ComputeBoth(b);
    EXPECT_EQ(a, b);
}

TEST_P(EccTest, EveryCoveredByteMattersToItsCode)
{
    std::mt19937 rng(5);
    const auto ComputeEccP = GetParam().eccP;
    const auto ComputeEccQ = GetParam().eccQ;
    Sector base = RandomSector(rng);
    ComputeBoth(base);
    // P covers sector bytes 12..2075, Q covers 12..2247 (P parity included).
    for (int at : {12, 15, 16, 1000, 2071, 2075, 2076, 2200, 2247}) {
        Sector s = base;
        s[at] ^= 0x01;
        // A P parity byte would be recomputed by P, so feed it to Q alone.
        if (at < CD_ECC_P_OFFSET)
            ComputeEccP(s.data() + 12);
        ComputeEccQ(s.data() + 12);
        const bool pChanged =
            !std::equal(s.begin() + CD_ECC_P_OFFSET, s.begin() + CD_ECC_Q_OFFSET, base.begin() + CD_ECC_P_OFFSET);
        const bool qChanged = !std::equal(s.begin() + CD_ECC_Q_OFFSET, s.end(), base.begin() + CD_ECC_Q_OFFSET);
        // From 2076 on, the flip itself lies in the P area, so pChanged would be true without P
        // having run and would prove nothing.
        if (at < CD_ECC_P_OFFSET) {
            EXPECT_TRUE(pChanged) << "byte " << at;
        }
        EXPECT_TRUE(qChanged) << "byte " << at;
    }
}
