// `extract` and `iso` against xorriso, an independent maker: a tree it
// mastered (Joliet and Rock Ridge), laid into raw sectors, must come back
// byte for byte, also through damage the parity restores; and trees made
// by hand with hostile names and targets in the way.
//
// Without xorriso the oracle tests skip, unless DRAVONIS_REQUIRE_ORACLES is
// set (tools/test.sh sets it).
#include "cli_runner.h"
#include "hand_made_disc.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A file's contents as a short text for comparing trees: its size and an
// FNV-1a hash of its bytes.
std::string Digest(const std::string &bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes)
        h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return std::to_string(bytes.size()) + " bytes, " + std::to_string(h);
}

// Every file and folder below root: its path from root, and a file's size
// and a hash of its bytes (a folder's as "<dir>", a link's as "<link>").
std::map<std::string, std::string> TreeOf(const fs::path &root)
{
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            tree[rel] = "<link>";
        else if (it->is_directory())
            tree[rel] = "<dir>";
        else {
            const std::vector<uint8_t> bytes = ReadFileBytes(it->path().string());
            tree[rel] = Digest(std::string(bytes.begin(), bytes.end()));
        }
    }
    return tree;
}

void WriteText(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string Pattern(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    uint32_t x = seed;
    for (char &c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

bool HaveXorriso()
{
    return RunProgram({"sh", "-c", "command -v xorriso"}).status == 0;
}

const char LongName[] = "a very long file name that goes well past eight characters.data";
const char JapaneseName[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D.txt";  // 日本語の名前.txt

// A tree mastered by `xorriso -as mkisofs -J -R`, as a raw image of the
// kind of the test's parameter.
class ExtractOracle : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!HaveXorriso()) {
            if (std::getenv("DRAVONIS_REQUIRE_ORACLES"))
                FAIL() << "xorriso is missing: tools/deps.sh installs it";
            GTEST_SKIP() << "xorriso is missing (tools/deps.sh installs it)";
        }
        fs::create_directories(src / "Sub Dir" / "deeper");
        fs::create_directories(src / "empty dir");
        WriteText(src / "readme.txt", "hello\n");
        WriteText(src / "empty", "");
        WriteText(src / "big.bin", Pattern(5 * 2048 + 77, 1));
        WriteText(src / "Sub Dir" / LongName, Pattern(3000, 2));
        WriteText(src / "Sub Dir" / JapaneseName, Pattern(2048, 3));
        WriteText(src / "Sub Dir" / "deeper" / "x.dat", Pattern(40000, 4));
        const CliRun made = RunProgram({"xorriso", "-as", "mkisofs", "-J", "-R", "-o", iso, src.string()});
        ASSERT_EQ(made.status, 0) << made.err;
        plain = ReadFileBytes(iso);
        raw = RawImageOfIso(plain, GetParam());
        raw.WriteTo(bin);
    }

    // The first sector of a file, found by its bytes in the user data.
    uint32_t AddressHolding(const std::string &bytes) const
    {
        for (size_t b = 0; b * 2048 < plain.size(); ++b)
            if (std::memcmp(plain.data() + b * 2048, bytes.data(), std::min<size_t>(bytes.size(), 2048)) == 0)
                return static_cast<uint32_t>(FIRST_ADDRESS + b);
        ADD_FAILURE() << "no such data";
        return 0;
    }

    size_t DataOffset() const { return GetParam() == SECTOR_MODE1 ? 16 : 24; }

    TempDir dir;
    const fs::path src = dir.File("src");
    const std::string iso = dir.File("disc.iso"), bin = dir.File("disc.bin"), out = dir.File("out");
    std::vector<uint8_t> plain;
    TestImage raw;
};

INSTANTIATE_TEST_SUITE_P(Kinds, ExtractOracle, testing::Values(SECTOR_MODE2_FORM1, SECTOR_MODE1),
                         [](const testing::TestParamInfo<int> &kind) {
                             return std::string(kind.param == SECTOR_MODE1 ? "Mode1" : "Form1");
                         });

// The Joliet names, every byte, each file's date; the image never written.
TEST_P(ExtractOracle, GivesBackXorrisosTreeByteForByte)
{
    struct stat st;
    ASSERT_EQ(stat((src / "big.bin").c_str(), &st), 0);
    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TreeOf(out), TreeOf(src));
    struct stat got;
    ASSERT_EQ(stat((fs::path(out) / "big.bin").c_str(), &got), 0);
    EXPECT_EQ(got.st_mtime, st.st_mtime);
    EXPECT_EQ(ReadFileBytes(bin), raw.Bytes());

    const std::string copy = dir.File("copy.iso");
    const CliRun isoRun = RunCli({"iso", bin, copy});
    EXPECT_EQ(isoRun.status, 0) << isoRun.err;
    EXPECT_EQ(ReadFileBytes(copy), plain);
}

// Codes damage and a wrong data byte that the parity restores change
// nothing of what comes out; both are said, neither is an error.
TEST_P(ExtractOracle, CodesDamageAndACorrectableByteComeBackRestored)
{
    const uint32_t big = AddressHolding(Pattern(5 * 2048 + 77, 1)) + 2;
    const uint32_t deep = AddressHolding(Pattern(40000, 4)) + 7;
    raw.At(big)[2064 + (GetParam() == SECTOR_MODE1 ? 0 : 8)] ^= 0x40;  // the EDC
    raw.At(deep)[DataOffset() + 100] ^= 0x5A;                           // a data byte
    raw.WriteTo(bin);
    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TreeOf(out), TreeOf(src));
    EXPECT_NE(run.err.find("1 sector corrected from their parity"), std::string::npos) << run.err;

    const std::string copy = dir.File("copy.iso");
    EXPECT_EQ(RunCli({"iso", bin, copy}).status, 0);
    EXPECT_EQ(ReadFileBytes(copy), plain);
    EXPECT_EQ(ReadFileBytes(bin), raw.Bytes());
}

// Data beyond the parity's reach is written as it stands, and named with
// its file and byte range; the rest comes out whole.
TEST_P(ExtractOracle, UnrestorableDataIsNamedWithItsFileAndByteRange)
{
    const uint32_t deep = AddressHolding(Pattern(40000, 4)) + 3;
    for (int i = 0; i < 400; ++i)
        raw.At(deep)[DataOffset() + 5 * i] ^= 0xA5;
    raw.WriteTo(bin);
    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("/Sub Dir/deeper/x.dat: bytes 6144-8191 (sector " + std::to_string(deep) +
                           ") could not be restored from their parity; written as they stand"),
              std::string::npos)
        << run.err;
    std::string expected = Pattern(40000, 4);
    for (int i = 0; i < 400; ++i)
        expected[6144 + 5 * i] = static_cast<char>(expected[6144 + 5 * i] ^ 0xA5);
    const std::vector<uint8_t> got = ReadFileBytes(out + "/Sub Dir/deeper/x.dat");
    EXPECT_EQ(std::string(got.begin(), got.end()), expected);

    const std::string copy = dir.File("copy.iso");
    const CliRun isoRun = RunCli({"iso", bin, copy});
    EXPECT_EQ(isoRun.status, 1) << isoRun.err;
    EXPECT_NE(isoRun.err.find("(sector " + std::to_string(deep) + ") could not be restored"), std::string::npos)
        << isoRun.err;
    EXPECT_NE(isoRun.err.find("(in /SUB_DIR/DEEPER/X.DAT)"), std::string::npos) << isoRun.err;
    EXPECT_EQ(ReadFileBytes(copy).size(), plain.size());
}

// Named paths, in either tree's spelling: only those, with their folders.
TEST_P(ExtractOracle, NamedPathsOnly)
{
    const CliRun run = RunCli({"extract", bin, out, "/sub_dir/deeper/x.dat;1", "/Sub Dir/" + std::string(LongName)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::map<std::string, std::string> tree = TreeOf(out);
    std::map<std::string, std::string> expected = {{"Sub Dir", "<dir>"},
                                                   {"Sub Dir/deeper", "<dir>"},
                                                   {"Sub Dir/deeper/x.dat", Digest(Pattern(40000, 4))},
                                                   {"Sub Dir/" + std::string(LongName), Digest(Pattern(3000, 2))}};
    EXPECT_EQ(tree, expected);

    const CliRun unknown = RunCli({"extract", bin, dir.File("other"), "/NO/SUCH"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("/NO/SUCH: no such file or directory on the disc"), std::string::npos) << unknown.err;
    EXPECT_FALSE(fs::exists(dir.File("other")));
}

// Any target in the way stops the command before a byte is written;
// --force overwrites files, never links, and a link planted in DIR leads
// nowhere.
TEST_P(ExtractOracle, TargetsInTheWay)
{
    fs::create_directories(out);
    WriteText(fs::path(out) / "readme.txt", "mine");
    CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("readme.txt: a file exists there"), std::string::npos) << run.err;
    EXPECT_EQ(TreeOf(out), (std::map<std::string, std::string>{{"readme.txt", Digest("mine")}}));

    run = RunCli({"extract", bin, out, "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TreeOf(out), TreeOf(src));

    // Links to outside DIR, as the file and as a folder of the tree.
    const std::string outside = dir.File("outside");
    fs::create_directories(outside);
    WriteText(fs::path(outside) / "victim", "keep");
    fs::remove_all(out);
    fs::create_directories(out);
    fs::create_symlink(fs::path(outside) / "victim", fs::path(out) / "readme.txt");
    fs::create_symlink(outside, fs::path(out) / "Sub Dir");
    run = RunCli({"extract", bin, out, "--force"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("readme.txt: a symbolic link is there"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Sub Dir: a symbolic link is there"), std::string::npos) << run.err;
    EXPECT_EQ(TreeOf(outside), (std::map<std::string, std::string>{{"victim", Digest("keep")}}));
    EXPECT_EQ(TreeOf(out).size(), 2u);

    // The image itself is never a target, even with --force.
    const std::string image = fs::path(out) / "big.bin";
    fs::remove_all(out);
    fs::create_directories(out);
    raw.WriteTo(image);
    run = RunCli({"extract", image, out, "--force"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("big.bin: it is the image being read"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(image), raw.Bytes());
}

TEST_P(ExtractOracle, IsoNeverOverwritesWithoutForceNorTheImage)
{
    const std::string copy = dir.File("copy.iso");
    WriteText(copy, "mine");
    CliRun run = RunCli({"iso", bin, copy});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(copy).size(), 4u);
    run = RunCli({"iso", bin, copy, "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(copy), plain);
    run = RunCli({"iso", bin, bin, "--force"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFileBytes(bin), raw.Bytes());
    EXPECT_EQ(TreeOf(dir.path()).count("copy.iso.partial"), 0u);
}

// ---- Trees made by hand ----------------------------------------------------

// A disc of three files through a cue sheet: DISC.BIN (the data track,
// whose root names DISC.BIN, TRACK2.BIN, TRACK3.BIN and DISC.CUE), the
// audio track TRACK2.BIN and a second data track TRACK3.BIN, all in one
// folder, so that extracting into that folder meets every file of the
// image as a target.
struct ThreeFileDisc {
    TempDir dir;
    const std::string cue = dir.File("DISC.CUE");
    std::map<std::string, std::vector<uint8_t>> files;  // every file of the image, as written

    ThreeFileDisc()
    {
        HandMadeDisc::Make({{"DISC.BIN;1"}, {"TRACK2.BIN;1"}, {"TRACK3.BIN;1"}, {"DISC.CUE;1"}})
            .WriteTo(dir.File("DISC.BIN"));
        WriteText(dir.File("TRACK2.BIN"), Pattern(10 * CD_SECTOR_SIZE, 7));
        TestImage third;
        for (uint32_t i = 0; i < 20; ++i)
            third.sectors.push_back(MakeSector(SECTOR_MODE2_FORM1, 220 + i));
        third.WriteTo(dir.File("TRACK3.BIN"));
        WriteText(cue, "FILE \"DISC.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                       "FILE \"TRACK2.BIN\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                       "FILE \"TRACK3.BIN\" BINARY\n  TRACK 03 MODE2/2352\n    INDEX 01 00:00:00\n");
        for (const char *name : {"DISC.BIN", "TRACK2.BIN", "TRACK3.BIN", "DISC.CUE"})
            files[name] = ReadFileBytes(dir.File(name));
    }
    bool Untouched() const
    {
        for (const auto &[name, bytes] : files)
            if (ReadFileBytes(dir.File(name)) != bytes)
                return false;
        return true;
    }
};

// No file of the image is ever a target, by whatever name it is reached:
// the cue sheet and every track's file (audio and later data tracks too),
// in DIR itself or as a hard link in another folder.
TEST(CliOutputTargets, NoFileOfTheImageIsEverWritten)
{
    ThreeFileDisc disc;
    CliRun run = RunCli({"extract", disc.cue, disc.dir.path(), "--force"});
    EXPECT_EQ(run.status, 2) << run.err;
    for (const char *name : {"DISC.BIN", "TRACK2.BIN", "TRACK3.BIN", "DISC.CUE"})
        EXPECT_NE(run.err.find(std::string(name) + ": it is the image being read"), std::string::npos)
            << name << "\n" << run.err;
    EXPECT_NE(run.err.find(disc.dir.path() + ": nothing written"), std::string::npos) << run.err;
    EXPECT_TRUE(disc.Untouched());

    const std::string other = disc.dir.File("other");
    fs::create_directories(other);
    for (const char *name : {"TRACK2.BIN", "TRACK3.BIN", "DISC.CUE"}) {
        SCOPED_TRACE(name);
        fs::create_hard_link(disc.dir.File(name), fs::path(other) / name);
        run = RunCli({"extract", disc.cue, other, std::string("/") + name, "--force"});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string(name) + ": it is the image being read"), std::string::npos) << run.err;
        fs::remove(fs::path(other) / name);
    }
    for (const char *name : {"DISC.BIN", "TRACK2.BIN", "TRACK3.BIN", "DISC.CUE"}) {
        SCOPED_TRACE(name);
        run = RunCli({"iso", disc.cue, disc.dir.File(name), "--force"});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string(name) + ": it is the image being read; nothing written"), std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(disc.Untouched());
    EXPECT_EQ(TreeOf(disc.dir.path()).size(), 5u);  // the four files and the empty folder: no .partial left
}

// What may stand at a target, for extract and iso alike, with --force: only
// a regular file of one name is replaced (by a new file renamed over it);
// a hard link to a file outside DIR, a FIFO, a device node and a symbolic
// link (a dangling one too) are refused before a byte is written, and keep
// what they are.
TEST(CliOutputTargets, OnlyARegularFileOfOneNameIsReplaced)
{
    ThreeFileDisc disc;
    const std::string outside = disc.dir.File("victim.txt");
    WriteText(outside, "keep");
    struct Case {
        const char *name;
        std::function<bool(const std::string &)> make;  // false: skipped here
        const char *said;
    };
    const Case cases[] = {
        {"a hard link to a file outside",
         [&](const std::string &at) { return link(outside.c_str(), at.c_str()) == 0; },
         "a file of more than one name is there (a hard link: its other names are never written through)"},
        {"a FIFO", [](const std::string &at) { return mkfifo(at.c_str(), 0600) == 0; },
         "something that is no file is there (a device, pipe or socket)"},
        {"a device node",
         [](const std::string &at) { return geteuid() == 0 && mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         "something that is no file is there (a device, pipe or socket)"},
        {"a dangling symbolic link", [&](const std::string &at) { return symlink("nowhere", at.c_str()) == 0; },
         "a symbolic link is there (never followed, nor overwritten)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = disc.dir.File(std::string("out ") + c.name), iso = disc.dir.File(std::string(c.name) + ".iso");
        fs::create_directories(out);
        const std::string target = out + "/TRACK2.BIN";
        if (!c.make(target) || !c.make(iso)) {
            std::cout << "skipped (needs root): " << c.name << "\n";
            continue;
        }
        struct stat before, after, isoBefore;
        ASSERT_EQ(lstat(target.c_str(), &before), 0);
        ASSERT_EQ(lstat(iso.c_str(), &isoBefore), 0);
        CliRun run = RunCli({"extract", disc.cue, out, "/TRACK2.BIN", "--force"});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("TRACK2.BIN: " + std::string(c.said)), std::string::npos) << run.err;
        ASSERT_EQ(lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);  // no .partial left

        run = RunCli({"iso", disc.cue, iso, "--force"});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(".iso: " + std::string(c.said) + "; nothing written"), std::string::npos) << run.err;
        ASSERT_EQ(lstat(iso.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, isoBefore.st_mode);
        EXPECT_EQ(after.st_ino, isoBefore.st_ino);
        EXPECT_FALSE(fs::exists(iso + ".partial"));
    }
    std::ifstream victim(outside);
    std::string kept;
    victim >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_TRUE(disc.Untouched());

    // A regular file of one name is replaced: a new file under its name, the
    // old one's bytes never written (a descriptor held on it still reads them).
    const std::string out = disc.dir.File("plain");
    fs::create_directories(out);
    WriteText(out + "/TRACK2.BIN", "old bytes");
    std::ifstream held(out + "/TRACK2.BIN");
    CliRun run = RunCli({"extract", disc.cue, out, "/TRACK2.BIN", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> got = ReadFileBytes(out + "/TRACK2.BIN");
    EXPECT_EQ(std::string(got.begin(), got.end()), "TRACK2.BIN;1");  // the disc's file holds its own id
    std::string old;
    std::getline(held, old);
    EXPECT_EQ(old, "old bytes");
    EXPECT_EQ(TreeOf(out).size(), 1u);
}

// ---- Outputs cut short --------------------------------------------------------

// The names in folder (not below it) that end in ".partial": temporary files.
std::vector<std::string> PartialsIn(const std::string &folder)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".partial") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// A file size limit (ulimit -f) reached by every command that writes a
// file: the write fails as on a full disk, the command stops the
// documented way (exit 2, its words), and nothing is left under the
// output's name, nor under a temporary one; the image is untouched.
TEST(CliOutputsCutShort, AFileSizeLimitFailsTheWriteAsAFullDiskDoes)
{
    const struct {
        const char *limit;  // in 512-byte blocks
        std::vector<std::string> args;
        const char *output;  // its name in the folder
        const char *said;
    } cases[] = {
        {"2", {"extract", "disc.cue", "out"}, "out/DATA/LEVEL1.BIN", "/DATA/LEVEL1.BIN: not written: writing it failed"},
        {"2", {"iso", "disc.cue", "disc.iso"}, "disc.iso", "disc.iso: writing it failed (is the disk full?)"},
        {"2", {"repair", "disc.bin", "--backup", "r.dvb"}, "r.dvb", "r.dvb: Error writing the backup file."},
        {"2", {"replace", "disc.cue", "/README.TXT", "new.txt", "--backup", "p.dvb"}, "p.dvb",
         "p.dvb: Error writing the backup file."},
        {"2", {"sample", "s.bin"}, "s.bin", "s.bin: Error writing file (is the disk full?)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        ASSERT_EQ(RunCli({"sample", dir.File("disc.bin"), "--iso", "--cue"}).status, 0);
        WriteText(dir.File("new.txt"), "new");
        const std::vector<uint8_t> image = ReadFileBytes(dir.File("disc.bin"));
        std::vector<std::string> words{"bash", "-c", std::string("cd \"$0\" && ulimit -f ") + c.limit +
                                                         " && exec \"$@\"",
                                       dir.path(), DRAVONIS_CLI};
        words.insert(words.end(), c.args.begin(), c.args.end());
        const CliRun run = RunProgram(words);
        EXPECT_EQ(run.status, 2) << run.err;  // not killed by SIGXFSZ (153 from the shell)
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.File(c.output)));
        EXPECT_EQ(PartialsIn(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(ReadFileBytes(dir.File("disc.bin")), image);
    }

    // A limit some files fit under: those are written whole, the others not at all.
    TempDir dir;
    ASSERT_EQ(RunCli({"sample", dir.File("disc.bin"), "--iso", "--cue"}).status, 0);
    const CliRun run = RunProgram({"bash", "-c", "ulimit -f 8 && exec \"$@\"", "-", DRAVONIS_CLI, "extract",
                                   dir.File("disc.cue"), dir.File("out")});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(fs::file_size(dir.File("out/README.TXT")), 3000u);
    EXPECT_FALSE(fs::exists(dir.File("out/DATA/LEVEL1.BIN")));
    EXPECT_EQ(PartialsIn(dir.path()), std::vector<std::string>{});
}

// Killed (SIGKILL, nothing to catch) while it writes: whatever it was
// doing, every file under its own name is whole. The program cannot end
// before the test lets it (its standard error is a full pipe, and it says
// its summary there), and it is killed once a temporary file shows that a
// file is being written, or every file is there.
TEST(CliOutputsCutShort, AKillLeavesOnlyWholeFilesUnderTheirNames)
{
    TempDir dir;
    std::vector<HandMadeDisc::File> files;
    const uint32_t sectors = 1200;  // 2.4 MB a file
    for (int f = 0; f < 4; ++f) {
        std::vector<Sector> data;
        for (uint32_t i = 0; i < sectors; ++i)
            data.push_back(MakeSector(SECTOR_MODE2_FORM1, 1000 * f + i));
        files.push_back({"F" + std::to_string(f) + ".BIN;1", SAMPLE_XA_PERMISSIONS | SAMPLE_XA_FORM1, sectors * 2048, data});
    }
    TestImage image = HandMadeDisc::Make(files);
    const std::string bin = dir.File("disc.bin");
    image.WriteTo(bin);
    std::map<std::string, std::string> whole;  // each file's bytes
    for (uint32_t f = 0, block = 30; f < 4; ++f) {
        std::string &bytes = whole[std::string("F") + static_cast<char>('0' + f) + ".BIN"];
        for (uint32_t i = 0; i < sectors; ++i, ++block)
            bytes.append(reinterpret_cast<const char *>(image.At(FIRST_ADDRESS + block).data() + 24), 2048);
    }

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string out = dir.File("out" + std::to_string(round)), iso = dir.File(std::to_string(round) + ".iso");
        fs::create_directories(out);
        for (const bool isoCommand : {false, true}) {
            CliProcess *process = StartCliHeld(isoCommand ? std::vector<std::string>{"iso", bin, iso}
                                                          : std::vector<std::string>{"extract", bin, out},
                                               2);
            const auto started = [&] {
                if (isoCommand)
                    return fs::exists(iso + ".partial") || fs::exists(iso);
                size_t there = 0;
                for (const auto &entry : fs::directory_iterator(out))
                    there += entry.path().extension() == ".BIN" || entry.path().extension() == ".partial";
                return there > 0;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!started() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            kill(CliPid(process), SIGKILL);
            FinishCli(process);
        }
        for (const auto &entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".partial") != std::string::npos)
                continue;  // a temporary file: no name anyone takes for the file
            ASSERT_EQ(whole.count(name), 1u) << name;
            const std::vector<uint8_t> got = ReadFileBytes(entry.path().string());
            EXPECT_EQ(std::string(got.begin(), got.end()), whole[name]) << name << " cut short";
        }
        if (fs::exists(iso)) {
            EXPECT_EQ(fs::file_size(iso), image.sectors.size() * 2048u);
        }
    }
}

// A close that fails (on a network file system, data that never reached
// the disk) is a write error: the file is not kept, not counted as
// written, and the command fails (exit 2); the other files are written.
TEST(CliOutputsCutShort, AFailedCloseIsAWriteError)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out");
    HandMadeDisc::Make({{"CLOSEFAILS.TXT;1"}, {"OK.TXT;1"}}).WriteTo(bin);
    const auto preloaded = [](const std::vector<std::string> &args) {
        std::vector<std::string> words{"env", std::string("LD_PRELOAD=") + CLOSE_FAILS,
                                       "ASAN_OPTIONS=verify_asan_link_order=0", DRAVONIS_CLI};
        words.insert(words.end(), args.begin(), args.end());
        return RunProgram(words);
    };
    CliRun run = preloaded({"extract", bin, out});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("/CLOSEFAILS.TXT: not written: closing it failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("its date could not be set"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("out: 1 file and 0 directories written"), std::string::npos) << run.err;
    EXPECT_EQ(TreeOf(out), (std::map<std::string, std::string>{{"OK.TXT", Digest("OK.TXT;1")}}));

    run = preloaded({"iso", bin, dir.File("CLOSEFAILS.iso")});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("flushing it failed); nothing written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.File("CLOSEFAILS.iso")));
    EXPECT_EQ(PartialsIn(dir.path()), std::vector<std::string>{});
}

// Names the walker lets through but no folder may take are skipped and
// named; a trailing dot is dropped; nothing lands outside DIR.
TEST(CliExtract, HostileNamesAreSkippedAndNamed)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out");
    HandMadeDisc::Make({{"..\\ESCAPE;1"}, {"C:D;1"}, {"GOOD.;1"}, {"OK.TXT;1"}}).WriteTo(bin);
    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("/..\\ESCAPE: skipped: its name holds a path separator"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/C:D: skipped: its name holds a path separator"), std::string::npos) << run.err;
    EXPECT_EQ(TreeOf(out), (std::map<std::string, std::string>{{"GOOD", Digest("GOOD.;1")},
                                                               {"OK.TXT", Digest("OK.TXT;1")}}));
    EXPECT_EQ(TreeOf(dir.path()).size(), 4u);  // disc.bin, out and its two files
}

// A record named "..", or holding '/' or a control character, is left out
// of the tree by the walk: it is named (control characters escaped) and
// skipped, the rest is written, and nothing lands outside the folder.
TEST(CliExtract, RecordsNamedDotDotOrWithASlashAreSkippedAndNamed)
{
    const struct {
        const char *id;
        const char *named;
    } cases[] = {
        {"..", "/..: skipped: its name is empty, \".\" or \"..\""},
        {"../X;1", "/../X: skipped: its name holds a path separator"},
        {"A/B;1", "/A/B: skipped: its name holds a path separator"},
        {"TAB\tX;1", "/TAB\\x09X: skipped: its name holds a control character"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        TempDir dir;
        const std::string bin = dir.File("disc.bin"), out = dir.File("out");
        HandMadeDisc::Make({{"FIRST;1"}, {c.id}}).WriteTo(bin);
        const CliRun run = RunCli({"extract", bin, out});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(TreeOf(out), (std::map<std::string, std::string>{{"FIRST", Digest("FIRST;1")}}));
        EXPECT_EQ(TreeOf(dir.path()).size(), 3u);  // disc.bin, out and FIRST
        // files lists the rest and names it as not listed.
        const CliRun files = RunCli({"files", bin});
        EXPECT_EQ(files.status, 1) << files.err;
        EXPECT_NE(files.out.find("/FIRST "), std::string::npos) << files.out;
        EXPECT_NE(files.err.find(std::string(c.named).replace(std::string(c.named).find("skipped"), 7, "not listed")),
                  std::string::npos)
            << files.err;
    }
}

// A Form 2 file: 2336 bytes a sector (subheader, data, EDC), in the sector
// count its size gives, also when that size counts 2324 bytes a sector;
// the ISO holds their first 2048 bytes and names them.
TEST(CliExtract, Form2FilesAndTheIsoOfThem)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out");
    std::vector<Sector> stream;
    for (uint32_t i = 0; i < 3; ++i)
        stream.push_back(MakeSector(SECTOR_MODE2_FORM2, 180 + i));
    const uint16_t form2 = SAMPLE_XA_PERMISSIONS | SAMPLE_XA_FORM2;
    TestImage image = HandMadeDisc::Make({{"A.XA;1", form2, 3 * 2048, stream}, {"B.XA;1", form2, 2 * 2324, stream}});
    image.WriteTo(bin);
    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> a = ReadFileBytes(out + "/A.XA"), b = ReadFileBytes(out + "/B.XA");
    ASSERT_EQ(a.size(), 3u * 2336);
    ASSERT_EQ(b.size(), 2u * 2336);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(a.data() + i * 2336, image.At(FIRST_ADDRESS + 30 + i).data() + 16, 2336), 0) << i;
    EXPECT_EQ(std::memcmp(b.data(), image.At(FIRST_ADDRESS + 33).data() + 16, 2 * 2336 > 0 ? 2336 : 0), 0);

    const CliRun raw = RunCli({"extract", bin, dir.File("raw"), "--raw", "/A.XA"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(ReadFileBytes(dir.File("raw") + "/A.XA").size(), 3u * 2352);

    const std::string iso = dir.File("disc.iso");
    const CliRun isoRun = RunCli({"iso", bin, iso});
    EXPECT_EQ(isoRun.status, 0) << isoRun.err;
    EXPECT_NE(isoRun.err.find("(sectors 180-185) are Form 2 sectors: the first 2048 bytes of each written (in /A.XA, "
                              "/B.XA)"),
              std::string::npos)
        << isoRun.err;
    const std::vector<uint8_t> written = ReadFileBytes(iso);
    ASSERT_EQ(written.size(), 60u * 2048);
    EXPECT_EQ(std::memcmp(written.data() + 30 * 2048, image.At(FIRST_ADDRESS + 30).data() + 24, 2048), 0);
}

// A CD-DA file: whole 2352-byte sectors, as many as its size over 2048,
// unchecked (audio has no codes).
TEST(CliExtract, AudioFilesComeOutAsWholeSectors)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), out = dir.File("out");
    std::vector<Sector> audio(2);
    for (size_t i = 0; i < audio.size(); ++i)
        for (size_t b = 0; b < CD_SECTOR_SIZE; ++b)
            audio[i][b] = static_cast<uint8_t>(b * 7 + i + 1);
    TestImage image = HandMadeDisc::Make({{"TRACK.DA;1", SAMPLE_XA_PERMISSIONS | SAMPLE_XA_CDDA, 2 * 2048, audio}});
    image.WriteTo(bin);
    const CliRun run = RunCli({"extract", bin, out});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> got = ReadFileBytes(out + "/TRACK.DA");
    ASSERT_EQ(got.size(), 2u * CD_SECTOR_SIZE);
    EXPECT_TRUE(std::equal(audio[0].begin(), audio[0].end(), got.begin()));
    EXPECT_TRUE(std::equal(audio[1].begin(), audio[1].end(), got.begin() + CD_SECTOR_SIZE));
}

} // namespace
