// `scan` on every core and on many images: the same output for any number
// of threads, rows grouped per image in argument order, a summary per image
// and a total, and a folder's images with --recursive.
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string CueFor(const std::string &bin)
{
    return "FILE \"" + bin + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
}

// 60 clean sectors but for a damaged EDC at each of the addresses.
void WriteImage(const std::string &path, std::initializer_list<uint32_t> damaged, int sectors = 60)
{
    TestImage image = TestImage::Clean(sectors);
    for (uint32_t a : damaged)
        image.At(a)[2073] ^= 1;
    image.WriteTo(path);
}

} // namespace

TEST(CliScanJobs, SameOutputForAnyNumberOfThreads)
{
    TempDir dir;
    // Damage all over several blocks of 48 sectors, and a partial tail.
    TestImage image = TestImage::Clean(3000);
    for (uint32_t a = 172; a < 3150; a += 37)
        image.At(a)[100 + a % 2000] ^= 0x21;
    image.tail.assign(1500, 7);
    const std::string path = dir.File("damaged.bin");
    image.WriteTo(path);

    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"scan", path, "--jobs", "1"};
        if (json)
            args.push_back("--json");
        const CliRun one = RunCli(args);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(Lines(one.out).size(), json ? 82u : 81u);  // and the summary object
        const std::string note = "dravonis-cli: " + path + ": ";
        EXPECT_EQ(one.err, note + "no file system found\n" + note +
                               "2978 sectors examined, 81 listed (codes: 1, correctable: 80, data: 0)\n" +
                               (json ? "" : note + "2978 Mode 2 Form 1\n" + note +
                                                "not examined: 22 sectors before sector 172, a partial sector of "
                                                "1500 bytes at the end\n"));
        for (const char *jobs : {"2", "7", ""}) {
            SCOPED_TRACE(std::string(jobs) + (json ? " json" : ""));
            std::vector<std::string> more = {"scan", path};
            if (*jobs) {
                more.push_back("--jobs");
                more.push_back(jobs);
            }
            if (json)
                more.push_back("--json");
            const CliRun run = RunCli(more);
            EXPECT_EQ(run.status, one.status);
            EXPECT_EQ(run.out, one.out);
            EXPECT_EQ(run.err, one.err);
        }
    }
    // repair finds the same rows on many threads.
    const CliRun before = RunCli({"scan", path});
    const CliRun repair = RunCli({"repair", path, "--jobs", "7"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(Lines(repair.out).size(), Lines(before.out).size());
    EXPECT_EQ(RunCli({"scan", path}).status, 0);
}

TEST(CliScanMany, RowsPerImageInArgumentOrderAndATotal)
{
    TempDir dir;
    const std::string a = dir.File("a.bin"), b = dir.File("b.bin"), c = dir.File("c.bin"), cue = dir.File("b.cue");
    WriteImage(a, {200});
    WriteImage(b, {180, 190});
    WriteImage(c, {});
    WriteText(cue, CueFor("b.bin"));

    const CliRun run = RunCli({"scan", c, cue, a, "--jobs", "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "== " + c + "\n== " + cue + "\n180 00:02:30 edc codes\n190 00:02:40 edc codes\n== " + a +
                           "\n200 00:02:50 edc codes\n");
    // One summary line each (a person reads the kinds from one image's scan).
    EXPECT_EQ(run.err, "dravonis-cli: " + c + ": 38 sectors examined, 0 listed\n"
                       "dravonis-cli: " + cue + ": no file system found\n"
                       "dravonis-cli: " + cue + ": 38 sectors examined, 2 listed (codes: 2, correctable: 0, data: 0)\n"
                       "dravonis-cli: " + a + ": no file system found\n"
                       "dravonis-cli: " + a + ": 38 sectors examined, 1 listed (codes: 1, correctable: 0, data: 0)\n"
                       "dravonis-cli: total: 3 images, 114 sectors examined, 3 listed\n");

    // JSON: each row and each image's summary object names its image; no
    // "==" lines.
    const CliRun json = RunCli({"scan", "--json", a, cue});
    std::string rows;
    for (const std::string &line : Lines(json.out))
        if (line.find("\"summary\"") == std::string::npos)
            rows += line + "\n";
    EXPECT_EQ(Lines(json.out).size(), 5u);
    EXPECT_EQ(rows, "{\"image\":\"" + a + "\",\"address\":200,\"msf\":\"00:02:50\",\"reasons\":[\"edc\"],"
                        "\"diagnosis\":\"codes\",\"corrected_bytes\":0,\"track\":1,\"track_file\":\"" + a + "\"}\n" +
                            "{\"image\":\"" + cue + "\",\"address\":180,\"msf\":\"00:02:30\",\"reasons\":[\"edc\"],"
                            "\"diagnosis\":\"codes\",\"corrected_bytes\":0,\"track\":1,\"track_file\":\"" + b + "\"}\n" +
                            "{\"image\":\"" + cue + "\",\"address\":190,\"msf\":\"00:02:40\",\"reasons\":[\"edc\"],"
                            "\"diagnosis\":\"codes\",\"corrected_bytes\":0,\"track\":1,\"track_file\":\"" + b + "\"}\n");
    for (const std::string &line : Lines(json.out)) {
        std::map<std::string, std::string> fields;
        EXPECT_TRUE(ParseJsonObject(line, fields)) << line;
    }

    // A name JSON must escape.
    const std::string odd = dir.File("say \"hi\"\\.bin");
    WriteImage(odd, {172});
    const CliRun escaped = RunCli({"scan", "--json", odd, c});
    const std::string oddJson = "\"" + dir.path() + "/say \\\"hi\\\"\\\\.bin\"";
    EXPECT_EQ(Lines(escaped.out).at(0), "{\"image\":" + oddJson + ",\"address\":172,"
                                          "\"msf\":\"00:02:22\",\"reasons\":[\"edc\"],\"diagnosis\":\"codes\","
                                          "\"corrected_bytes\":0,\"track\":1,"
                                          "\"track_file\":" + oddJson + "}");

    // Clean images only: 0. The same image twice is scanned twice.
    const CliRun clean = RunCli({"scan", c, c});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "== " + c + "\n== " + c + "\n");
}

TEST(CliScanMany, AnImageWithAnErrorIsReportedAndTheOthersStillScanned)
{
    TempDir dir;
    const std::string good = dir.File("good.bin"), cut = dir.File("cut.bin"), gone = dir.File("gone.bin"),
                      text = dir.File("notes.bin");
    WriteImage(good, {});
    WriteImage(cut, {175});
    WriteText(text, "not an image");
    std::filesystem::resize_file(cut, 30 * CD_SECTOR_SIZE + 100);  // a partial tail

    const CliRun run = RunCli({"scan", gone, good, text, cut});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "== " + gone + "\n== " + good + "\n== " + text + "\n== " + cut + "\n175 00:02:25 edc codes\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + gone + ": Error opening file: no such file.\n"
                       "dravonis-cli: " + good + ": 38 sectors examined, 0 listed\n"
                       "dravonis-cli: " + text + ": This isn't a RAW Mode 2 image format, I can't go on.\n"
                       "dravonis-cli: " + cut + ": no file system found\n"
                       "dravonis-cli: " + cut + ": 8 sectors examined, 1 listed (codes: 1, correctable: 0, data: 0)\n"
                       "dravonis-cli: total: 4 images, 46 sectors examined, 1 listed, 2 images with errors\n");
}

// Links in the folder: a link to an image is an image, and one to a file a
// cue sheet names is that file; a link to a folder is not entered, so a
// link back up ends no walk in a loop.
TEST(CliScanMany, RecursiveFolderTakesFileLinksAndEntersNoFolderLink)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("games/sub"));
    const std::string folder = dir.File("games");
    WriteImage(folder + "/disc.bin", {200});
    WriteText(folder + "/disc.cue", CueFor("disc.bin"));
    std::filesystem::create_symlink(folder + "/disc.bin", folder + "/sub/same.bin");  // named through disc.cue
    WriteImage(dir.File("elsewhere.bin"), {181});
    std::filesystem::create_symlink(dir.File("elsewhere.bin"), folder + "/link.bin");
    std::filesystem::create_directory_symlink(folder, folder + "/sub/up");

    const CliRun run = RunCli({"scan", "--recursive", folder});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "== " + folder + "/disc.cue\n200 00:02:50 edc codes\n== " + folder +
                           "/link.bin\n181 00:02:31 edc codes\n");
}

TEST(CliScanMany, RecursiveFolderTakesCueSheetsAndTheImagesNoneNames)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("games/sub"));
    std::filesystem::create_directories(dir.File("games/empty"));
    const std::string folder = dir.File("games");
    WriteImage(folder + "/disc.bin", {200});          // named by disc.cue: only through it
    WriteText(folder + "/disc.cue", CueFor("disc.bin"));
    WriteImage(folder + "/sub/Lone.BIN", {181});       // named by no cue sheet
    WriteImage(folder + "/sub/track.bin", {});         // named by ../other.cue
    WriteText(folder + "/other.cue", CueFor("sub/track.bin"));
    WriteText(folder + "/readme.txt", "not an image");
    WriteImage(dir.File("outside.bin"), {190});

    const CliRun run = RunCli({"scan", "--recursive", folder, dir.File("outside.bin")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "== " + folder + "/disc.cue\n200 00:02:50 edc codes\n== " + folder + "/other.cue\n== " + folder +
                           "/sub/Lone.BIN\n181 00:02:31 edc codes\n== " + dir.File("outside.bin") + "\n190 00:02:40 edc codes\n");
    EXPECT_EQ(Lines(run.err).back(), "dravonis-cli: total: 4 images, 152 sectors examined, 3 listed");

    // A folder alone is still "images" (the "==" lines), and one without
    // images is an error; without --recursive a folder is no image.
    const CliRun alone = RunCli({"scan", "--recursive", folder + "/sub"});
    EXPECT_EQ(alone.out, "== " + folder + "/sub/Lone.BIN\n181 00:02:31 edc codes\n== " + folder + "/sub/track.bin\n");
    const CliRun empty = RunCli({"scan", "--recursive", folder + "/empty"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(Lines(empty.err)[0], "dravonis-cli: " + folder + "/empty: no .cue or .bin file in this folder");
    const CliRun plain = RunCli({"scan", folder});
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, "dravonis-cli: " + folder +
                             ": Error opening file: it is a folder (scan --recursive scans the .cue and .bin files in "
                             "it).\n");
}
