// Cue sheets: the file of the first MODE2/2352 track, up to that track's end.
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Binary mode keeps the sheet's line ends as given. The temporary stream closes at the end of the
// statement, so the file is complete before a command reads it.
void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A single-file image: a data track of 100 sectors (addresses 150..249),
// then an audio track whose pregap starts at 00:01:25 in the file. Past the
// data track lies a sector that looks like a damaged Form 1 sector: a scan
// of the .bin lists it, a scan of the .cue must not.
class CliSingleFileCue : public testing::Test {
protected:
    void SetUp() override
    {
        // Addresses start at 150, so the 260 sectors are 150 to 409. Index 00:01:25 is 75 + 25 =
        // 100 sectors into the file, which makes 250 the first address past the data track: 200
        // lies inside it, 260 outside.
        TestImage image = TestImage::Clean(260);
        // Flipping one bit is enough to be listed, and the tests below expect it as "ecc-p codes".
        image.At(200)[2100] ^= 1;
        image.At(260)[2100] ^= 1;
        image.WriteTo(bin);
        WriteText(cue, "FILE \"Game (Disc 1).bin\" BINARY\r\n"
                       "  TRACK 01 MODE2/2352\r\n"
                       "    INDEX 01 00:00:00\r\n"
                       "  TRACK 02 AUDIO\r\n"
                       "    INDEX 00 00:01:25\r\n"
                       "    INDEX 01 00:03:25\r\n");
    }
    TempDir dir;
    // Built from dir, so dir has to be declared before both paths.
    const std::string bin = dir.File("Game (Disc 1).bin");
    const std::string cue = dir.File("Game (Disc 1).cue");
};

TEST_F(CliSingleFileCue, ScanStopsAtTheEndOfTheDataTrack)
{
    // The times are the addresses at 75 sectors a second: 200 = 2 * 75 + 50 and 260 = 3 * 75 + 35.
    EXPECT_EQ(RunCli({"scan", bin}).out, "200 00:02:50 ecc-p codes\n260 00:03:35 ecc-p codes\n");
    const CliRun run = RunCli({"scan", cue});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "200 00:02:50 ecc-p codes\n");
    const std::string note = "dravonis-cli: " + cue + ": ";
    // The track's 100 sectors split at 172: 150 to 171 are the 22 not examined, 172 to 249 the 78
    // that are. Each line on standard error carries the path of the sheet, not of the .bin.
    EXPECT_EQ(run.err, note + "no file system found\n" + note +
                           "78 sectors examined, 1 listed (codes: 1, correctable: 0, data: 0)\n" + note +
                           "78 Mode 2 Form 1\n" + note + "not examined: 22 sectors before sector 172\n");
}

TEST_F(CliSingleFileCue, RepairAndRestoreWorkThroughTheCueSheet)
{
    // Taken after SetUp has damaged the image, so the restore at the end must bring the damage
    // back as well.
    const std::vector<uint8_t> original = ReadFileBytes(bin);
    const std::string backup = dir.File("backup.dvb");
    const CliRun run = RunCli({"repair", cue, "--backup", backup});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "200 00:02:50 ecc-p codes regenerated\n");
    // Status 0 here against 1 in the scan test: nothing is listed within the data track any more.
    EXPECT_EQ(RunCli({"scan", cue}).status, 0);
    EXPECT_EQ(RunCli({"scan", bin}).out, "260 00:03:35 ecc-p codes\n");  // the audio part is untouched
    EXPECT_EQ(RunCli({"restore", cue, backup}).status, 0);
    EXPECT_EQ(ReadFileBytes(bin), original);
}

TEST(CliCue, OneFilePerTrackScansTheWholeDataFile)
{
    TempDir dir;
    TestImage data = TestImage::Clean(40);
    // Byte 5 lies in the sync pattern that opens a sector. 189 is the last of the 40 sectors, so
    // finding it shows that the scan reaches the end of the file.
    data.At(189)[5] = 0;
    data.WriteTo(dir.File("track 1.bin"));
    TestImage::Clean(160).WriteTo(dir.File("track 2.bin"));
    // This sheet differs from the fixture's in form: a UTF-8 byte order mark, a REM line, bare
    // newlines and lower-case commands. The R of REM is no hex digit, so the \xBF escape ends
    // where it should; an F there would be read as part of it.
    WriteText(dir.File("disc.cue"), "\xEF\xBB\xBFREM generated\n"
                                    "FILE \"track 1.bin\" BINARY\n"
                                    "  TRACK 01 MODE2/2352\n"
                                    "    INDEX 01 00:00:00\n"
                                    "file \"track 2.bin\" binary\n"
                                    "  track 02 audio\n"
                                    "    index 00 00:00:00\n"
                                    "    index 01 00:02:00\n");
    const CliRun run = RunCli({"scan", dir.File("disc.cue")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "189 00:02:39 sync codes\n");
    const std::string note = "dravonis-cli: " + dir.File("disc.cue") + ": ";
    // 150 to 171 are left out again, and 172 to 189 make 18 sectors. The second track's file adds
    // nothing to the counts.
    EXPECT_EQ(run.err, note + "no file system found\n" + note +
                           "18 sectors examined, 1 listed (codes: 1, correctable: 0, data: 0)\n" + note +
                           "18 Mode 2 Form 1\n" + note + "not examined: 22 sectors before sector 172\n");
}

struct BadCueCase {
    // Becomes the test's name, so it must be unique and made of letters and digits.
    const char *name;
    const char *sheet;       // nullptr: no cue file at all
    const char *errorPath;   // file named in the error: "cue" or a file name
    // The whole message after the path, or nullptr when only its "line " opening is checked.
    const char *text;
};

// The refusal's own text, with the line it is on: $ stands for the
// folder of the cue sheet.
const BadCueCase BadCueCases[] = {
    {"missingDataFile", "FILE \"gone.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", "cue",
     "line 1: FILE \"gone.bin\" is not there (looked for in $)."},
    {"noDataTrack", "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:00:04\n",
     "cue", "This cue sheet has no MODE1/2352, MODE2/2352 or CDI/2352 track."},
    {"badIndexTime", "FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:61:00\n", "cue", nullptr},
    {"nextTrackAtTheSameIndex",
     "FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n TRACK 02 MODE2/2352\n  INDEX 01 00:00:00\n",
     "cue", nullptr},
    {"emptySheet", "", "cue", "This cue sheet has no MODE1/2352, MODE2/2352 or CDI/2352 track."},
    {"twoCommandsOnALine", "FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 00 00:00:00 INDEX 01 00:02:00\n", "cue",
     "line 3: INDEX 00 00:00:00 is followed by \"INDEX 01 00:02:00\": a line holds one command."},
    {"noCueFile", nullptr, "cue", "Error opening file: no such file."},
};

class CliBadCue : public testing::TestWithParam<BadCueCase> {};

TEST_P(CliBadCue, IsAClearError)
{
    TempDir dir;
    // Present for every case, so a sheet that names a.bin is refused for its own mistake and not
    // for a missing file.
    TestImage::Clean(30).WriteTo(dir.File("a.bin"));
    const std::string cue = dir.File("disc.cue");
    // Tests the pointer, not the length: emptySheet still writes a file, of no bytes, while
    // noCueFile writes none.
    if (GetParam().sheet)
        WriteText(cue, GetParam().sheet);
    const std::string named = std::string(GetParam().errorPath) == "cue" ? cue : dir.File(GetParam().errorPath);
    // Both commands must refuse a sheet alike, with status 2 and nothing on standard output.
    for (const char *command : {"scan", "repair"}) {
        SCOPED_TRACE(command);
        const CliRun run = RunCli({command, cue});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        if (!GetParam().text) {  // a refusal that names its line
            // rfind from position 0 can match only at the start, so this checks the prefix. The
            // count after it holds the message to a single line.
            EXPECT_EQ(run.err.rfind("dravonis-cli: " + named + ": line ", 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            continue;
        }
        std::string text = GetParam().text;
        // Filled in at run time because the folder differs from run to run; only the first $ is
        // replaced.
        if (const size_t folder = text.find('$'); folder != std::string::npos)
            text.replace(folder, 1, dir.File(""));
        EXPECT_EQ(run.err, "dravonis-cli: " + named + ": " + text + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Each, CliBadCue, testing::ValuesIn(BadCueCases),
                         [](const testing::TestParamInfo<BadCueCase> &info) { return info.param.name; });

} // namespace
