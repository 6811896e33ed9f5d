// What the walk expects where, from the sample disc's file system: each
// file's and directory's data sectors by their form, an interleaved file's
// gaps left out, and the lookup at the edges of every run.
#include "disc/disc.h"
#include "disc/disc_scan.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using Image = std::vector<uint8_t>;

enum { ROOT = 172, SECTORS = 200 };

IsoMap MapOf(const Image &image)
{
    return ReadIsoMap(
        [&](uint32_t block, uint8_t *data) {
            return IsoBlockFromRawSector(image.data() + size_t{block} * CD_SECTOR_SIZE, data);
        },
        SECTORS);
}

// The stream's directory record, edited, and the root's codes made again.
void EditStreamRecord(Image &image, const std::function<void(uint8_t *record)> &edit)
{
    uint8_t *root = image.data() + SectorOffset(ROOT);
    uint8_t *name = static_cast<uint8_t *>(memmem(root + 24, 2048, "STREAM.XA;1", 11));
    ASSERT_NE(name, nullptr);
    edit(name - 33);
    BuildSector(root, SECTOR_MODE2_FORM1, ROOT);
}

struct Expected {
    uint32_t first, end;
    SectorExpectation expect;
    bool operator==(const Expected &o) const { return first == o.first && end == o.end && expect == o.expect; }
};

std::vector<Expected> RunsOf(const Image &image)
{
    std::vector<Expected> runs;
    for (const ExpectedRun &r : ExpectedRunsOf(MapOf(image)))
        runs.push_back({r.first, r.end, r.expect});
    return runs;
}

const Expected Form1{ROOT, 228, EXPECT_FORM1};

TEST(ExpectedRuns, GiveEachFileItsFormAndLeaveInterleaveGapsOut)
{
    SampleSummary summary;
    const Image sample = MakeSampleIsoImage(1, SECTORS, summary);
    // The root and /DATA, README, LEVEL1 and LEVEL2 in a row, then the stream.
    EXPECT_EQ(RunsOf(sample), (std::vector<Expected>{Form1, {228, 258, EXPECT_FORM2}}));

    Image mixed = sample;
    EditStreamRecord(mixed, [](uint8_t *record) { record[33 + 11 + 4] |= SAMPLE_XA_INTERLEAVED >> 8; });
    EXPECT_EQ(RunsOf(mixed).back(), (Expected{228, 258, EXPECT_MIXED}));

    // Units of 4 sectors, each followed by a gap of 2 that is not the file's:
    // 30 sectors of the file in 8 units.
    Image units = sample;
    EditStreamRecord(units, [](uint8_t *record) {
        record[26] = 4;
        record[27] = 2;
    });
    const std::vector<Expected> runs = RunsOf(units);
    ASSERT_EQ(runs.size(), 1u + 8u);
    EXPECT_EQ(runs[1], (Expected{228, 232, EXPECT_FORM2}));
    EXPECT_EQ(runs[2], (Expected{234, 238, EXPECT_FORM2}));
    EXPECT_EQ(runs.back(), (Expected{270, 272, EXPECT_FORM2}));

    // The lookup: the first and last sector of each run, and the gaps.
    const std::vector<ExpectedRun> expected = ExpectedRunsOf(MapOf(units));
    const ExpectedSectors at{expected.data(), expected.size()};
    const std::pair<uint32_t, SectorExpectation> probes[] = {
        {0, EXPECT_NONE},     {171, EXPECT_NONE},   {172, EXPECT_FORM1},  {227, EXPECT_FORM1},
        {228, EXPECT_FORM2},  {231, EXPECT_FORM2},  {232, EXPECT_NONE},   {233, EXPECT_NONE},
        {234, EXPECT_FORM2},  {271, EXPECT_FORM2},  {272, EXPECT_NONE},   {UINT32_MAX, EXPECT_NONE}};
    size_t hint = 0, skipping = 0;
    for (const auto &[address, expect] : probes) {
        SCOPED_TRACE(address);
        EXPECT_EQ(at.At(address), expect);
        EXPECT_EQ(at.At(address, hint), expect);
    }
    // Every address in turn, with a hint, as without one.
    for (uint32_t address = 0; address < 300; ++address)
        EXPECT_EQ(at.At(address, skipping), at.At(address)) << address;
    EXPECT_EQ(ExpectedSectors{}.At(200), EXPECT_NONE);
    EXPECT_TRUE(ExpectedRunsOf(IsoMap()).empty());
}

} // namespace
