// `diff A B`: the sectors in which two images of the sample disc differ,
// each classified by what differs, with its file.
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

size_t At(uint32_t address, size_t within)
{
    return size_t(address - 150) * 2352 + within;
}

// Only codes (an EDC byte), only data (a byte of user data), both (the
// data, its codes regenerated), and a longer second image.
TEST(CliDiff, EachSectorIsClassifiedByWhatDiffers)
{
    TempDir dir;
    const std::string a = dir.File("a.bin"), b = dir.File("b.bin");
    ASSERT_EQ(RunCli({"sample", a, "--iso"}).status, 0);
    std::vector<uint8_t> bytes = ReadFileBytes(a);
    bytes[At(200, 2072)] ^= 1;  // the EDC
    bytes[At(201, 100)] ^= 1;   // the data
    Sector s = ReadSectorAt(a, 202);
    s[30] ^= 1;
    BuildSector(s.data(), SECTOR_MODE2_FORM1, 202);
    std::copy(s.begin(), s.end(), bytes.begin() + static_cast<ptrdiff_t>(At(202, 0)));
    bytes.resize(bytes.size() + 2352);
    WriteFile(b, bytes);

    const CliRun run = RunCli({"diff", a, b});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "200 00:02:50 codes /DATA/LEVEL1.BIN\n201 00:02:51 data /DATA/LEVEL1.BIN\n"
                       "202 00:02:52 both /DATA/LEVEL1.BIN\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + b +
                           ": 3 sectors differ (codes: 1, data: 1, both: 1); the second image is 2352 bytes longer\n");

    const CliRun json = RunCli({"diff", a, b, "--json"});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 4u);
    std::map<std::string, std::string> fields;
    ASSERT_TRUE(ParseJsonObject(lines[0], fields)) << lines[0];
    EXPECT_EQ(fields["difference"], "codes");
    EXPECT_EQ(fields["file"], "/DATA/LEVEL1.BIN");
    ASSERT_TRUE(ParseJsonObject(lines[3], fields)) << lines[3];
    EXPECT_EQ(fields["summary.differing"], "3");

    const CliRun same = RunCli({"diff", a, a});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(RunCli({"diff", a, dir.File("missing.bin")}).status, 2);
}

} // namespace
