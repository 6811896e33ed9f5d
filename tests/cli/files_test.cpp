// `files`: every file and directory of the disc's file system with the
// health of its sectors, from one scan; the image is only read.
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char SampleFiles[] = "/                     172       2048 directory codes 1\n"
                           "/DATA                 173       2048 directory clean\n"
                           "/README.TXT           174       3000 form1     codes 1\n"
                           "/STREAM.XA            228      61440 form2     correctable 1\n"
                           "/DATA/LEVEL1.BIN      176      81420 form1     codes 1\n"
                           "/DATA/LEVEL2.BIN      216      24576 form1     codes 1\n";

struct SampleDisc {
    TempDir dir;
    const std::string path = dir.File("disc.bin");
    SampleDisc() { EXPECT_EQ(RunCli({"sample", path, "--iso"}).status, 0); }
};

// The sample disc's tree and damage (a directory, each Form 1 file and the
// Form 2 stream), as text and as JSON; clean once repaired, and the image
// never written.
TEST(CliFiles, ListsEveryFileWithTheHealthOfItsSectors)
{
    SampleDisc disc;
    const std::vector<uint8_t> before = ReadFileBytes(disc.path);
    const CliRun files = RunCli({"files", disc.path});
    EXPECT_EQ(files.status, 1) << files.err;
    EXPECT_EQ(files.out, SampleFiles);
    EXPECT_EQ(ReadFileBytes(disc.path), before);

    const CliRun json = RunCli({"files", disc.path, "--json"});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 6u);
    std::map<std::string, std::string> level1;
    ASSERT_TRUE(ParseJsonObject(lines[4], level1)) << lines[4];
    EXPECT_EQ(level1, (std::map<std::string, std::string>{
                          {"file", "/DATA/LEVEL1.BIN"}, {"joliet", "null"}, {"address", "176"}, {"size", "81420"},
                          {"sectors", "40"}, {"kind", "form1"}, {"codes", "1"}, {"correctable", "0"}, {"data", "0"},
                          {"missing", "0"}}));

    ASSERT_EQ(RunCli({"repair", disc.path}).status, 0);
    const CliRun clean = RunCli({"files", disc.path});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(Lines(clean.out).size(), 6u);
    EXPECT_EQ(clean.out.find("codes"), std::string::npos) << clean.out;
}

// A directory sector whose data its parity restores still gives its
// files; a dumper's fill inside a file is counted as missing.
TEST(CliFiles, ADamagedDirectoryHidesNoFileAndFillsAreMissing)
{
    SampleDisc disc;
    Sector directory = ReadSectorAt(disc.path, 173);  // /DATA
    directory[24 + 96 + 2] ^= 0x21;                    // the extent of the third record, LEVEL1.BIN
    WriteSectorAt(disc.path, 173, directory);
    Sector fill{};
    WriteSectorAt(disc.path, 200, fill);  // in /DATA/LEVEL1.BIN
    const CliRun files = RunCli({"files", disc.path});
    EXPECT_EQ(files.status, 1) << files.err;
    const std::vector<std::string> lines = Lines(files.out);
    ASSERT_EQ(lines.size(), 6u) << files.out;
    EXPECT_EQ(lines[1], "/DATA                 173       2048 directory correctable 1");
    EXPECT_EQ(lines[4], "/DATA/LEVEL1.BIN      176      81420 form1     codes 1, missing 1");
}

TEST(CliFiles, AnImageWithoutAFileSystemIsAnError)
{
    TempDir dir;
    const std::string path = dir.File("plain.bin");
    TestImage::Clean(60).WriteTo(path);
    const CliRun files = RunCli({"files", path});
    EXPECT_EQ(files.status, 2);
    EXPECT_EQ(files.out, "");
    EXPECT_NE(files.err.find("no file system found"), std::string::npos) << files.err;
}

} // namespace
