/*
 * Checks each EDC routine against a bitwise CRC and against two properties of a CRC that starts at
 * zero and has no final inversion: zero bytes give zero, and data followed by its own EDC gives
 * zero.
 */
#include "codec_test_util.h"

#include <gtest/gtest.h>

// Independent bit-at-a-time CRC, least significant bit first.
static uint32_t EdcBitwise(const uint8_t *data, int count)
{
    uint32_t edc = 0;
    for (int i = 0; i < count; ++i) {
        edc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            edc = (edc & 1) ? (edc >> 1) ^ 0xD8018001u : edc >> 1;
    }
    return edc;
}

class ComputeEdcTest : public CodecTest {};
INSTANTIATE_FOR_FAST_AND_REFERENCE(ComputeEdcTest);

TEST_P(ComputeEdcTest, RangesAreInclusive)
{
    const auto ComputeEdc = GetParam().edc;
    std::mt19937 rng(1);
    const Sector s = RandomSector(rng);
    // With an inclusive last, first - 1 is the empty range.
    EXPECT_EQ(ComputeEdc(s.data(), 10, 9), 0u) << "empty range";
    EXPECT_EQ(ComputeEdc(s.data(), 5, 5), EdcTable[s[5]]) << "one byte";
    const struct { int first, last; } ranges[] = {{0, 2063}, {16, 2071}, {16, 2347}, {0, 2351}, {100, 101}};
    for (auto r : ranges)
        EXPECT_EQ(ComputeEdc(s.data(), r.first, r.last), EdcBitwise(s.data() + r.first, r.last - r.first + 1))
            << r.first << ".." << r.last;
}

TEST_P(ComputeEdcTest, ZeroBytesGiveZero)
{
    const auto ComputeEdc = GetParam().edc;
    const Sector zero{};
    EXPECT_EQ(ComputeEdc(zero.data(), 0, 2351), 0u);
}

TEST_P(ComputeEdcTest, AppendingStoredEdcGivesZero)
{
    const auto ComputeEdc = GetParam().edc;
    std::mt19937 rng(2);
    for (int trial = 0; trial < 20; ++trial) {
        Sector s = RandomSector(rng);
        // At most 2015, so the four EDC bytes end by 2019, inside the sector.
        const int last = 16 + static_cast<int>(rng() % 2000);
        const uint32_t edc = ComputeEdc(s.data(), 16, last);
        // Low byte first, matching the CRC's bit order: each stored byte cancels the register's
        // low byte, leaving zero after four.
        for (int i = 0; i < 4; ++i)
            s[last + 1 + i] = static_cast<uint8_t>(edc >> (8 * i));
        EXPECT_EQ(ComputeEdc(s.data(), 16, last + 4), 0u);
    }
}
