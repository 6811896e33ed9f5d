// `repair` and `restore`: what is rewritten, what is refused, and the backup
// that gives the original file back byte for byte.
#include "cli_runner.h"
#include "image_builder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A 90-sector image whose sectors 180, 200 and 230 carry damage that a
// rebuild mends completely (sync, ECC, header address), and its clean twin.
class CliRepair : public testing::Test {
protected:
    void SetUp() override
    {
        clean = TestImage::Clean(90);
        TestImage damaged = clean;
        damaged.At(180)[7] = 0x00;
        damaged.At(200)[2300] ^= 0x22;
        WriteSectorHeader(damaged.At(230).data(), SECTOR_MODE2_FORM1, 231);
        damaged.WriteTo(image);
        original = ReadFileBytes(image);
    }

    TempDir dir;
    const std::string image = dir.File("game.bin");
    const std::string backup = dir.File("game.dvb");
    TestImage clean;
    std::vector<uint8_t> original;
};

TEST_F(CliRepair, RewritesEveryListedSectorThenTheScanIsClean)
{
    const CliRun run = RunCli({"repair", image});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "180 00:02:30 sync regenerated\n"
                       "200 00:02:50 ecc-q regenerated\n"
                       "230 00:03:05 address regenerated\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + image + ": 3 sectors rewritten\n");
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
    EXPECT_FALSE(std::filesystem::exists(backup));

    const CliRun rescan = RunCli({"scan", image});
    EXPECT_EQ(rescan.status, 0);
    EXPECT_EQ(rescan.out, "");
}

TEST_F(CliRepair, SectorOptionLimitsTheRepair)
{
    const CliRun run = RunCli({"repair", image, "--sector", "200", "--sector=230"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "200 00:02:50 ecc-q regenerated\n230 00:03:05 address regenerated\n");
    const CliRun rescan = RunCli({"scan", image});
    EXPECT_EQ(rescan.status, 1);
    EXPECT_EQ(rescan.out, "180 00:02:30 sync\n");

    // Comma lists name several at once.
    EXPECT_EQ(RunCli({"repair", image, "--sector", "180,180"}).out, "180 00:02:30 sync regenerated\n");
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
}

TEST_F(CliRepair, AnUnlistedAddressIsRefusedAndNothingIsWritten)
{
    const CliRun run = RunCli({"repair", image, "--sector", "200", "--sector", "201", "--backup", backup});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dravonis-cli: " + image + ": sector 201 is not listed by the scan; nothing was written\n");
    EXPECT_EQ(ReadFileBytes(image), original);
    EXPECT_FALSE(std::filesystem::exists(backup));
}

TEST_F(CliRepair, BackupThenRestoreGivesBackTheOriginalFile)
{
    const CliRun repair = RunCli({"repair", image, "--backup", backup, "--sector", "180,230"});
    ASSERT_EQ(repair.status, 0) << repair.err;

    // Header, then each record: address and the sector as it was.
    const std::vector<uint8_t> saved = ReadFileBytes(backup);
    ASSERT_EQ(saved.size(), 24u + 2 * 2356u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), "DRAVBAK1");
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = size << 8 | saved[8 + i];
    EXPECT_EQ(size, original.size());
    EXPECT_EQ(saved[16], 2);
    EXPECT_EQ(saved[24], 180);
    EXPECT_EQ(saved[24 + 2356], 230);
    EXPECT_TRUE(std::equal(saved.begin() + 28, saved.begin() + 28 + CD_SECTOR_SIZE,
                           original.begin() + SectorOffset(180)));
    EXPECT_NE(ReadFileBytes(image), original);

    const CliRun restore = RunCli({"restore", image, backup});
    EXPECT_EQ(restore.status, 0);
    EXPECT_EQ(restore.out, "180 00:02:30 restored\n230 00:03:05 restored\n");
    EXPECT_EQ(restore.err, "dravonis-cli: " + image + ": 2 sectors restored\n");
    EXPECT_EQ(ReadFileBytes(image), original);
}

TEST_F(CliRepair, AnExistingBackupFileIsNeverOverwritten)
{
    { std::ofstream(backup) << "an older backup"; }
    const CliRun run = RunCli({"repair", image, "--backup", backup});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(backup + ": The backup file already exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(image), original);
    const std::vector<uint8_t> kept = ReadFileBytes(backup);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older backup");
}

TEST_F(CliRepair, RestoreRefusesAnUnsoundBackupAndWritesNothing)
{
    ASSERT_EQ(RunCli({"repair", image, "--backup", backup}).status, 0);
    const std::vector<uint8_t> repaired = ReadFileBytes(image);
    const std::vector<uint8_t> good = ReadFileBytes(backup);

    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> spoil;
        const char *text;
    };
    const Case cases[] = {
        {"truncated", [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }, "truncated or damaged"},
        {"trailing byte", [](std::vector<uint8_t> &b) { b.push_back(0); }, "truncated or damaged"},
        {"addresses out of order", [](std::vector<uint8_t> &b) { b[24 + 2356] = 170; }, "truncated or damaged"},
        {"past the end", [](std::vector<uint8_t> &b) { b[24 + 2 * 2356] = 250; }, "truncated or damaged"},
        {"other image size", [](std::vector<uint8_t> &b) { b[8] ^= 1; }, "an image of another size"},
        {"not a backup", [](std::vector<uint8_t> &b) { b[0] = 'X'; }, "isn't a Dravonis backup"},
        {"empty", [](std::vector<uint8_t> &b) { b.clear(); }, "isn't a Dravonis backup"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> spoilt = good;
        c.spoil(spoilt);
        const std::string path = dir.File("spoilt.dvb");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(spoilt.data()), static_cast<std::streamsize>(spoilt.size()));
        const CliRun run = RunCli({"restore", image, path});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(image), repaired);
    }
    const CliRun missing = RunCli({"restore", image, dir.File("none.dvb")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "dravonis-cli: " + dir.File("none.dvb") + ": Error opening file.\n");
    const CliRun noImage = RunCli({"restore", dir.File("none.bin"), backup});
    EXPECT_EQ(noImage.status, 2);
    EXPECT_EQ(noImage.err, "dravonis-cli: " + dir.File("none.bin") + ": Error opening file.\n");
}

TEST_F(CliRepair, NothingListedMeansNothingToDo)
{
    clean.WriteTo(image);
    const CliRun run = RunCli({"repair", image, "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dravonis-cli: " + image + ": 0 sectors rewritten\n");
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
}

TEST_F(CliRepair, JsonLinesCarryTheOutcome)
{
    const CliRun run = RunCli({"repair", image, "--json", "--sector", "200"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    std::map<std::string, std::string> f;
    ASSERT_TRUE(ParseJsonObject(lines[0], f)) << lines[0];
    const std::map<std::string, std::string> expected{
        {"address", "200"}, {"msf", "00:02:50"}, {"reasons", "ecc-q"}, {"outcome", "regenerated"}};
    EXPECT_EQ(f, expected);
}

} // namespace
