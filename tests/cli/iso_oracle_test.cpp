// The ISO 9660 walker against an independent reader of the same disc:
// Debian's libcdio-utils on the `.cue` that `sample --iso --cue` writes.
//   cd-info --iso9660 (the .cue through libcdio's bin/cue driver): every
//     file and directory with its first block and recorded size;
//   cd-read -m m2f1 (the same driver): the user data of every block, a plain
//     2048-byte image on which
//   iso-info -l: the XA Form 2 attribute and a Form 2 file's size in 2324-byte
//     sectors, and
//   iso-read: each Form 1 file's contents, which must be the user data of the
//     sectors the walker maps to that file, at the offsets it gives.
// (iso-info and iso-read of libcdio 2.1 open only 2048-byte images, not
// raw ones or cue sheets, hence cd-read in between.)
//
// Without the tools the test skips, unless DRAVONIS_REQUIRE_ORACLES is set
// (tools/test.sh sets it: there tools/deps.sh has installed them).
#include "cli_runner.h"
#include "image_builder.h"
#include "fs/iso9660.h"
#include "words/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

enum { SECTORS = 240 };

std::string Lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Listed {
    bool directory = false;
    uint32_t block = 0;
    uint64_t size = 0;
    bool form2 = false;  // iso-info only: the XA Form 2 attribute
};

// "/DIR/:" headers, then one line per record, whose first word is its mode
// ("d", "-"; iso-info's "---2-xrxrxr" marks Form 2 in its fourth place),
// then "[LSN n]" and the size, and last, after the time, the name:
//   cd-info:  "  - [LSN     24]      3000 Dec 22 2026 04:00:00  readme.txt"
//   iso-info: "  ---2-xrxrxr 0 0 [fn 01] [LSN     78]     69720 (    61440) Dec ...  stream.xa"
// "." and ".." left out. Paths in lower case (libcdio prints names that
// way), without a trailing "/".
// What follows the "hh:mm:ss" of a listing line and the spaces after it
// (a name may hold spaces); "" when the line has no time.
std::string NameAfterTime(const std::string &line)
{
    const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(line[i])) != 0; };
    for (size_t i = 0; i + 8 < line.size(); ++i)
        if (digit(i) && digit(i + 1) && line[i + 2] == ':' && digit(i + 3) && digit(i + 4) && line[i + 5] == ':' &&
            digit(i + 6) && digit(i + 7) && line[i + 8] == ' ') {
            const size_t name = line.find_first_not_of(' ', i + 8);
            return name == std::string::npos ? "" : line.substr(name);
        }
    return "";
}

std::map<std::string, Listed> ParseListing(const std::string &text)
{
    std::map<std::string, Listed> listed;
    std::string dir;
    for (const std::string &line : Lines(text)) {
        if (line.size() > 1 && line[0] == '/' && line.back() == ':') {
            dir = Lower(line.substr(0, line.size() - 1));
            if (dir.back() != '/')
                dir += '/';
            continue;
        }
        const size_t lsn = line.find("[LSN ");
        if (line.rfind("  ", 0) != 0 || lsn == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string mode;
        words >> mode;
        std::istringstream rest(line.substr(lsn + 5));
        Listed l;
        char bracket = 0;
        rest >> l.block >> bracket >> l.size;
        const std::string name = NameAfterTime(line);
        if (!rest || bracket != ']' || name == "." || name == "..")
            continue;
        l.directory = mode[0] == 'd';
        l.form2 = mode.size() > 3 && mode[3] == '2';
        listed[dir + Lower(name)] = l;
    }
    return listed;
}

bool HaveTool(const char *name)
{
    return RunProgram({"sh", "-c", std::string("command -v ") + name}).status == 0;
}

// A tool's run, which must succeed.
CliRun RunTool(const std::vector<std::string> &words)
{
    CliRun run = RunProgram(words);
    EXPECT_EQ(run.status, 0) << words[0] << ": " << run.err;
    return run;
}

class IsoOracle : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"cd-info", "cd-read", "iso-info", "iso-read"}) {
            if (HaveTool(tool))
                continue;
            if (std::getenv("DRAVONIS_REQUIRE_ORACLES"))
                FAIL() << tool << " is missing: tools/deps.sh installs libcdio-utils";
            GTEST_SKIP() << tool << " is missing (libcdio-utils; tools/deps.sh installs it)";
        }
        const CliRun sample = RunCli({"sample", bin, "--iso", "--cue", "--seed", "5", "--sectors",
                                      std::to_string(SECTORS)});
        ASSERT_EQ(sample.status, 0) << sample.err;
        image = ReadFileBytes(bin);
        ASSERT_EQ(image.size(), size_t(SECTORS) * CD_SECTOR_SIZE);
        map = ReadIsoMap(
            [this](uint32_t block, uint8_t *data) {
                return IsoBlockFromRawSector(image.data() + size_t(block) * CD_SECTOR_SIZE, data);
            },
            SECTORS);
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    }

    // The file's contents as the walker places them: the user data of each
    // sector it maps to the file, at its offset, cut to the recorded size.
    std::vector<uint8_t> WalkerContents(const std::string &path, uint64_t size)
    {
        std::vector<uint8_t> contents(size, 0xEE);
        for (uint32_t b = 0; b < SECTORS; ++b) {
            const IsoLocation at = map.Locate(150 + b);
            if (at.area != IsoArea::FILE || at.path != path)
                continue;
            uint8_t data[ISO_BLOCK_SIZE];
            EXPECT_TRUE(IsoBlockFromRawSector(image.data() + size_t(b) * CD_SECTOR_SIZE, data));
            for (uint64_t i = 0; i < ISO_BLOCK_SIZE && at.fileOffset + i < size; ++i)
                contents[at.fileOffset + i] = data[i];
        }
        return contents;
    }

    TempDir dir;
    const std::string bin = dir.File("disc.bin");
    const std::string cue = dir.File("disc.cue");
    std::vector<uint8_t> image;
    IsoMap map;
};

TEST_F(IsoOracle, SameFilesExtentsAndContentsAsLibcdio)
{
    const std::map<std::string, Listed> cdInfo = ParseListing(
        RunTool({"cd-info", "--no-header", "--no-device-info", "--no-cddb", "--iso9660", "-c", cue}).out);

    const std::string plain = dir.File("user.iso");
    RunTool({"cd-read", "--no-header", "-c", cue, "-m", "m2f1", "-s", "0", "-n", std::to_string(SECTORS), "-o", plain});
    const std::map<std::string, Listed> isoInfo = ParseListing(RunTool({"iso-info", "--no-header", "-l", plain}).out);

    const std::vector<IsoEntry> &entries = map.Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(cdInfo.size(), entries.size() - 1);  // the listings leave out the root
    EXPECT_EQ(isoInfo.size(), entries.size() - 1);
    int form1Files = 0, form2Files = 0;
    for (uint32_t i = 1; i < entries.size(); ++i) {
        const IsoEntry &e = entries[i];
        const std::string path = map.PathOf(i);
        SCOPED_TRACE(path);
        ASSERT_TRUE(cdInfo.count(Lower(path)) && isoInfo.count(Lower(path)));
        const Listed &c = cdInfo.at(Lower(path)), &l = isoInfo.at(Lower(path));
        EXPECT_EQ(c.directory, e.directory);
        EXPECT_EQ(l.directory, e.directory);
        EXPECT_EQ(c.block, e.extents[0].block);
        EXPECT_EQ(l.block, e.extents[0].block);
        EXPECT_EQ(c.size, e.size);
        EXPECT_EQ(l.form2, e.form == IsoForm::FORM2);
        if (e.directory) {
            EXPECT_EQ(map.Locate(150 + e.extents[0].block).area, IsoArea::DIRECTORY);
            EXPECT_EQ(map.Locate(150 + e.extents[0].block).path, path);
        } else if (e.form == IsoForm::FORM2) {
            // libcdio counts a Form 2 file in 2324-byte sectors: its size
            // ends where the walker's last sector ends.
            const uint32_t sectors = static_cast<uint32_t>((e.size + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE);
            const IsoLocation last = map.Locate(150 + e.extents[0].block + sectors - 1);
            EXPECT_EQ(last.path, path);
            EXPECT_EQ(last.fileOffset + ISO_FORM2_DATA_SIZE, l.size);
            EXPECT_NE(map.Locate(150 + e.extents[0].block + sectors).path, path);
            ++form2Files;
        } else {
            EXPECT_EQ(l.size, e.size);
            const std::string out = dir.File("extracted");
            std::remove(out.c_str());
            RunTool({"iso-read", "--no-header", "-i", plain, "-e", Lower(path), "-o", out});
            EXPECT_EQ(ReadFileBytes(out), WalkerContents(path, e.size));
            ++form1Files;
        }
    }
    EXPECT_EQ(form1Files, 3);
    EXPECT_EQ(form2Files, 1);
}


std::vector<uint8_t> NewBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

void WriteNewFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// After `replace`, libcdio reads the new file back, at its new size, and
// the other files as they were; a scan lists nothing it did not list
// before.
TEST_F(IsoOracle, AReplacedFileReadsBackWithLibcdio)
{
    const std::vector<std::string> before = Lines(RunCli({"scan", bin}).out);
    const std::vector<uint8_t> level2 = NewBytes(10000, 1), readme = NewBytes(4096, 2);
    const std::string input = dir.File("new.bin");
    WriteNewFile(input, level2);
    const CliRun replaced = RunCli({"replace", bin, "/DATA/LEVEL2.BIN", input});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    WriteNewFile(input, readme);  // the room of its two sectors, to the byte
    ASSERT_EQ(RunCli({"replace", bin, "readme.txt", input}).status, 0);

    const std::string plain = dir.File("user.iso");
    RunTool({"cd-read", "--no-header", "-c", cue, "-m", "m2f1", "-s", "0", "-n", std::to_string(SECTORS), "-o", plain});
    const std::map<std::string, Listed> listed = ParseListing(RunTool({"iso-info", "--no-header", "-l", plain}).out);
    ASSERT_EQ(listed.count("/data/level2.bin"), 1u);
    EXPECT_EQ(listed.at("/data/level2.bin").size, level2.size());
    EXPECT_EQ(listed.at("/readme.txt").size, readme.size());
    EXPECT_EQ(listed.at("/data/level1.bin").size, 81420u);
    const std::pair<const char *, const std::vector<uint8_t> *> files[] = {{"/data/level2.bin", &level2},
                                                                          {"/readme.txt", &readme}};
    for (const auto &[path, bytes] : files) {
        const std::string out = dir.File("extracted");
        std::remove(out.c_str());
        RunTool({"iso-read", "--no-header", "-i", plain, "-e", path, "-o", out});
        EXPECT_EQ(ReadFileBytes(out), *bytes) << path;
    }
    for (const std::string &line : Lines(RunCli({"scan", bin}).out))
        EXPECT_NE(std::find(before.begin(), before.end(), line), before.end()) << line;
}


// The Joliet tree and the Rock Ridge areas against xorriso, an independent
// maker: a tree written by `xorriso -as mkisofs -J -R` (hidden.bin hidden
// from the ISO 9660 tree, so only the Joliet tree names it), its 2048-byte
// blocks laid into raw Mode 1 sectors. iso-info lists the Joliet tree, and
// the bytes xorriso wrote say where its path tables and its Rock Ridge
// entries are: a symbolic link's 200-byte target and the ER entry's text
// do not fit in a directory record, so they lie in continuation areas.
class JolietOracle : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"xorriso", "iso-info"}) {
            if (HaveTool(tool))
                continue;
            if (std::getenv("DRAVONIS_REQUIRE_ORACLES"))
                FAIL() << tool << " is missing: tools/deps.sh installs xorriso and libcdio-utils";
            GTEST_SKIP() << tool << " is missing (xorriso, libcdio-utils; tools/deps.sh installs them)";
        }
        const std::filesystem::path src = dir.File("src");
        std::filesystem::create_directories(src / "Sub Dir" / "\xC3\x9Cn\xC3\xAF" "code");
        WriteBytes(src / "readme.txt", 6000);
        WriteBytes(src / "hidden.bin", 5000);
        WriteBytes(src / "Sub Dir" / "a very long file name that goes past eight.data", 10000);
        WriteBytes(src / "Sub Dir" / "\xC3\x9Cn\xC3\xAF" "code" / "f.txt", 2);
        std::filesystem::create_symlink(target, src / "Sub Dir" / "\xC3\x9Cn\xC3\xAF" "code" / "link");
        const CliRun made = RunProgram({"xorriso", "-as", "mkisofs", "-J", "-R", "-hide", "hidden.bin", "-o", iso,
                                        src.string()});
        ASSERT_EQ(made.status, 0) << made.err;
        const std::vector<uint8_t> plain = ReadFileBytes(iso);
        ASSERT_EQ(plain.size() % ISO_BLOCK_SIZE, 0u);
        blocks = static_cast<uint32_t>(plain.size() / ISO_BLOCK_SIZE);
        raw = RawImageOfIso(plain, SECTOR_MODE1);
        map = ReadIsoMap(
            [this](uint32_t block, uint8_t *data) { return IsoBlockFromRawSector(raw.sectors.at(block).data(), data); },
            blocks);
        ASSERT_TRUE(map.Found()) << IsoProblemText(map.Why(), map.ProblemBlock());
    }

    void WriteBytes(const std::filesystem::path &path, size_t size)
    {
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 131 + size));
    }

    // The blocks whose user data holds text.
    std::vector<uint32_t> BlocksHolding(const std::string &text) const
    {
        std::vector<uint32_t> found;
        for (uint32_t b = 0; b < blocks; ++b) {
            const uint8_t *data = raw.sectors[b].data() + 16;
            if (std::search(data, data + ISO_BLOCK_SIZE, text.begin(), text.end()) != data + ISO_BLOCK_SIZE)
                found.push_back(b);
        }
        return found;
    }

    std::vector<uint32_t> BlocksOf(IsoArea area) const
    {
        std::vector<uint32_t> found;
        for (uint32_t b = 0; b < blocks; ++b)
            if (map.Locate(FIRST_ADDRESS + b).area == area)
                found.push_back(b);
        return found;
    }

    TempDir dir;
    const std::string iso = dir.File("disc.iso");
    const std::string target = std::string(200, 't');
    uint32_t blocks = 0;
    TestImage raw;
    IsoMap map;
};

std::string Ucs2(const std::string &ascii)
{
    std::string out;
    for (char c : ascii)
        out += std::string(1, '\0') + c;
    return out;
}

TEST_F(JolietOracle, SameJolietTreeAsLibcdioAndEveryAreaWhereXorrisoWroteIt)
{
    const std::map<std::string, Listed> listed =
        ParseListing(RunTool({"iso-info", "--no-header", "--no-rock-ridge", "-l", iso}).out);
    const std::vector<IsoEntry> &entries = map.JolietEntries();
    ASSERT_EQ(entries.size(), listed.size() + 1);  // the listing leaves out the root
    ASSERT_EQ(listed.count("/hidden.bin"), 1u);
    for (uint32_t i = 1; i < entries.size(); ++i) {
        const IsoEntry &e = entries[i];
        const std::string path = map.JolietPathOf(i);
        SCOPED_TRACE(path);
        ASSERT_EQ(listed.count(Lower(path)), 1u);
        const Listed &l = listed.at(Lower(path));
        EXPECT_EQ(l.directory, e.directory);
        EXPECT_EQ(l.block, e.extents[0].block);
        EXPECT_EQ(l.size, e.size);
        const IsoLocation at = map.Locate(FIRST_ADDRESS + l.block);
        if (e.directory) {
            EXPECT_EQ(at.area, IsoArea::JOLIET_DIRECTORY);
            EXPECT_EQ(at.path, path);
        } else if (e.size > 0) {
            // The primary tree's name where it names the file too.
            EXPECT_EQ(at.area, IsoArea::FILE);
            EXPECT_EQ(at.path == path, path == "/hidden.bin") << at.path;
            if (path == "/readme.txt") {
                EXPECT_EQ(at.path, "/README.TXT");
            }
        }
    }
    EXPECT_EQ(map.JolietPathOf(entries.size() - 1).find("/Sub Dir/\xC3\x9Cn\xC3\xAF" "code/"), 0u);

    // A directory's name lies in its parent's directory and in the path
    // tables of its tree, nowhere else.
    for (uint32_t b : BlocksHolding(Ucs2("Sub Dir"))) {
        const IsoArea area = map.Locate(FIRST_ADDRESS + b).area;
        EXPECT_TRUE(area == IsoArea::JOLIET_PATH_TABLE || area == IsoArea::JOLIET_DIRECTORY) << b;
    }
    for (uint32_t b : BlocksHolding("SUB_DIR")) {
        const IsoArea area = map.Locate(FIRST_ADDRESS + b).area;
        EXPECT_TRUE(area == IsoArea::PATH_TABLE || area == IsoArea::DIRECTORY) << b;
    }
    for (IsoArea table : {IsoArea::JOLIET_PATH_TABLE, IsoArea::PATH_TABLE}) {
        const std::vector<uint32_t> tables = BlocksOf(table);
        EXPECT_EQ(tables.size(), 2u) << IsoAreaName(table);  // type L and type M
        const std::vector<uint32_t> holding = BlocksHolding(table == IsoArea::PATH_TABLE ? "SUB_DIR" : Ucs2("Sub Dir"));
        for (uint32_t b : tables)
            EXPECT_NE(std::find(holding.begin(), holding.end(), b), holding.end()) << b;
    }

    // The Rock Ridge areas are the blocks of the link's target and of the
    // ER entry's text, no more.
    std::vector<uint32_t> rockRidge = BlocksHolding(target);
    const std::vector<uint32_t> er = BlocksHolding("THE ROCK RIDGE INTERCHANGE PROTOCOL");
    ASSERT_FALSE(rockRidge.empty());
    ASSERT_FALSE(er.empty());
    rockRidge.insert(rockRidge.end(), er.begin(), er.end());
    std::sort(rockRidge.begin(), rockRidge.end());
    rockRidge.erase(std::unique(rockRidge.begin(), rockRidge.end()), rockRidge.end());
    EXPECT_EQ(BlocksOf(IsoArea::ROCK_RIDGE), rockRidge);
}

// Damage in each kind of area, named on the command line as the README
// lists the words.
TEST_F(JolietOracle, ScanNamesDamageInTheJolietAndRockRidgeAreas)
{
    const auto firstBlock = [&](IsoArea area, const std::string &path) {
        for (uint32_t b = 22; b < blocks; ++b) {
            const IsoLocation at = map.Locate(FIRST_ADDRESS + b);
            if (at.area == area && at.path == path)
                return b;
        }
        ADD_FAILURE() << IsoAreaName(area) << " " << path;
        return 0u;
    };
    const uint32_t damaged[] = {firstBlock(IsoArea::ROCK_RIDGE, ""), firstBlock(IsoArea::JOLIET_DIRECTORY, "/Sub Dir"),
                                firstBlock(IsoArea::JOLIET_PATH_TABLE, ""), firstBlock(IsoArea::FILE, "/README.TXT"),
                                firstBlock(IsoArea::FILE, "/hidden.bin")};
    for (uint32_t b : damaged)
        raw.sectors[b][2064] ^= 0x10;  // the EDC
    const std::string bin = dir.File("disc.bin");
    raw.WriteTo(bin);

    const CliRun scan = RunCli({"scan", bin});
    EXPECT_EQ(scan.status, 1) << scan.err;
    const std::vector<std::string> lines = Lines(scan.out);
    ASSERT_EQ(lines.size(), std::size(damaged));
    const char *places[] = {"[rock ridge]", "[joliet directory /Sub Dir]", "[joliet path table]", "/README.TXT",
                            "/hidden.bin"};
    std::vector<std::pair<uint32_t, std::string>> expected;
    for (size_t i = 0; i < std::size(damaged); ++i)
        expected.emplace_back(damaged[i], places[i]);
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t a = FIRST_ADDRESS + expected[i].first;
        char msf[16];
        std::snprintf(msf, sizeof msf, "%02u:%02u:%02u", a / 4500, a / 75 % 60, a % 75);
        EXPECT_EQ(lines[i], std::to_string(a) + " " + msf + " edc codes " + expected[i].second);
    }

    // The areas and their files, whatever order xorriso laid the files in
    // (it differs from run to run).
    const CliRun json = RunCli({"scan", "--json", bin});
    std::map<std::string, std::set<std::string>> areas;
    for (const std::string &line : Lines(json.out)) {
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(line, f)) << line;
        if (f.count("area"))
            areas[f["area"]].insert(f["file"]);
    }
    EXPECT_EQ(areas, (std::map<std::string, std::set<std::string>>{{"rock ridge", {"null"}},
                                                                   {"joliet directory", {"/Sub Dir"}},
                                                                   {"joliet path table", {"null"}},
                                                                   {"file", {"/README.TXT", "/hidden.bin"}}}));

    // `files` gives each primary-tree file the Joliet name of the same data,
    // and its damage.
    std::map<std::string, std::map<std::string, std::string>> files;
    for (const std::string &line : Lines(RunCli({"files", "--json", bin}).out)) {
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(line, f)) << line;
        files[f["file"]] = f;
    }
    EXPECT_EQ(files["/README.TXT"]["joliet"], "/readme.txt");
    EXPECT_EQ(files["/README.TXT"]["codes"], "1");
    EXPECT_EQ(files["/SUB_DIR"]["joliet"], "null");  // a Joliet directory is an extent of its own
}

// On a Mode 1 disc of two trees: a file only the Joliet tree names, given
// by its Joliet path, and a file both trees name, whose records in both get
// the new size. libcdio reads both back from the ISO the sectors hold.
TEST_F(JolietOracle, ReplacesAJolietOnlyFileAndEveryRecordOfAFile)
{
    const std::string bin = dir.File("disc.bin"), input = dir.File("new.bin");
    raw.WriteTo(bin);
    const std::vector<uint8_t> hidden = NewBytes(3000, 3), readme = NewBytes(6100, 4);
    WriteNewFile(input, hidden);
    const CliRun run = RunCli({"replace", bin, "/hidden.bin", input});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("/hidden.bin replaced: 3000 bytes (was 5000); 4 sectors rewritten (2 data, 1 zeroed, "
                           "1 directory)"),
              std::string::npos)
        << run.err;
    WriteNewFile(input, readme);
    // Its primary record lies in the root directory at 169, before where a
    // scan starts: the backup holds it, and restore puts it back.
    const std::vector<uint8_t> once = ReadFileBytes(bin);
    const std::string backup = dir.File("disc.dvb");
    ASSERT_EQ(RunCli({"replace", bin, "/README.TXT;1", input, "--backup", backup}).status, 0);
    const CliRun restore = RunCli({"restore", bin, backup});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(bin), once);
    const CliRun both = RunCli({"replace", bin, "/README.TXT;1", input});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_NE(both.err.find("(3 data, 0 zeroed, 2 directory)"), std::string::npos) << both.err;
    EXPECT_NE(both.out.find("169 00:02:19 directory\n"), std::string::npos) << both.out;
    EXPECT_EQ(RunCli({"scan", bin}).status, 0);

    const std::vector<uint8_t> sectors = ReadFileBytes(bin);
    std::vector<uint8_t> plain;
    for (size_t at = 0; at + CD_SECTOR_SIZE <= sectors.size(); at += CD_SECTOR_SIZE)
        plain.insert(plain.end(), sectors.begin() + at + 16, sectors.begin() + at + 16 + ISO_BLOCK_SIZE);
    const std::string replacedIso = dir.File("replaced.iso");
    WriteNewFile(replacedIso, plain);
    const std::map<std::string, Listed> joliet =
        ParseListing(RunTool({"iso-info", "--no-header", "--no-rock-ridge", "-l", replacedIso}).out);
    const std::map<std::string, Listed> primary =
        ParseListing(RunTool({"iso-info", "--no-header", "--no-rock-ridge", "--no-joliet", "-l", replacedIso}).out);
    EXPECT_EQ(joliet.at("/hidden.bin").size, hidden.size());
    EXPECT_EQ(joliet.at("/readme.txt").size, readme.size());
    ASSERT_EQ(primary.count("/readme.txt"), 1u);  // libcdio lists the primary names without ";1"
    EXPECT_EQ(primary.at("/readme.txt").size, readme.size());
    EXPECT_EQ(primary.count("/hidden.bin"), 0u);
    const std::string out = dir.File("extracted");
    RunTool({"iso-read", "--no-header", "-i", replacedIso, "-e", "/readme.txt", "-o", out});
    EXPECT_EQ(ReadFileBytes(out), readme);
    // iso-read (and xorriso) read no name the Joliet tree alone gives: the
    // bytes at the extent iso-info lists.
    const Listed &h = joliet.at("/hidden.bin");
    ASSERT_LE((h.block + 3) * size_t(ISO_BLOCK_SIZE), plain.size());
    EXPECT_TRUE(std::equal(hidden.begin(), hidden.end(), plain.begin() + h.block * ISO_BLOCK_SIZE));
    EXPECT_TRUE(std::all_of(plain.begin() + h.block * ISO_BLOCK_SIZE + hidden.size(),
                            plain.begin() + (h.block + 3) * ISO_BLOCK_SIZE, [](uint8_t b) { return b == 0; }));
}

} // namespace
