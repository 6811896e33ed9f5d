// What a file's reading reports of its sectors in trouble: one run for
// sectors in a row, on the disc and in the output alike, of one kind; a new
// run wherever any of the three breaks.
#include "disc/file_data.h"
#include "image_builder.h"
#include "open_image.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct NullSink : DataSink {
    bool Write(const uint8_t *, size_t) override { return true; }
};

struct ExpectedTrouble {
    TroubleKind kind;
    uint64_t firstByte, endByte, firstAddress, sectors;
};

struct TroubleCase {
    const char *name;
    std::vector<uint32_t> extents;  // one block each, in file order
    std::vector<uint32_t> fills;    // blocks made a dumper's fill (unrestorable)
    std::vector<uint32_t> form2;    // blocks made sound Form 2 sectors
    std::vector<ExpectedTrouble> runs;
};

const uint64_t B = ISO_BLOCK_SIZE;
const TroubleKind FILL = TroubleKind::UNRESTORABLE, FORM2 = TroubleKind::FORM2;

const TroubleCase TroubleCases[] = {
    {"inARow", {4, 5, 6, 7}, {5, 6}, {}, {{FILL, 1 * B, 3 * B, 155, 2}}},
    {"aSoundSectorBetween", {4, 5, 6, 7}, {4, 6}, {}, {{FILL, 0, B, 154, 1}, {FILL, 2 * B, 3 * B, 156, 1}}},
    // Two parts of a file: their bytes meet in the output, their sectors
    // lie apart on the disc.
    {"apartOnTheDisc", {4, 10}, {4, 10}, {}, {{FILL, 0, B, 154, 1}, {FILL, B, 2 * B, 160, 1}}},
    // Sectors in a row on the disc whose bytes lie apart in the output.
    {"apartInTheOutput", {4, 3, 5}, {4, 5}, {}, {{FILL, 0, B, 154, 1}, {FILL, 2 * B, 3 * B, 155, 1}}},
    {"anotherKind", {4, 5}, {4}, {5}, {{FILL, 0, B, 154, 1}, {FORM2, B, 2 * B, 155, 1}}},
};

void PrintTo(const TroubleCase &c, std::ostream *os)
{
    *os << c.name;
}

class TroubleRuns : public testing::TestWithParam<TroubleCase> {};

TEST_P(TroubleRuns, MergeOnlySectorsInARow)
{
    const TroubleCase &c = GetParam();
    TestImage image = TestImage::Clean(16);
    for (uint32_t block : c.fills)
        image.At(FIRST_ADDRESS + block).fill(0);
    for (uint32_t block : c.form2)
        image.At(FIRST_ADDRESS + block) = MakeSector(SECTOR_MODE2_FORM2, FIRST_ADDRESS + block);
    TempDir dir;
    const std::string path = dir.File("image.bin");
    image.WriteTo(path);

    IsoEntry file;
    for (uint32_t block : c.extents)
        file.extents.push_back({block, ISO_BLOCK_SIZE, 0, 0, 0});
    file.size = c.extents.size() * B;
    const ImageHandle handle = OpenImageFile(path.c_str());
    ASSERT_NE(handle, INVALID_IMAGE_HANDLE);
    const SectorSource source{handle, FIRST_ADDRESS, FIRST_ADDRESS + 16, SECTOR_MODE2_FORM1};
    NullSink sink;
    const DataResult got = ReadFileData(source, file, FileForm::USER_DATA, sink);
    CloseImageFile(handle);

    EXPECT_EQ(got.status, DataStatus::DONE);
    ASSERT_EQ(got.troubles.size(), c.runs.size());
    for (size_t i = 0; i < c.runs.size(); ++i) {
        SCOPED_TRACE(i);
        const DataTrouble &t = got.troubles[i];
        const ExpectedTrouble &r = c.runs[i];
        EXPECT_EQ(t.kind, r.kind);
        EXPECT_EQ(t.firstByte, r.firstByte);
        EXPECT_EQ(t.endByte, r.endByte);
        EXPECT_EQ(t.firstAddress, r.firstAddress);
        EXPECT_EQ(t.sectors, r.sectors);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TroubleRuns, testing::ValuesIn(TroubleCases),
                         [](const testing::TestParamInfo<TroubleCase> &info) { return info.param.name; });

} // namespace
