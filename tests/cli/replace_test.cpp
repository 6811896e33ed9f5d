// `replace`: a file of the disc's file system given new bytes in its own
// sectors, on the sample disc (Mode 2: Form 1 files, a Form 2 stream).
//   /README.TXT 174-175, /DATA/LEVEL1.BIN 176-215 (81420 bytes),
//   /DATA/LEVEL2.BIN 216-227, /STREAM.XA 228-257 (Form 2); the root
//   directory at 172, /DATA at 173.
#include "cli_runner.h"
#include "hand_made_disc.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace {

enum { ROOT = 172, DATA_DIR = 173, LEVEL1 = 176, LEVEL1_SECTORS = 40, LEVEL2 = 216, STREAM = 228, STREAM_SECTORS = 30 };

std::vector<uint8_t> SomeBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> ScanLines(const std::string &path)
{
    const std::vector<std::string> lines = Lines(RunCli({"scan", path}).out);
    return {lines.begin(), lines.end()};
}

// What `files` says of one path: its line, or "".
std::string FileLine(const std::string &image, const std::string &path)
{
    for (const std::string &line : Lines(RunCli({"files", image}).out))
        if (line.rfind(path + " ", 0) == 0)
            return line;
    return "";
}

// Every record of a directory sector's user data, as (offset, length).
std::vector<std::pair<size_t, size_t>> Records(const Sector &directory)
{
    std::vector<std::pair<size_t, size_t>> records;
    for (size_t at = 24; at < 24 + 2048 && directory[at] != 0; at += directory[at])
        records.emplace_back(at, directory[at]);
    return records;
}

struct SampleDisc {
    TempDir dir;
    const std::string path = dir.File("disc.bin"), backup = dir.File("disc.dvb"), input = dir.File("new.bin");
    SampleDisc() { EXPECT_EQ(RunCli({"sample", path, "--iso"}).status, 0); }
};

// A Form 1 file replaced by fewer bytes: its sectors hold them and zeros
// after, the end bits move to its new last sector, its record gives the new
// size; a scan lists nothing it did not list before, and the backup puts
// back the original byte for byte.
TEST(CliReplace, AForm1FileGetsTheNewBytesAndTheBackupUndoesIt)
{
    SampleDisc disc;
    const std::vector<uint8_t> before = ReadFileBytes(disc.path);
    const std::set<std::string> listed = ScanLines(disc.path);
    const std::vector<uint8_t> bytes = SomeBytes(5000, 7);
    WriteFile(disc.input, bytes);

    const CliRun run = RunCli({"replace", disc.path, "/data/level1.bin;1", disc.input, "--backup", disc.backup});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), LEVEL1_SECTORS + 1u);
    EXPECT_EQ(lines[0], "176 00:02:26 data");
    EXPECT_EQ(lines[3], "179 00:02:29 zeroed");
    EXPECT_EQ(lines.back(), "173 00:02:23 directory");
    EXPECT_EQ(run.err, "dravonis-cli: " + disc.path +
                           ": /DATA/LEVEL1.BIN replaced: 5000 bytes (was 81420); 41 sectors rewritten (3 data, 37 "
                           "zeroed, 1 directory)\n");

    for (uint32_t i = 0; i < LEVEL1_SECTORS; ++i) {
        SCOPED_TRACE(i);
        const Sector s = ReadSectorAt(disc.path, LEVEL1 + i);
        std::vector<uint8_t> want(2048, 0);
        if (i * 2048 < bytes.size())
            std::memcpy(want.data(), bytes.data() + i * 2048, std::min<size_t>(2048, bytes.size() - i * 2048));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.begin() + 24));
        EXPECT_EQ(s[18], i == 2 ? 0x89 : 0x08);  // end of record and of file on the new last sector alone
        EXPECT_EQ(VerifyForm1Sector(s.data(), static_cast<int>(LEVEL1 + i)), 1);
    }
    EXPECT_EQ(FileLine(disc.path, "/DATA/LEVEL1.BIN"), "/DATA/LEVEL1.BIN      176       5000 form1     clean");
    const std::set<std::string> after = ScanLines(disc.path);
    for (const std::string &line : after)
        EXPECT_EQ(listed.count(line), 1u) << line;

    const CliRun restore = RunCli({"restore", disc.path, disc.backup});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(disc.path), before);
}

// Nothing is written, and no backup made, for what replace refuses; each
// refusal names its cause.
struct Refusal {
    const char *name;
    const char *path;
    size_t bytes;
    std::function<void(const std::string &image)> damage;
    std::string said;  // after "dravonis-cli: IMAGE: "
};

void AddLinkToLevel2(const std::string &image)
{
    Sector root = ReadSectorAt(image, ROOT);
    const auto records = Records(root);
    const size_t end = records.back().first + records.back().second;
    PutSampleDirectoryRecord(root.data() + end, "LINK.BIN;1", 10, LEVEL2 - 150, 24576, false,
                             SAMPLE_XA_FORM1 | SAMPLE_XA_PERMISSIONS, 0);
    BuildSector(root.data(), SECTOR_MODE2_FORM1, ROOT);
    WriteSectorAt(image, ROOT, root);
}

const Refusal Refusals[] = {
    {"TooLarge", "/data/level1.bin", 40 * 2048 + 1, nullptr,
     "NEW is 81921 bytes; /data/level1.bin has room for 81920: moving it would mean rebuilding the file system. "
     "Nothing was written."},
    {"UnknownPath", "/DATA/LEVEL3.BIN", 10, nullptr,
     "/DATA/LEVEL3.BIN: no such file in the disc's file system. Nothing was written."},
    {"Directory", "/DATA", 10, nullptr,
     "/DATA is a directory; replace puts a file in place of a file. Nothing was written."},
    {"HardLink", "/DATA/LEVEL2.BIN", 100, AddLinkToLevel2,
     "/DATA/LEVEL2.BIN shares its sectors with /LINK.BIN, which would change too; --force replaces it all the "
     "same. Nothing was written."},
    // Hundreds of bytes of the directory's padding: its records still
    // read, but no parity restores it, and its damage is not sealed in.
    {"DamagedDirectory", "/DATA/LEVEL1.BIN", 100,
     [](const std::string &image) {
         Sector dir = ReadSectorAt(image, DATA_DIR);
         for (int i = 1000; i < 1400; ++i)
             dir[24 + i] ^= 0x5A;
         WriteSectorAt(image, DATA_DIR, dir);
     },
     "the directory sector 173, which must be rewritten for /DATA/LEVEL1.BIN, is damaged beyond what its parity "
     "restores. Nothing was written."},
    // A dumper's fill: no subheader to keep.
    {"MissingFileSector", "/DATA/LEVEL1.BIN", 100, [](const std::string &image) { WriteSectorAt(image, 190, Sector{}); },
     "sector 190 of /DATA/LEVEL1.BIN is not a sector of the track's kind, or damaged beyond telling its form. Nothing "
     "was written."},
    {"Form2WrongSize", "/STREAM.XA", STREAM_SECTORS * 2336 - 1, nullptr,
     "NEW is 70079 bytes; /STREAM.XA takes exactly 70080: 30 sectors of 2336 bytes (subheader, data and EDC each). "
     "Nothing was written."},
    {"Form2SubheaderCopiesDiffer", "/STREAM.XA", STREAM_SECTORS * 2336, nullptr,
     "the two subheader copies of sector 0 of NEW (bytes 0 to 7) differ. Nothing was written."},
};

class CliReplaceRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(CliReplaceRefusal, WritesNothing)
{
    const Refusal &c = GetParam();
    SampleDisc disc;
    if (c.damage)
        c.damage(disc.path);
    const std::vector<uint8_t> before = ReadFileBytes(disc.path);
    const std::string input = disc.dir.File("NEW");
    WriteFile(input, SomeBytes(c.bytes, 3));  // random bytes: the subheader copies differ
    const CliRun run = RunCli({"replace", disc.path, c.path, input, "--backup", disc.backup});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    std::string said = c.said;
    for (size_t at = 0; (at = said.find("NEW", at)) != std::string::npos; at += input.size())
        said.replace(at, 3, input);
    EXPECT_EQ(run.err, "dravonis-cli: " + disc.path + ": " + said + "\n");
    EXPECT_EQ(ReadFileBytes(disc.path), before);
    EXPECT_FALSE(std::filesystem::exists(disc.backup));
}

INSTANTIATE_TEST_SUITE_P(Each, CliReplaceRefusal, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// The new bytes must be another file, and one that exists.
TEST(CliReplace, TheImageItselfOrAMissingFileIsNoReplacement)
{
    SampleDisc disc;
    const std::vector<uint8_t> before = ReadFileBytes(disc.path);
    const std::string otherName = disc.dir.File("same.bin");
    std::filesystem::create_hard_link(disc.path, otherName);
    const CliRun same = RunCli({"replace", disc.path, "/README.TXT", otherName});
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, "dravonis-cli: " + otherName + ": this is the image itself, not bytes to put in it. Nothing "
                        "was written.\n");
    const CliRun missing = RunCli({"replace", disc.path, "/README.TXT", disc.input});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find(disc.input + ": Error opening file"), std::string::npos) << missing.err;
    EXPECT_EQ(ReadFileBytes(disc.path), before);
}

// A file's sector whose second subheader copy is damaged keeps the
// subheader its EDC confirms.
TEST(CliReplace, AFileSectorKeepsTheSubheaderItsCodesConfirm)
{
    SampleDisc disc;
    Sector s = ReadSectorAt(disc.path, 180);
    s[22] ^= 0x01;
    WriteSectorAt(disc.path, 180, s);
    WriteFile(disc.input, SomeBytes(40 * 2048, 9));
    const CliRun run = RunCli({"replace", disc.path, "/DATA/LEVEL1.BIN", disc.input});
    ASSERT_EQ(run.status, 0) << run.err;
    const Sector after = ReadSectorAt(disc.path, 180);
    const uint8_t subheader[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
    EXPECT_TRUE(std::equal(subheader, subheader + 8, after.begin() + 16));
    EXPECT_EQ(VerifyForm1Sector(after.data(), 180), 1);
}

// --force replaces a hard-linked file all the same: both names get the new
// size.
TEST(CliReplace, ForceReplacesAHardLinkedFileUnderEveryName)
{
    SampleDisc disc;
    AddLinkToLevel2(disc.path);
    WriteFile(disc.input, SomeBytes(100, 5));
    const CliRun run = RunCli({"replace", disc.path, "/DATA/LEVEL2.BIN", disc.input, "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "173 00:02:23 directory");
    EXPECT_EQ(Lines(run.out).end()[-2], "172 00:02:22 directory");
    EXPECT_NE(FileLine(disc.path, "/DATA/LEVEL2.BIN").find(" 100 form1"), std::string::npos);
    EXPECT_NE(FileLine(disc.path, "/LINK.BIN").find(" 100 form1"), std::string::npos);
}

// A directory sector whose damage its parity restores is corrected as it
// is rewritten: the image comes out as from the same replace on the disc
// without that damage.
TEST(CliReplace, ACorrectableDirectorySectorIsCorrected)
{
    SampleDisc damaged, clean;
    Sector dir = ReadSectorAt(damaged.path, DATA_DIR);
    dir[24 + 96 + 2] ^= 0x21;  // the extent of LEVEL1.BIN's record
    WriteSectorAt(damaged.path, DATA_DIR, dir);
    ASSERT_NE(RunCli({"scan", damaged.path}).out.find("correctable:1 [directory /DATA]"), std::string::npos);
    for (const SampleDisc *disc : {&damaged, &clean}) {
        WriteFile(disc->input, SomeBytes(9000, 11));
        const CliRun run = RunCli({"replace", disc->path, "/DATA/LEVEL1.BIN", disc->input});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(ReadFileBytes(damaged.path), ReadFileBytes(clean.path));
    EXPECT_EQ(RunCli({"scan", damaged.path}).out.find("173 "), std::string::npos);
}

// A Form 2 file takes its sectors' 2336 bytes: each sector gets them with
// the Form 2 EDC, and one whose EDC was zero keeps a zero EDC; its size
// stays.
TEST(CliReplace, AForm2FileKeepsTheZeroEdcConvention)
{
    SampleDisc disc;
    Sector zeroEdc = ReadSectorAt(disc.path, STREAM + 3);
    std::memset(zeroEdc.data() + 2348, 0, 4);
    WriteSectorAt(disc.path, STREAM + 3, zeroEdc);
    const std::set<std::string> listed = ScanLines(disc.path);
    std::vector<uint8_t> bytes = SomeBytes(STREAM_SECTORS * 2336, 13);
    for (uint32_t i = 0; i < STREAM_SECTORS; ++i) {
        const Sector s = ReadSectorAt(disc.path, STREAM + i);
        std::memcpy(bytes.data() + i * 2336, s.data() + 16, 4);  // its subheader, twice
        std::memcpy(bytes.data() + i * 2336 + 4, s.data() + 16, 4);
    }
    WriteFile(disc.input, bytes);
    const CliRun run = RunCli({"replace", disc.path, "/stream.xa", disc.input});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), size_t(STREAM_SECTORS));
    for (uint32_t i = 0; i < STREAM_SECTORS; ++i) {
        SCOPED_TRACE(i);
        const Sector s = ReadSectorAt(disc.path, STREAM + i);
        EXPECT_TRUE(std::equal(s.begin() + 16, s.begin() + 2348, bytes.begin() + i * 2336));
        Sector built = s;
        BuildSector(built.data(), SECTOR_MODE2_FORM2, static_cast<int>(STREAM + i));
        if (i == 3)
            std::memset(built.data() + 2348, 0, 4);
        EXPECT_EQ(s, built);
    }
    EXPECT_NE(FileLine(disc.path, "/STREAM.XA").find(" 61440 form2 "), std::string::npos);
    // The stream's sector of a damaged subheader copy got both copies whole.
    std::set<std::string> after = listed;
    EXPECT_EQ(after.erase("240 00:03:15 subheader correctable:1 /STREAM.XA"), 1u);
    EXPECT_EQ(ScanLines(disc.path), after);
}

} // namespace

namespace {

// A file whose sectors lie past 99:59:74 (449999): no header can be written
// there (a BCD minute holds 99 at most), so the replace writes nothing. The
// volume reaches that far in a sparse file.
TEST(CliReplace, AFilePastTheLastHeaderAddressIsRefused)
{
    constexpr uint32_t FAR_BLOCK = 449'900;  // address 450050
    TestImage disc = HandMadeDisc::Make({{"A.BIN;1"}});
    uint8_t *pvd = disc.At(FIRST_ADDRESS + 16).data() + 24;
    for (int i = 0; i < 4; ++i) {
        pvd[80 + i] = static_cast<uint8_t>((FAR_BLOCK + 1) >> (8 * i));
        pvd[87 - i] = static_cast<uint8_t>((FAR_BLOCK + 1) >> (8 * i));
    }
    uint8_t *root = disc.At(FIRST_ADDRESS + HandMadeDisc::ROOT_BLOCK).data() + 24;
    size_t end = 0;
    while (root[end] != 0)
        end += root[end];
    PutSampleDirectoryRecord(root + end, "FAR.BIN;1", 9, FAR_BLOCK, 10, false,
                             SAMPLE_XA_PERMISSIONS | SAMPLE_XA_FORM1, 1);
    for (uint32_t block : {16u, HandMadeDisc::ROOT_BLOCK})
        BuildSector(disc.At(FIRST_ADDRESS + block).data(), SECTOR_MODE2_FORM1, static_cast<int>(FIRST_ADDRESS + block));

    TempDir dir;
    const std::string path = dir.File("far.bin"), input = dir.File("new.bin");
    std::vector<std::pair<uint32_t, Sector>> sectors;
    for (uint32_t a = 0; a < disc.sectors.size(); ++a)
        sectors.emplace_back(FIRST_ADDRESS + a, disc.sectors[a]);
    sectors.emplace_back(FIRST_ADDRESS + FAR_BLOCK, MakeSector(SECTOR_MODE2_FORM1, FIRST_ADDRESS + FAR_BLOCK));
    WriteSparseImage(path, FAR_BLOCK + 1, sectors);
    WriteFile(input, SomeBytes(10, 7));
    const Sector before = ReadSectorAt(path, FIRST_ADDRESS + FAR_BLOCK);

    const CliRun run = RunCli({"replace", path, "/FAR.BIN", input});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("sector 450050 of /FAR.BIN lies past 99:59:74 (449999), the last address a sector header "
                           "can hold."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadSectorAt(path, FIRST_ADDRESS + FAR_BLOCK), before);
}

} // namespace
