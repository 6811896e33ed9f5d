// `scan` and `repair` run in-process over the engine's in-memory file layer
// that fails on demand: what the user sees of each fault, and that the image
// keeps its length and every sector is its old or its new self.
#include "disc/backup.h"
#include "cli/commands.h"
#include "engine/image_file.h"
#include "fake_image_file.h"
#include "image_builder.h"
#include "cli/platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

int64_t Offset(uint32_t address)
{
    return static_cast<int64_t>(SectorOffset(address));
}

struct Outcome {
    int status;
    std::string out, err;
};

using Command = int (*)(const Arguments &, std::string &);

// A command as main runs it, with no usage error expected.
int RunCommand(Command command, const Arguments &args)
{
    std::string usage;
    const int status = command(args, usage);
    EXPECT_EQ(usage, "");
    return status;
}

Outcome RunInProcess(Command command, const std::vector<std::string> &more = {},
                     const std::string &jobs = "")
{
    Arguments args;
    if (!jobs.empty())
        args.options["--jobs"] = {jobs};
    args.positional = {TheFakeImage.path};
    args.positional.insert(args.positional.end(), more.begin(), more.end());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunCommand(command, args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// Faults while the scan walks the image (sector 190, or the first seek).
const FileFault ScanFaults[] = {
    {"read error", &FakeImageFile::failReadAt, 1000, 190},
    {"short read", &FakeImageFile::shortReadAt, 1000, 190},
    {"seek error", &FakeImageFile::failSeekTo, 0, SCAN_FIRST_ADDRESS},
};

// Faults while the repair rewrites sector 200.
const FileFault WriteFaults[] = {
    {"write error", &FakeImageFile::failWriteAt, 0, 200},
    {"short write", &FakeImageFile::shortWriteAt, 0, 200},
    {"disk full inside the sector", &FakeImageFile::diskFullFrom, 1000, 200},
    {"disk full from the sector on", &FakeImageFile::diskFullFrom, 0, 200},
};

class CliFaultTest : public testing::Test {
protected:
    TestImage image;

    // 60 sectors, 180 and 200 with a damaged EDC.
    void SetUp() override
    {
        image = TestImage::Clean(60);
        for (uint32_t a : {180u, 200u})
            image.At(a)[2073] ^= 1;
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = image.Bytes();
        // main's first step, which these in-process runs skip.
        CatchStopRequests();
    }
    void TearDown() override { ForgetStopRequest(); }
};

TEST_F(CliFaultTest, ScanAndRepairStopAtAReadFaultAndWriteNothing)
{
    for (const FileFault &f : ScanFaults) {
        SCOPED_TRACE(f.name);
        for (auto command : {ScanCommand, RepairCommand}) {
            SetUp();
            f.Inject();
            const Outcome run = RunInProcess(command);
            EXPECT_EQ(run.status, EXIT_ERROR);
            const std::string text = "Error reading file at sector " + std::to_string(f.sector) + ".";
            EXPECT_NE(run.err.find("dravonis-cli: fake.bin: " + text), std::string::npos) << run.err;
            EXPECT_TRUE(TheFakeImage.writeLog.empty());
            EXPECT_EQ(TheFakeImage.bytes, image.Bytes());
            EXPECT_FALSE(TheFakeImage.isOpen);
        }
    }
}

// Many threads read the image at once: the walk still ends at the first
// sector that cannot be read whole, with the same rows and the same lines.
TEST_F(CliFaultTest, ReadFaultsGiveTheSameAccountOnAnyNumberOfThreads)
{
    image = TestImage::Clean(1200);
    for (uint32_t a = 175; a < 1350; a += 29)
        image.At(a)[2073] ^= 1;
    for (const FileFault &f : ScanFaults) {
        for (const uint32_t sector : {172u, 219u, 220u, 700u, 1349u}) {
            SCOPED_TRACE(testing::Message() << f.name << " at " << sector);
            std::vector<Outcome> runs;
            for (auto command : {ScanCommand, RepairCommand}) {
                for (const char *jobs : {"1", "2", "7"}) {
                    TheFakeImage = FakeImageFile();
                    TheFakeImage.bytes = image.Bytes();
                    f.Inject(sector);
                    runs.push_back(RunInProcess(command, {}, jobs));
                }
            }
            // A seek fails only where a read starts: at a block's first
            // sector (every 48 from 172), as on one thread.
            const bool strikes = f.where != &FakeImageFile::failSeekTo || (sector - SCAN_FIRST_ADDRESS) % 48 == 0;
            if (strikes) {
                EXPECT_EQ(runs[0].status, EXIT_ERROR);
                EXPECT_NE(runs[0].err.find("Error reading file at sector " + std::to_string(sector) + "."),
                          std::string::npos)
                    << runs[0].err;
            }
            EXPECT_EQ(runs[0].out.empty(), sector <= 175);
            for (size_t i = 1; i < runs.size(); ++i) {
                const Outcome &first = runs[i < 3 ? 0 : 3];
                EXPECT_EQ(runs[i].status, first.status) << i;
                EXPECT_EQ(runs[i].err, first.err) << i;
                EXPECT_EQ(runs[i].out, first.out) << i;
            }
        }
    }
}

TEST_F(CliFaultTest, RepairReportsTheSectorItCouldNotWriteAndKeepsItsOldBytes)
{
    for (const FileFault &f : WriteFaults) {
        SCOPED_TRACE(f.name);
        SetUp();
        f.Inject();

        const Outcome run = RunInProcess(RepairCommand);

        EXPECT_EQ(run.status, EXIT_ERROR);
        EXPECT_EQ(run.out, "180 00:02:30 edc codes regenerated\n200 00:02:50 edc codes failed\n");
        EXPECT_NE(run.err.find("1 sector could not be regenerated."), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("1 sector rewritten, 1 failed"), std::string::npos) << run.err;
        EXPECT_TRUE(TheFakeImage.WroteOnlySectorsAt({Offset(180), Offset(200)}));
        TestImage expected = image;
        RebuildForm1Sector(expected.At(180).data(), 180);
        EXPECT_EQ(TheFakeImage.bytes, expected.Bytes());
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
}

// The same with --correct on a sector whose data its parity restores: the
// corrected sector goes through the same write, and a torn one is undone.
TEST_F(CliFaultTest, ACorrectionThatCouldNotBeWrittenKeepsTheOldBytes)
{
    for (const FileFault &f : WriteFaults) {
        SCOPED_TRACE(f.name);
        SetUp();
        image.At(200)[2073] ^= 1;  // the EDC as it was, and one data byte wrong
        image.At(200)[700] ^= 0x04;
        TheFakeImage.bytes = image.Bytes();
        f.Inject();

        Arguments args;
        args.positional = {TheFakeImage.path};
        args.options["--correct"] = {};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunCommand(RepairCommand, args);
        const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, EXIT_ERROR);
        EXPECT_EQ(out, "180 00:02:30 edc codes regenerated\n200 00:02:50 edc,ecc-p,ecc-q correctable:1 failed\n");
        EXPECT_NE(err.find("1 sector could not be rewritten (corrected or regenerated)."), std::string::npos) << err;
        EXPECT_NE(err.find("1 sector rewritten (0 corrected, 1 regenerated), 1 failed"), std::string::npos) << err;
        TestImage expected = image;
        RebuildForm1Sector(expected.At(180).data(), 180);
        EXPECT_EQ(TheFakeImage.bytes, expected.Bytes());
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
}

TEST_F(CliFaultTest, AFailedFlushOrCloseOfTheImageIsAnError)
{
    for (bool FakeImageFile::*fault : {&FakeImageFile::failSync, &FakeImageFile::failClose}) {
        SetUp();
        TheFakeImage.*fault = true;
        const Outcome run = RunInProcess(RepairCommand);
        EXPECT_EQ(run.status, EXIT_ERROR);
        EXPECT_EQ(run.out, "180 00:02:30 edc codes regenerated\n200 00:02:50 edc codes regenerated\n");
        EXPECT_NE(run.err.find("fake.bin: Error writing file: flushing or closing the image failed"), std::string::npos)
            << run.err;
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
    // A clean repair flushes the image before it reports success.
    SetUp();
    const Outcome run = RunInProcess(RepairCommand);
    EXPECT_EQ(run.status, EXIT_CLEAN) << run.err;
    EXPECT_EQ(TheFakeImage.syncs, 1);
}

// A stop request (Ctrl+C) while a sector is written: that sector is
// finished, the rest are left, the image is flushed, and the account says
// what was and was not written.
TEST_F(CliFaultTest, AStopRequestFinishesTheSectorAndAccountsForTheRest)
{
    TheFakeImage.afterWrite = [] { raise(SIGINT); };
    const Outcome run = RunInProcess(RepairCommand);
    EXPECT_EQ(run.status, EXIT_ERROR);
    EXPECT_EQ(run.out, "180 00:02:30 edc codes regenerated\n");
    EXPECT_NE(run.err.find("fake.bin: interrupted: 1 sector rewritten, 1 not written"), std::string::npos) << run.err;
    EXPECT_EQ(TheFakeImage.syncs, 1);
    TestImage expected = image;
    RebuildForm1Sector(expected.At(180).data(), 180);
    EXPECT_EQ(TheFakeImage.bytes, expected.Bytes());
}

TEST_F(CliFaultTest, ARepairWithABackupWritesItBeforeTheImage)
{
    const Outcome run = [&] {
        Arguments a;
        a.positional = {TheFakeImage.path};
        a.options["--backup"] = {"fake.dvb"};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunCommand(RepairCommand, a);
        std::string out = testing::internal::GetCapturedStdout();
        return Outcome{status, out, testing::internal::GetCapturedStderr()};
    }();
    EXPECT_EQ(run.status, EXIT_CLEAN) << run.err;
    ASSERT_EQ(TheFakeImage.created.size(), 1u);
    const std::vector<uint8_t> &backup = TheFakeImage.created[0].bytes;
    ASSERT_EQ(backup.size(), 24u + 2 * 2364u);
    EXPECT_EQ(Crc32(backup.data(), 20), backup[20] | backup[21] << 8 | backup[22] << 16 | uint32_t{backup[23]} << 24);
    EXPECT_TRUE(std::equal(backup.begin() + 24 + 8, backup.begin() + 24 + 8 + CD_SECTOR_SIZE,
                           image.Bytes().begin() + Offset(180)));
    EXPECT_EQ(TheFakeImage.folderSyncs, 1);  // its name is on the disk too

    // Read again while the backup exists: refused, nothing written.
    SetUp();
    TheFakeImage.existingPath = "fake.dvb";
    Arguments again;
    again.positional = {TheFakeImage.path};
    again.options["--backup"] = {"fake.dvb"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand(RepairCommand, again), EXIT_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("fake.dvb: The backup file already exists"),
              std::string::npos);
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
}

// ---- Restore, with the guarantees of repair --------------------------------

class CliRestoreFaultTest : public CliFaultTest {
protected:
    TestImage repaired;

    // The repair of SetUp's image with a backup "fake.dvb", done without a
    // fault; the image is left repaired and the fake's counters cleared.
    void SetUp() override
    {
        CliFaultTest::SetUp();
        Arguments args;
        args.positional = {TheFakeImage.path};
        args.options["--backup"] = {"fake.dvb"};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(RunCommand(RepairCommand, args), EXIT_CLEAN);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        repaired = image;
        for (uint32_t a : {180u, 200u})
            RebuildForm1Sector(repaired.At(a).data(), static_cast<int>(a));
        ASSERT_EQ(TheFakeImage.bytes, repaired.Bytes());
        TheFakeImage.writeLog.clear();
        TheFakeImage.syncs = 0;
    }

    Outcome Restore(const std::string &backup = "fake.dvb") { return RunInProcess(RestoreCommand, {backup}); }

    // The image with sector 180 restored and 200 as the repair left it.
    std::vector<uint8_t> HalfRestored()
    {
        TestImage half = repaired;
        half.At(180) = image.At(180);
        return half.Bytes();
    }
};

// Ctrl+C while a sector is written back: that sector is finished, the rest
// are left, the image is flushed, the account says so; a second restore of
// the same backup finishes the job.
TEST_F(CliRestoreFaultTest, AStopRequestFinishesTheSectorAndASecondRestoreTheJob)
{
    TheFakeImage.afterWrite = [] { raise(SIGINT); };
    const Outcome run = Restore();
    EXPECT_EQ(run.status, EXIT_ERROR);
    EXPECT_EQ(run.out, "180 00:02:30 restored\n");
    EXPECT_NE(run.err.find("fake.bin: interrupted: 1 sector restored, 1 not restored"), std::string::npos) << run.err;
    EXPECT_EQ(TheFakeImage.syncs, 1);
    EXPECT_EQ(TheFakeImage.bytes, HalfRestored());

    TheFakeImage.afterWrite = nullptr;
    ForgetStopRequest();
    const Outcome again = Restore();
    EXPECT_EQ(again.status, EXIT_CLEAN) << again.err;
    EXPECT_EQ(TheFakeImage.bytes, image.Bytes());
}

// A write that fails part-way is undone, so the sector still holds what the
// repair wrote, and the retry accepts it and finishes.
TEST_F(CliRestoreFaultTest, ATornWriteIsUndoneAndTheRetryFinishes)
{
    for (const FileFault &f : WriteFaults) {
        SCOPED_TRACE(f.name);
        SetUp();
        f.Inject();
        const Outcome run = Restore();
        EXPECT_EQ(run.status, EXIT_ERROR);
        EXPECT_EQ(run.out, "180 00:02:30 restored\n");
        EXPECT_NE(run.err.find("fake.bin: Error writing file; the image is only partly restored."), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("fake.bin: 1 sector restored, 1 not restored"), std::string::npos) << run.err;
        EXPECT_EQ(TheFakeImage.bytes, HalfRestored());

        TheFakeImage.failWriteAt = TheFakeImage.shortWriteAt = TheFakeImage.diskFullFrom = -1;
        const Outcome again = Restore();
        EXPECT_EQ(again.status, EXIT_CLEAN) << again.err;
        EXPECT_EQ(TheFakeImage.bytes, image.Bytes());
    }
}

// The words name what failed: the backup's read, or the image's flush.
TEST_F(CliRestoreFaultTest, AFailedReadOfTheBackupOrFlushOfTheImageIsNamed)
{
    // The second record becomes unreadable once the first sector is back.
    TheFakeImage.afterWrite = [] { TheFakeImage.failNewFileReadAt = 24 + 2364 + 100; };
    const Outcome read = Restore();
    EXPECT_EQ(read.status, EXIT_ERROR);
    EXPECT_NE(read.err.find("fake.dvb: Error reading the backup file; the image is only partly restored."),
              std::string::npos)
        << read.err;
    EXPECT_EQ(read.err.find("Error writing"), std::string::npos) << read.err;
    EXPECT_EQ(TheFakeImage.bytes, HalfRestored());

    SetUp();
    TheFakeImage.failSync = true;
    const Outcome flush = Restore();
    EXPECT_EQ(flush.status, EXIT_ERROR);
    EXPECT_EQ(flush.out, "180 00:02:30 restored\n200 00:02:50 restored\n");
    EXPECT_NE(flush.err.find("fake.bin: Error writing file: flushing or closing the image failed; the sectors "
                             "written may not have reached the disk."),
              std::string::npos)
        << flush.err;
    EXPECT_EQ(flush.err.find("partly restored"), std::string::npos) << flush.err;
}

TEST_F(CliRestoreFaultTest, TheImageAsItsOwnBackupIsRefused)
{
    const Outcome run = Restore(TheFakeImage.path);
    EXPECT_EQ(run.status, EXIT_ERROR);
    EXPECT_EQ(run.err, "dravonis-cli: fake.bin: The backup is the image itself; nothing was restored.\n");
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
}

// A stop request while the backup is written: the backup of a repair that
// will not run is deleted, and the image is not touched.
TEST_F(CliFaultTest, AStopRequestWhileTheBackupIsWrittenDeletesItAndWritesNothing)
{
    TheFakeImage.afterNewFileWrite = [] { raise(SIGINT); };
    Arguments args;
    args.positional = {TheFakeImage.path};
    args.options["--backup"] = {"fake.dvb"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand(RepairCommand, args), EXIT_ERROR);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("fake.bin: interrupted while writing the backup; the backup was deleted and nothing was "
                       "written"),
              std::string::npos)
        << err;
    ASSERT_EQ(TheFakeImage.created.size(), 1u);
    EXPECT_TRUE(TheFakeImage.created[0].discarded);
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
}

// `sample` answers a stop request too, and leaves no partial file.
TEST_F(CliFaultTest, AStopRequestDuringSampleDeletesThePartialFile)
{
    TheFakeImage.afterNewFileWrite = [] { raise(SIGINT); };
    Arguments args;
    args.positional = {"new.bin"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand(SampleCommand, args), EXIT_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dravonis-cli: new.bin: interrupted; the partial file was deleted.\n");
    ASSERT_EQ(TheFakeImage.created.size(), 1u);
    EXPECT_TRUE(TheFakeImage.created[0].discarded);
}

TEST(Crc32, MatchesTheCheckValue)
{
    const char text[] = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t *>(text), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

} // namespace
