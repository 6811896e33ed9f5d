// Records of the file system that name files in more than one way or not
// at all: versions of one name, names that match two records alike, a
// directory that cannot be read, a root record of 68 bytes, hard links in
// a Joliet tree, a record of no bytes at a file's address, and a Form 2
// record over audio. Each on a disc built for it: by hand, from the
// sample, or by xorriso.
#include "cli_runner.h"
#include "hand_made_disc.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string Text(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The names below root, folders with a trailing '/'.
std::set<std::string> NamesIn(const fs::path &root)
{
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        names.insert(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
    return names;
}

// The user data of the hand-made disc's file sector (block 30 on).
std::string FileSectorText(const std::string &image, uint32_t block, size_t size)
{
    const Sector s = ReadSectorAt(image, FIRST_ADDRESS + block);
    return std::string(s.begin() + 24, s.begin() + 24 + static_cast<std::ptrdiff_t>(size));
}

// README.TXT;1 at block 30, README.TXT;2 at block 31, each holding its id.
struct TwoVersions {
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), input = dir.File("new.txt");
    TwoVersions() { HandMadeDisc::Make({{"README.TXT;1"}, {"README.TXT;2"}, {"OTHER.TXT;1"}}).WriteTo(bin); }
};

TEST(CliFileVersions, APathWithAVersionNamesItWithoutOneTheHighest)
{
    TwoVersions disc;
    // files names each version by its own path.
    const CliRun files = RunCli({"files", disc.bin});
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_NE(files.out.find("/README.TXT;1 "), std::string::npos) << files.out;
    EXPECT_NE(files.out.find("/README.TXT;2 "), std::string::npos) << files.out;
    EXPECT_NE(files.out.find("/OTHER.TXT "), std::string::npos) << files.out;

    // extract of a path: that version, or the highest, under the bare name.
    const struct {
        const char *asked;
        const char *holds;
    } cases[] = {
        {"/README.TXT;2", "README.TXT;2"}, {"/README.TXT;1", "README.TXT;1"},
        {"/readme.txt", "README.TXT;2"},   {"README.TXT", "README.TXT;2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        const std::string out = disc.dir.File(std::string("out") + std::to_string(&c - cases));
        const CliRun run = RunCli({"extract", disc.bin, out, c.asked});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(NamesIn(out), (std::set<std::string>{"README.TXT"}));
        EXPECT_EQ(Text(ReadFileBytes(out + "/README.TXT")), c.holds);
    }
    // Both versions asked for: one target, the second refused by name.
    const CliRun both = RunCli({"extract", disc.bin, disc.dir.File("both"), "/README.TXT;1", "/README.TXT;2"});
    EXPECT_EQ(both.status, 1) << both.err;
    EXPECT_NE(both.err.find("/README.TXT;2: skipped"), std::string::npos) << both.err;
    EXPECT_EQ(Text(ReadFileBytes(disc.dir.File("both") + "/README.TXT")), "README.TXT;1");

    // The whole tree: each name once, the highest version, nothing refused.
    const CliRun all = RunCli({"extract", disc.bin, disc.dir.File("all")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(NamesIn(disc.dir.File("all")), (std::set<std::string>{"OTHER.TXT", "README.TXT"}));
    EXPECT_EQ(Text(ReadFileBytes(disc.dir.File("all") + "/README.TXT")), "README.TXT;2");
}

bool HaveTool(const char *name)
{
    return RunProgram({"sh", "-c", std::string("command -v ") + name}).status == 0;
}

// libcdio's iso-read of the disc's ISO image, an independent reader, gives
// each version what extract gives for it.
TEST(CliFileVersions, EachVersionAsLibcdioReadsIt)
{
    if (!HaveTool("iso-read")) {
        if (std::getenv("DRAVONIS_REQUIRE_ORACLES"))
            FAIL() << "iso-read is missing: tools/deps.sh installs libcdio-utils";
        GTEST_SKIP() << "iso-read is missing (libcdio-utils; tools/deps.sh installs it)";
    }
    TwoVersions disc;
    const std::string iso = disc.dir.File("disc.iso");
    ASSERT_EQ(RunCli({"iso", disc.bin, iso}).status, 0);
    for (const char *version : {"/README.TXT;1", "/README.TXT;2"}) {
        SCOPED_TRACE(version);
        const std::string theirs = disc.dir.File("theirs"), ours = disc.dir.File("ours");
        const CliRun read = RunProgram({"iso-read", "-i", iso, "-e", version, "-o", theirs});
        ASSERT_EQ(read.status, 0) << read.err;
        ASSERT_EQ(RunCli({"extract", disc.bin, ours, version}).status, 0);
        EXPECT_EQ(ReadFileBytes(ours + "/README.TXT"), ReadFileBytes(theirs));
        fs::remove_all(ours);
    }
}

TEST(CliFileVersions, ReplaceRewritesTheVersionNamed)
{
    for (const char *asked : {"/README.TXT;2", "/README.TXT"}) {
        SCOPED_TRACE(asked);
        TwoVersions disc;
        WriteText(disc.input, "new bytes");
        const CliRun run = RunCli({"replace", disc.bin, asked, disc.input});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("/README.TXT;2 replaced: 9 bytes (was 12)"), std::string::npos) << run.err;
        EXPECT_EQ(FileSectorText(disc.bin, 30, 12), "README.TXT;1");
        EXPECT_EQ(FileSectorText(disc.bin, 31, 9), "new bytes");
    }
    TwoVersions disc;
    WriteText(disc.input, "new bytes");
    ASSERT_EQ(RunCli({"replace", disc.bin, "/readme.txt;1", disc.input}).status, 0);
    EXPECT_EQ(FileSectorText(disc.bin, 30, 9), "new bytes");
    EXPECT_EQ(FileSectorText(disc.bin, 31, 12), "README.TXT;2");
}

// One name and version recorded twice: no path can tell them apart.
TEST(CliFileVersions, ANameOfTwoRecordsAlikeIsRefusedAsAmbiguous)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), input = dir.File("new.txt");
    HandMadeDisc::Make({{"TWICE.TXT;1"}, {"TWICE.TXT;1"}, {"ONCE.TXT;1"}}).WriteTo(bin);
    const std::vector<uint8_t> before = ReadFileBytes(bin);
    WriteText(input, "x");
    for (const char *asked : {"/TWICE.TXT", "/twice.txt;1"}) {
        SCOPED_TRACE(asked);
        const CliRun replace = RunCli({"replace", bin, asked, input});
        EXPECT_EQ(replace.status, 2);
        EXPECT_NE(replace.err.find(std::string(asked) + " names more than one record of the disc's file system alike"),
                  std::string::npos)
            << replace.err;
        const CliRun extract = RunCli({"extract", bin, dir.File("out"), asked});
        EXPECT_EQ(extract.status, 2);
        EXPECT_NE(extract.err.find("names more than one record"), std::string::npos) << extract.err;
        EXPECT_FALSE(fs::exists(dir.File("out")));
    }
    EXPECT_EQ(ReadFileBytes(bin), before);
    EXPECT_EQ(RunCli({"replace", bin, "/ONCE.TXT", input}).status, 0);
}

// ---- A directory that cannot be read ---------------------------------------

// The sample disc (/ at 172, /DATA at 173 holding LEVEL1.BIN and
// LEVEL2.BIN) with /DATA's sector zeroed: a dropout no parity restores.
struct UnreadableData {
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out");
    UnreadableData()
    {
        EXPECT_EQ(RunCli({"sample", bin, "--iso"}).status, 0);
        WriteSectorAt(bin, 173, Sector{});
    }
};

TEST(CliUnreadableDirectory, FilesListsTheRestAndNamesIt)
{
    UnreadableData disc;
    const CliRun files = RunCli({"files", disc.bin});
    EXPECT_EQ(files.status, 1) << files.err;
    for (const char *path : {"/ ", "/DATA ", "/README.TXT ", "/STREAM.XA "})
        EXPECT_NE(files.out.find(path), std::string::npos) << path << files.out;
    EXPECT_EQ(files.out.find("LEVEL1"), std::string::npos) << files.out;
    EXPECT_NE(files.err.find("[unreadable directory /DATA]: sector 173 cannot be read as data; nothing below it is "
                             "listed"),
              std::string::npos)
        << files.err;
    EXPECT_EQ(files.err.find("no file system found"), std::string::npos) << files.err;

    // The scan still places the other files' sectors.
    const CliRun scan = RunCli({"scan", disc.bin});
    EXPECT_NE(scan.out.find("/README.TXT"), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find("173 00:02:23"), std::string::npos) << scan.out;
    EXPECT_EQ(scan.err.find("no file system found"), std::string::npos) << scan.err;
}

TEST(CliUnreadableDirectory, ExtractWritesEverythingElse)
{
    UnreadableData disc;
    const CliRun run = RunCli({"extract", disc.bin, disc.out});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(NamesIn(disc.out), (std::set<std::string>{"DATA/", "README.TXT", "STREAM.XA"}));
    EXPECT_NE(run.err.find("[unreadable directory /DATA]: sector 173 cannot be read as data; nothing below it is "
                           "written"),
              std::string::npos)
        << run.err;
    // A path below it is named as below it, not as missing.
    const CliRun below = RunCli({"extract", disc.bin, disc.dir.File("below"), "/DATA/LEVEL1.BIN"});
    EXPECT_EQ(below.status, 1) << below.err;
    EXPECT_NE(below.err.find("[unreadable directory /DATA]"), std::string::npos) << below.err;
    EXPECT_EQ(below.err.find("no such file"), std::string::npos) << below.err;
}

// When the walk stops for the whole tree, "no file system found" says why.
TEST(CliUnreadableDirectory, NoFileSystemFoundSaysWhy)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin");
    ASSERT_EQ(RunCli({"sample", bin, "--iso"}).status, 0);
    WriteSectorAt(bin, 172, Sector{});  // the root
    const CliRun files = RunCli({"files", bin});
    EXPECT_EQ(files.status, 2);
    EXPECT_NE(files.err.find("no file system found: sector 172 cannot be read as data"), std::string::npos)
        << files.err;
    const CliRun extract = RunCli({"extract", bin, dir.File("out")});
    EXPECT_EQ(extract.status, 2);
    EXPECT_NE(extract.err.find("no file system found: sector 172 cannot be read as data"), std::string::npos)
        << extract.err;
    WriteText(dir.File("new"), "x");
    const CliRun replace = RunCli({"replace", bin, "/README.TXT", dir.File("new")});
    EXPECT_EQ(replace.status, 2);
    EXPECT_NE(replace.err.find("no file system found: sector 172 cannot be read as data."), std::string::npos)
        << replace.err;
}

// The primary descriptor's root record as NetBSD's makefs writes it: the
// root's "." copied whole, 68 bytes, its system use field running into the
// volume set identifier. Read like the 34-byte one.
TEST(CliUnreadableDirectory, ARootRecordOf68BytesIsRead)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin");
    ASSERT_EQ(RunCli({"sample", bin, "--iso"}).status, 0);
    const CliRun before = RunCli({"files", bin});
    Sector pvd = ReadSectorAt(bin, 166);
    pvd[24 + 156] = 68;
    std::memcpy(pvd.data() + 24 + 190, "SP\x07\x01\xBE\xEF\x00RR\x05\x01\x81", 12);
    BuildSector(pvd.data(), SECTOR_MODE2_FORM1, 166);
    WriteSectorAt(bin, 166, pvd);
    const CliRun after = RunCli({"files", bin});
    EXPECT_EQ(after.status, before.status) << after.err;
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(after.err, before.err);
    // libcdio's iso-info takes the same volume as sound.
    if (HaveTool("iso-info")) {
        const std::string iso = dir.File("disc.iso");
        RunCli({"iso", bin, iso});
        const CliRun listed = RunProgram({"iso-info", "-l", iso});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_NE(listed.out.find("level1.bin"), std::string::npos) << listed.out;
    }
}

// ---- Sharing and kinds in replace ----------------------------------------------

// A record of no bytes at a file's address (a Rock Ridge symbolic link
// records size 0 and any block) holds no sector: the file is no hard link.
TEST(CliReplaceRecords, ARecordOfNoBytesSharesNoSectors)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), input = dir.File("new.txt");
    TestImage image = HandMadeDisc::Make({{"LARGE.TXT;1"}, {"LINK.;1"}});
    uint8_t *link = HandMadeRecord(image, "LINK.;1");
    ASSERT_NE(link, nullptr);
    for (int i = 0; i < 4; ++i) {
        link[2 + i] = link[9 - i] = static_cast<uint8_t>(HandMadeDisc::FIRST_FILE_BLOCK >> (8 * i));
        link[10 + i] = link[17 - i] = 0;
    }
    BuildSector(image.At(FIRST_ADDRESS + HandMadeDisc::ROOT_BLOCK).data(), SECTOR_MODE2_FORM1,
                FIRST_ADDRESS + HandMadeDisc::ROOT_BLOCK);
    image.WriteTo(bin);
    WriteText(input, "larger");
    const CliRun run = RunCli({"replace", bin, "/LARGE.TXT", input});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileSectorText(bin, 30, 6), "larger");
    // A record that does hold bytes there is still a hard link.
    HandMadeRecord(image, "LINK.;1")[10] = 5;
    HandMadeRecord(image, "LINK.;1")[17] = 5;
    BuildSector(image.At(FIRST_ADDRESS + HandMadeDisc::ROOT_BLOCK).data(), SECTOR_MODE2_FORM1,
                FIRST_ADDRESS + HandMadeDisc::ROOT_BLOCK);
    image.WriteTo(bin);
    const CliRun linked = RunCli({"replace", bin, "/LARGE.TXT", input});
    EXPECT_EQ(linked.status, 2);
    EXPECT_NE(linked.err.find("shares its sectors with /LINK"), std::string::npos) << linked.err;
}

// A Form 2 record whose extent is audio: the replace checks every sector it
// would write as the kind it writes, and writes nothing.
TEST(CliReplaceRecords, AForm2RecordOverAudioIsRefused)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), input = dir.File("new.xa");
    std::vector<Sector> audio(3), stream;
    for (size_t i = 0; i < audio.size(); ++i)
        for (size_t b = 0; b < audio[i].size(); ++b)
            audio[i][b] = static_cast<uint8_t>(b * 7 + i * 31 + 1);
    for (uint32_t i = 0; i < 3; ++i)
        stream.push_back(MakeSector(SECTOR_MODE2_FORM2, FIRST_ADDRESS + 33 + i));
    const uint16_t form2 = SAMPLE_XA_PERMISSIONS | SAMPLE_XA_FORM2;
    HandMadeDisc::Make({{"MUSIC.XA;1", form2, 3 * 2048, audio}, {"GOOD.XA;1", form2, 3 * 2048, stream}}).WriteTo(bin);
    const std::vector<uint8_t> before = ReadFileBytes(bin);
    std::vector<uint8_t> bytes(3 * 2336, 0);
    for (size_t i = 0; i < 3; ++i)
        bytes[i * 2336 + 2] = bytes[i * 2336 + 6] = 0x20;  // Form 2 subheaders
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    const CliRun run = RunCli({"replace", bin, "/MUSIC.XA", input});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("sector 180 of /MUSIC.XA is not a sector of the track's kind"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(bin), before);
    // The same bytes over a Form 2 file's own sectors.
    const CliRun good = RunCli({"replace", bin, "/GOOD.XA", input});
    EXPECT_EQ(good.status, 0) << good.err;
}

// ---- Hard links in a Joliet tree ----------------------------------------------

bool HaveXorriso()
{
    return RunProgram({"sh", "-c", "command -v xorriso"}).status == 0;
}

// xorriso records hard links as records of one extent in each tree; the
// extract writes the Joliet tree, each of its names once, and no primary
// name beside them.
TEST(CliJolietHardLinks, OneTreeIsWrittenEachFileOncePerRecord)
{
    if (!HaveXorriso()) {
        if (std::getenv("DRAVONIS_REQUIRE_ORACLES"))
            FAIL() << "xorriso is missing: tools/deps.sh installs it";
        GTEST_SKIP() << "xorriso is missing (tools/deps.sh installs it)";
    }
    TempDir dir;
    const fs::path src = dir.File("src");
    fs::create_directories(src / "sub");
    WriteText((src / "a long joliet name.text").string(), "shared bytes\n");
    fs::create_hard_link(src / "a long joliet name.text", src / "hardlink");
    fs::create_hard_link(src / "a long joliet name.text", src / "sub" / "again");
    WriteText((src / "alone.txt").string(), "alone\n");
    const std::string iso = dir.File("disc.iso"), bin = dir.File("disc.bin"), out = dir.File("out");
    const CliRun made = RunProgram({"xorriso", "-as", "mkisofs", "-J", "-R", "--hardlinks", "-o", iso, src.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    RawImageOfIso(ReadFileBytes(iso), SECTOR_MODE2_FORM1).WriteTo(bin);

    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(NamesIn(out), (std::set<std::string>{"a long joliet name.text", "alone.txt", "hardlink", "sub/",
                                                   "sub/again"}));
    for (const char *name : {"a long joliet name.text", "hardlink", "sub/again"})
        EXPECT_EQ(Text(ReadFileBytes(out + "/" + name)), "shared bytes\n") << name;
}

} // namespace
