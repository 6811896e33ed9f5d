// A dumper's fill is a sector of one byte value throughout: a sector that
// differs anywhere, down to its last byte, holds something and is no fill.
#include "engine/scan.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct FillCase {
    const char *name;
    uint8_t value;   // every byte
    int changed;     // this byte differs (-1: none)
    bool fill;
};

const FillCase FillCases[] = {
    {"zeros", 0x00, -1, true},
    {"fiftyFives", 0x55, -1, true},
    {"ones", 0xFF, -1, true},
    {"firstByteDiffers", 0x00, 0, false},
    {"modeByteDiffers", 0x00, 15, false},
    {"middleByteDiffers", 0x55, 1176, false},
    {"lastByteDiffers", 0x00, CD_SECTOR_SIZE - 1, false},
    {"lastByteDiffersInFiftyFives", 0x55, CD_SECTOR_SIZE - 1, false},
};

class FillSectors : public testing::TestWithParam<FillCase> {};

TEST_P(FillSectors, AreOneValueThroughout)
{
    const FillCase &c = GetParam();
    uint8_t sector[CD_SECTOR_SIZE];
    memset(sector, c.value, sizeof sector);
    if (c.changed >= 0)
        sector[c.changed] ^= 0x01;
    EXPECT_EQ(IsFillSector(sector), c.fill);
}

INSTANTIATE_TEST_SUITE_P(Each, FillSectors, testing::ValuesIn(FillCases),
                         [](const testing::TestParamInfo<FillCase> &info) { return info.param.name; });

} // namespace
