// `patch`: a translation patch applied to the sample disc (Mode 2: Form 1
// files, a Form 2 stream), in every format, the codes of exactly the
// sectors it changed given back where they matched before.
//   /README.TXT 174-175 (174: a wrong EDC), /DATA/LEVEL1.BIN 176-215,
//   /STREAM.XA 228-257 (Form 2; 240: a damaged subheader copy).
#include "cli_runner.h"
#include "image_builder.h"
#include "patch_writers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

enum { LEVEL1_SECTOR = 200, README_DAMAGED = 174, STREAM_SECTOR = 230, USER_DATA = 24 };

uint64_t OffsetOf(uint32_t address, size_t within = USER_DATA)
{
    return uint64_t(address - 150) * 2352 + within;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct SampleDisc {
    TempDir dir;
    const std::string path = dir.File("disc.bin"), patch = dir.File("fix.patch"), backup = dir.File("disc.dvb");
    std::vector<uint8_t> before;
    SampleDisc()
    {
        EXPECT_EQ(RunCli({"sample", path, "--iso"}).status, 0);
        before = ReadFileBytes(path);
    }
    CliRun Patch(const std::vector<uint8_t> &bytes, std::vector<std::string> more = {})
    {
        WriteFile(patch, bytes);
        std::vector<std::string> args{"patch", path, patch};
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    }
};

// Every byte of after equals before's outside the sectors named.
void ExpectOnlySectorsChanged(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after,
                              const std::vector<uint32_t> &sectors)
{
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const uint32_t address = static_cast<uint32_t>(150 + i / 2352);
        if (std::find(sectors.begin(), sectors.end(), address) == sectors.end() && before[i] != after[i]) {
            ADD_FAILURE() << "byte " << i << " of sector " << address << " changed";
            return;
        }
    }
}

const std::vector<uint8_t> NEW_TEXT{'H', 'O', 'L', 'A', '!'};

// A patch of one Form 1 sector in each format: its data as the patch
// says, its codes regenerated, every other byte as it was.
TEST(CliPatch, EachFormatPatchesAForm1SectorAndRegeneratesItsCodes)
{
    struct Case {
        const char *name;
        std::function<std::vector<uint8_t>(const std::vector<uint8_t> &base)> make;
        const char *summary;
    };
    const std::vector<TestRun> runs{{OffsetOf(LEVEL1_SECTOR), NEW_TEXT}};
    const Case cases[] = {
        {"IPS", [&](const auto &) { return IpsPatch(runs); }, "IPS patch (this patch format carries no check of its base)"},
        {"PPF 1.0", [&](const auto &b) { return PpfPatch(1, runs, b); }, "PPF 1.0 patch (this patch format carries no check of its base)"},
        {"PPF 2.0", [&](const auto &b) { return PpfPatch(2, runs, b, "a diz"); }, "PPF 2.0 patch, its base checked"},
        {"PPF 3.0", [&](const auto &b) { return PpfPatch(3, runs, b, "a diz"); }, "PPF 3.0 patch, its base checked"},
        {"BPS",
         [&](const auto &b) {
             std::vector<uint8_t> target = b;
             std::copy(NEW_TEXT.begin(), NEW_TEXT.end(), target.begin() + static_cast<ptrdiff_t>(OffsetOf(LEVEL1_SECTOR)));
             return BpsPatch(b, target);
         },
         "BPS patch, its base checked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SampleDisc disc;
        const CliRun run = disc.Patch(c.make(disc.before));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "200 00:02:50 regenerated /DATA/LEVEL1.BIN\n");
        EXPECT_EQ(run.err, "dravonis-cli: " + disc.path + ": " + c.summary +
                               ": 5 bytes changed in 1 sector; 1 regenerated, 0 matching, 0 left; files: /DATA/LEVEL1.BIN\n");
        const Sector s = ReadSectorAt(disc.path, LEVEL1_SECTOR);
        EXPECT_TRUE(std::equal(NEW_TEXT.begin(), NEW_TEXT.end(), s.begin() + USER_DATA));
        EXPECT_EQ(VerifyForm1Sector(s.data(), LEVEL1_SECTOR), 1);
        ExpectOnlySectorsChanged(disc.before, ReadFileBytes(disc.path), {LEVEL1_SECTOR});
    }
}

// Old damage gets the patch's bytes and nothing else (exit 1); a Form 2
// sector whose EDC matched gets its EDC again; a patch that carries the
// sector's codes needs none.
TEST(CliPatch, DamagedSectorsAreLeftForm2GetsItsEdcAndCarriedCodesStand)
{
    SampleDisc disc;
    Sector fixed = ReadSectorAt(disc.path, LEVEL1_SECTOR + 1);
    fixed[USER_DATA] ^= 0xFF;
    BuildSector(fixed.data(), SECTOR_MODE2_FORM1, LEVEL1_SECTOR + 1);
    const CliRun run = disc.Patch(IpsPatch({{OffsetOf(README_DAMAGED, 30), {'X', 'Y'}},
                                            {OffsetOf(STREAM_SECTOR), NEW_TEXT},
                                            {OffsetOf(LEVEL1_SECTOR + 1, 0), {fixed.begin(), fixed.end()}}}));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "174 00:02:24 left /README.TXT\n"
                       "201 00:02:51 matching /DATA/LEVEL1.BIN\n"
                       "230 00:03:05 regenerated /STREAM.XA\n");
    Sector left = ReadSectorAt(disc.path, README_DAMAGED);
    Sector original{};
    std::copy_n(disc.before.begin() + static_cast<ptrdiff_t>(OffsetOf(README_DAMAGED, 0)), 2352, original.begin());
    original[30] = 'X';
    original[31] = 'Y';
    EXPECT_EQ(left, original);
    EXPECT_EQ(ReadSectorAt(disc.path, LEVEL1_SECTOR + 1), fixed);
    Sector stream = ReadSectorAt(disc.path, STREAM_SECTOR);
    Sector rebuilt = stream;
    BuildSector(rebuilt.data(), SECTOR_MODE2_FORM2, STREAM_SECTOR);
    EXPECT_EQ(stream, rebuilt);
    ExpectOnlySectorsChanged(disc.before, ReadFileBytes(disc.path), {README_DAMAGED, LEVEL1_SECTOR + 1, STREAM_SECTOR});
}

// Audio after the data track (a bare image's mixed-mode layout) gets the
// patch's bytes and never a code.
TEST(CliPatch, AudioGetsThePatchBytesAlone)
{
    SampleDisc disc;
    std::vector<uint8_t> image = disc.before;
    for (int i = 0; i < 2352 * 10; ++i)
        image.push_back(static_cast<uint8_t>(i * 7 + 3));
    WriteFile(disc.path, image);
    const uint64_t audio = disc.before.size() + 2352 * 4 + 100;
    const CliRun run = disc.Patch(IpsPatch({{audio, {1, 2, 3}}}));
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u);
    EXPECT_NE(run.out.find(" audio "), std::string::npos) << run.out;
    std::vector<uint8_t> want = image;
    std::copy_n(std::vector<uint8_t>{1, 2, 3}.begin(), 3, want.begin() + static_cast<ptrdiff_t>(audio));
    EXPECT_EQ(ReadFileBytes(disc.path), want);
    // A backup could not give audio back: refused, nothing written.
    WriteFile(disc.path, image);
    const CliRun backedUp = RunCli({"patch", disc.path, disc.patch, "--backup", disc.backup});
    EXPECT_EQ(backedUp.status, 2);
    EXPECT_NE(backedUp.err.find("lies in no data track: a backup cannot give it back"), std::string::npos)
        << backedUp.err;
    EXPECT_EQ(ReadFileBytes(disc.path), image);
    EXPECT_FALSE(std::filesystem::exists(disc.backup));
}

// A patch made for another image, or one that cannot be read whole, is
// refused with what is wrong, and nothing is written.
TEST(CliPatch, WrongBasesAndBrokenPatchesWriteNothing)
{
    struct Case {
        const char *name;
        std::function<std::vector<uint8_t>(std::vector<uint8_t> base)> make;
        std::string said;  // after "dravonis-cli: PATH: "
        bool aboutPatch;
    };
    const std::vector<TestRun> runs{{OffsetOf(LEVEL1_SECTOR), NEW_TEXT}};
    const auto otherBlock = [](std::vector<uint8_t> b) { b[0x9320 + 5] ^= 1; return b; };
    const Case cases[] = {
        {"PPF 2.0 block", [&](auto b) { return PpfPatch(2, runs, otherBlock(b)); },
         "this patch was made for another image: its block check does not match; nothing was written", false},
        {"PPF 3.0 block", [&](auto b) { return PpfPatch(3, runs, otherBlock(b)); },
         "this patch was made for another image: its block check does not match; nothing was written", false},
        {"PPF 2.0 size", [&](auto b) { b.push_back(0); return PpfPatch(2, runs, b); },
         "this patch was made for another image: the size of its base does not match; nothing was written", false},
        {"PPF 3.0 undo", [&](auto b) { b[OffsetOf(LEVEL1_SECTOR) + 1] ^= 1; return PpfPatch(3, runs, b); },
         "this patch was made for another image: its undo data does not match the bytes it replaces; nothing was written", false},
        {"BPS source", [&](auto b) { auto t = b; t[100] ^= 1; b[5000] ^= 1; return BpsPatch(b, t); },
         "this patch was made for another image: its source CRC-32 does not match; nothing was written", false},
        {"IPS truncated", [&](auto) { auto p = IpsPatch(runs); p.resize(p.size() - 5); return p; },
         "the patch is truncated at byte 5; nothing was written", true},
        {"BPS garbled", [&](auto b) { auto p = BpsPatch(b, b); p[6] ^= 0x40; return p; },
         "the patch is damaged: its own CRC-32 does not match; nothing was written", true},
        {"unknown", [&](auto) { return std::vector<uint8_t>{'n', 'o', 'p', 'e'}; },
         "no patch of a known format (IPS, PPF, BPS, xdelta); nothing was written", true},
        {"past the end", [&](auto b) { return IpsPatch({{b.size() + 10, {1}}}); },
         "the patch changes the image's size (from 470400 to 470411 bytes): -o OUT writes it to a new file; nothing was written", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SampleDisc disc;
        const CliRun run = disc.Patch(c.make(disc.before), {"--backup", disc.backup});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "dravonis-cli: " + (c.aboutPatch ? disc.patch : disc.path) + ": " + c.said + "\n");
        EXPECT_EQ(ReadFileBytes(disc.path), disc.before);
        EXPECT_FALSE(std::filesystem::exists(disc.backup));
    }
}

// With -o the image is untouched and OUT holds the patched image, grown
// where the patch reaches past the end.
TEST(CliPatch, OutputGoesToANewFileAtItsNewSize)
{
    SampleDisc disc;
    const std::string out = disc.dir.File("patched.bin");
    const CliRun run = disc.Patch(IpsPatch({{OffsetOf(LEVEL1_SECTOR), NEW_TEXT}, {disc.before.size() + 10, {9}}}), {"-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "200 00:02:50 regenerated /DATA/LEVEL1.BIN\n350 00:04:50 added [no file]\n");
    EXPECT_EQ(ReadFileBytes(disc.path), disc.before);
    std::vector<uint8_t> written = ReadFileBytes(out);
    ASSERT_EQ(written.size(), disc.before.size() + 11);
    EXPECT_EQ(written.back(), 9);
    written.resize(disc.before.size());
    ExpectOnlySectorsChanged(disc.before, written, {LEVEL1_SECTOR});
    const Sector s = ReadSectorAt(out, LEVEL1_SECTOR);
    EXPECT_EQ(VerifyForm1Sector(s.data(), LEVEL1_SECTOR), 1);
    EXPECT_EQ(RunCli({"patch", disc.path, disc.patch, "-o", out}).status, 2);  // never over a file
}

// The backup of a patch in place, put back by restore, gives the original.
TEST(CliPatch, BackupThenRestoreGivesBackTheOriginal)
{
    SampleDisc disc;
    const CliRun run = disc.Patch(PpfPatch(3, {{OffsetOf(LEVEL1_SECTOR), NEW_TEXT}, {OffsetOf(README_DAMAGED), NEW_TEXT}}, disc.before),
                                  {"--backup", disc.backup});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(ReadFileBytes(disc.path), disc.before);
    const CliRun restore = RunCli({"restore", disc.path, disc.backup});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(disc.path), disc.before);
}

} // namespace

namespace {

// Debian's xdelta3 makes the patches; without it these tests skip.
bool MakeXdelta(const std::string &base, const std::string &target, const std::string &patch,
                const std::string &secondary, const std::string &window = "8388608")
{
    return RunProgram({"xdelta3", "-e", "-f", "-S", secondary, "-W", window, "-s", base, target, patch}).status == 0;
}

// xdelta3's patches, LZMA (its default) and uncompressed: decoded and
// checked window by window, the codes of the changed sector regenerated;
// a target that carries its codes comes out as xdelta3 itself makes it.
TEST(CliPatch, XdeltaPatchesDecodeAndRegenerate)
{
    if (RunProgram({"xdelta3", "-V"}).status == 127)
        GTEST_SKIP() << "xdelta3 is not installed";
    for (const char *secondary : {"lzma", "none"}) {
        SCOPED_TRACE(secondary);
        SampleDisc disc;
        std::vector<uint8_t> target = disc.before;
        std::copy(NEW_TEXT.begin(), NEW_TEXT.end(), target.begin() + static_cast<ptrdiff_t>(OffsetOf(LEVEL1_SECTOR)));
        Sector fixed{};
        std::copy_n(target.begin() + static_cast<ptrdiff_t>(OffsetOf(LEVEL1_SECTOR + 1, 0)), 2352, fixed.begin());
        fixed[USER_DATA] ^= 0x5A;
        BuildSector(fixed.data(), SECTOR_MODE2_FORM1, LEVEL1_SECTOR + 1);
        std::copy(fixed.begin(), fixed.end(), target.begin() + static_cast<ptrdiff_t>(OffsetOf(LEVEL1_SECTOR + 1, 0)));
        const std::string targetPath = disc.dir.File("target.bin");
        WriteFile(targetPath, target);
        ASSERT_TRUE(MakeXdelta(disc.path, targetPath, disc.patch, secondary));
        const CliRun run = RunCli({"patch", disc.path, disc.patch});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "200 00:02:50 regenerated /DATA/LEVEL1.BIN\n201 00:02:51 matching /DATA/LEVEL1.BIN\n");
        EXPECT_NE(run.err.find("xdelta patch, its base checked"), std::string::npos) << run.err;
        const std::vector<uint8_t> after = ReadFileBytes(disc.path);
        ExpectOnlySectorsChanged(target, after, {LEVEL1_SECTOR});
        const Sector s = ReadSectorAt(disc.path, LEVEL1_SECTOR);
        EXPECT_EQ(VerifyForm1Sector(s.data(), LEVEL1_SECTOR), 1);
    }
}

// Many windows of 16 KiB, their LZMA sections one stream across them, and
// bytes past the image's end: with -o, the image xdelta3 itself gives
// back, but for the codes of the sectors whose codes matched before.
TEST(CliPatch, XdeltaOfManyWindowsGivesXdeltasTargetButForCodes)
{
    if (RunProgram({"xdelta3", "-V"}).status == 127)
        GTEST_SKIP() << "xdelta3 is not installed";
    SampleDisc disc;
    std::vector<uint8_t> target = disc.before;
    for (uint32_t address = 160; address < 340; address += 13)
        std::fill_n(target.begin() + static_cast<ptrdiff_t>(OffsetOf(address, 100)), 40, static_cast<uint8_t>(address));
    target.insert(target.end(), 3000, 0x11);
    const std::string targetPath = disc.dir.File("target.bin"), decoded = disc.dir.File("decoded.bin"),
                      out = disc.dir.File("out.bin");
    WriteFile(targetPath, target);
    ASSERT_TRUE(MakeXdelta(disc.path, targetPath, disc.patch, "lzma", "16384"));
    ASSERT_EQ(RunProgram({"xdelta3", "-d", "-f", "-s", disc.path, disc.patch, decoded}).status, 0);
    const CliRun run = RunCli({"patch", disc.path, disc.patch, "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(disc.path), disc.before);
    const CliRun diff = RunCli({"diff", decoded, out});
    EXPECT_EQ(diff.status, 1);
    for (const std::string &line : Lines(diff.out))
        EXPECT_NE(line.find(" codes "), std::string::npos) << line;
    EXPECT_EQ(ReadFileBytes(out).size(), target.size());
}

// An xdelta3 patch applied to another image fails its window checksum;
// one cut short cannot be read: nothing is written either way.
TEST(CliPatch, XdeltaOnAnotherImageOrCutShortWritesNothing)
{
    if (RunProgram({"xdelta3", "-V"}).status == 127)
        GTEST_SKIP() << "xdelta3 is not installed";
    SampleDisc disc;
    std::vector<uint8_t> target = disc.before;
    target[OffsetOf(LEVEL1_SECTOR)] ^= 1;
    const std::string targetPath = disc.dir.File("target.bin");
    WriteFile(targetPath, target);
    ASSERT_TRUE(MakeXdelta(disc.path, targetPath, disc.patch, "lzma"));
    const std::vector<uint8_t> patch = ReadFileBytes(disc.patch);
    std::vector<uint8_t> other = disc.before;
    other[OffsetOf(LEVEL1_SECTOR + 3)] ^= 1;
    WriteFile(disc.path, other);
    const CliRun wrong = RunCli({"patch", disc.path, disc.patch});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "dravonis-cli: " + disc.path +
                             ": this patch was made for another image: a target window's checksum does not match; "
                             "nothing was written\n");
    EXPECT_EQ(ReadFileBytes(disc.path), other);
    WriteFile(disc.path, disc.before);
    const CliRun cut = disc.Patch({patch.begin(), patch.end() - 7});
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.err.find("nothing was written"), std::string::npos) << cut.err;
    EXPECT_EQ(ReadFileBytes(disc.path), disc.before);
}

} // namespace

namespace {

// A Mode 1 disc: the sector's Mode 1 codes regenerated, nothing else written.
TEST(CliPatch, AMode1SectorGetsMode1Codes)
{
    TempDir dir;
    const std::string path = dir.File("mode1.bin"), patch = dir.File("fix.ips");
    TestImage::Clean(300, SECTOR_MODE1).WriteTo(path);
    const std::vector<uint8_t> before = ReadFileBytes(path);
    WriteFile(patch, IpsPatch({{OffsetOf(250, 16), NEW_TEXT}}));
    const CliRun run = RunCli({"patch", path, patch});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "250 00:03:25 regenerated [no file]\n");
    const Sector s = ReadSectorAt(path, 250);
    EXPECT_TRUE(std::equal(NEW_TEXT.begin(), NEW_TEXT.end(), s.begin() + 16));
    EXPECT_EQ(VerifyMode1Sector(s.data(), 250), 1);
    ExpectOnlySectorsChanged(before, ReadFileBytes(path), {250});
}

// --cue gives the disc IMAGE is a file of; --json gives a line per sector
// and the summary as objects.
TEST(CliPatch, ThroughItsCueSheetAndAsJson)
{
    TempDir dir;
    const std::string image = dir.File("disc.bin"), cue = dir.File("disc.cue"), patch = dir.File("fix.ips");
    ASSERT_EQ(RunCli({"sample", image, "--iso", "--cue"}).status, 0);
    WriteFile(patch, IpsPatch({{OffsetOf(LEVEL1_SECTOR), NEW_TEXT}}));
    const CliRun run = RunCli({"patch", image, patch, "--cue", cue, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    std::map<std::string, std::string> fields;
    ASSERT_TRUE(ParseJsonObject(lines[0], fields)) << lines[0];
    EXPECT_EQ(fields["address"], "200");
    EXPECT_EQ(fields["outcome"], "regenerated");
    EXPECT_EQ(fields["file"], "/DATA/LEVEL1.BIN");
    ASSERT_TRUE(ParseJsonObject(lines[1], fields)) << lines[1];
    EXPECT_EQ(fields["summary.format"], "IPS");
    EXPECT_EQ(fields["summary.regenerated"], "1");
    EXPECT_EQ(fields["summary.files"], "/DATA/LEVEL1.BIN");
    const CliRun notOfIt = RunCli({"patch", patch, patch, "--cue", cue});
    EXPECT_EQ(notOfIt.status, 2);
    EXPECT_NE(notOfIt.err.find("no file of the disc's data tracks"), std::string::npos) << notOfIt.err;
}

} // namespace

namespace {

// A Form 2 sector whose EDC is zero (it is optional) keeps it zero.
TEST(CliPatch, AZeroForm2EdcStaysZero)
{
    SampleDisc disc;
    std::vector<uint8_t> image = disc.before;
    std::fill_n(image.begin() + static_cast<ptrdiff_t>(OffsetOf(STREAM_SECTOR, 2348)), 4, 0);
    WriteFile(disc.path, image);
    const CliRun run = disc.Patch(IpsPatch({{OffsetOf(STREAM_SECTOR), NEW_TEXT}}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "230 00:03:05 matching /STREAM.XA\n");
    std::copy(NEW_TEXT.begin(), NEW_TEXT.end(), image.begin() + static_cast<ptrdiff_t>(OffsetOf(STREAM_SECTOR)));
    EXPECT_EQ(ReadFileBytes(disc.path), image);
}

} // namespace
