// The repair's backup in-process, over real files: what WriteBackup records
// and when it leaves no file, and each check RestoreBackup makes before it
// writes anything back.
#include "disc/backup.h"
#include "backup_bytes.h"
#include "damaged_image.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

enum { HEADER = BACKUP_HEADER, RECORD = BACKUP_RECORD, OLD_RECORD = BACKUP_OLD_RECORD, FIRST = 150 };

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int64_t OffsetOf(uint32_t address)
{
    return static_cast<int64_t>(SectorOffset(address));
}

// A 90-sector image (addresses 150..239) whose sectors 180, 200 and 230 a
// regeneration mends completely, open as a repair holds it; its backup of
// those three, and the image as the repair leaves it (the clean twin).
class BackupTest : public testing::Test {
protected:
    void SetUp() override
    {
        clean = TestImage::Clean(90);
        damaged = DamagedTwin(clean);
        damaged.WriteTo(imagePath);
        original = ReadFileBytes(imagePath);
        image = OpenExistingFile(imagePath.c_str(), FILE_READ_WRITE, nullptr);
        ASSERT_NE(image, INVALID_IMAGE_HANDLE);
    }
    void TearDown() override { CloseImageFile(image); }

    static std::vector<PlannedWrite> Writes()
    {
        return {{180, SECTOR_MODE2_FORM1}, {200, SECTOR_MODE2_FORM1}, {230, SECTOR_MODE2_FORM1}};
    }
    BackupFailure Backup(const std::vector<PlannedWrite> &writes, const std::function<bool()> &stop = [] {
        return false;
    })
    {
        BackupFailure failure;
        const bool written = WriteBackup(image, FIRST, writes, backupPath, stop, failure);
        EXPECT_EQ(written, failure.problem == BackupProblem::NONE);
        return failure;
    }
    // The repair's writes, as a regeneration makes them.
    void Repair()
    {
        for (const PlannedWrite &w : Writes())
            WriteSectorAt(imagePath, w.address, clean.At(w.address));
    }
    bool Restore(const std::string &path, bool force = false,
                 const std::function<int64_t(uint32_t)> &offsetOf = OffsetOf)
    {
        report = RestoreReport{};
        failure = BackupFailure{};
        return RestoreBackup(image, offsetOf, path, force, steps, report, failure);
    }

    TempDir dir;
    const std::string imagePath = dir.File("game.bin");
    const std::string backupPath = dir.File("game.dvb");
    TestImage clean, damaged;
    std::vector<uint8_t> original;
    ImageHandle image = INVALID_IMAGE_HANDLE;
    RestoreSteps steps{[] { return false; }, [](uint32_t) { return true; }};
    RestoreReport report;
    BackupFailure failure;
};

TEST_F(BackupTest, WriteBackupRecordsEachSectorAsItWasAndWhatItWillBe)
{
    std::vector<PlannedWrite> writes = Writes();
    writes.push_back({239, SECTOR_MODE2_FORM1, REWRITE_REGENERATE, true, 0x12345678u});
    ASSERT_EQ(Backup(writes).problem, BackupProblem::NONE);
    const std::vector<uint8_t> b = ReadFileBytes(backupPath);
    ASSERT_EQ(b.size(), size_t(HEADER + 4 * RECORD));
    EXPECT_EQ(std::memcmp(b.data(), "DRAVBAK2", 8), 0);
    EXPECT_EQ(GetLe(b.data() + 8, 8), original.size());
    EXPECT_EQ(GetLe(b.data() + 16, 4), 4u);
    EXPECT_EQ(GetLe(b.data() + 20, 4), ReferenceCrc32(b.data(), 20));
    for (size_t i = 0; i < writes.size(); ++i) {
        const uint8_t *r = b.data() + HEADER + i * RECORD;
        const uint32_t address = writes[i].address;
        SCOPED_TRACE(address);
        EXPECT_EQ(GetLe(r, 4), address);
        // A replaced sector's CRC is the one given; a rewrite's is of the
        // sector its regeneration makes.
        EXPECT_EQ(GetLe(r + 4, 4), writes[i].replaced ? writes[i].writtenCrc
                                                      : ReferenceCrc32(clean.At(address).data(), CD_SECTOR_SIZE));
        EXPECT_EQ(std::memcmp(r + 8, original.data() + SectorOffset(address), CD_SECTOR_SIZE), 0);
        EXPECT_EQ(GetLe(r + RECORD - 4, 4), ReferenceCrc32(r, RECORD - 4));
    }
    EXPECT_EQ(ReadFileBytes(imagePath), original);
}

// A backup is never written over anything, and one that fails part-way
// leaves no file behind, under its name or another.
TEST_F(BackupTest, WriteBackupThatFailsLeavesNoFile)
{
    WriteBytes(backupPath, {'o', 'l', 'd'});
    BackupFailure taken = Backup(Writes());
    EXPECT_EQ(taken.problem, BackupProblem::CREATE_FAILED);
    EXPECT_EQ(taken.open, OPEN_EXISTS);
    EXPECT_EQ(ReadFileBytes(backupPath), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::filesystem::remove(backupPath);
    std::filesystem::create_directory(backupPath);
    taken = Backup(Writes());
    EXPECT_EQ(taken.problem, BackupProblem::CREATE_FAILED);
    EXPECT_EQ(taken.open, OPEN_FOLDER);
    std::filesystem::remove(backupPath);

    struct Case {
        const char *name;
        uint32_t address;  // the last write's
        bool stop;
        BackupProblem problem;
    };
    const Case cases[] = {
        {"before the file's first sector", 149, false, BackupProblem::IMAGE_READ},
        {"past the image's end", 240, false, BackupProblem::IMAGE_READ},
        {"a stop request", 230, true, BackupProblem::STOPPED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PlannedWrite> writes = Writes();
        writes.back().address = c.address;
        int asked = 0;
        const BackupFailure failure = Backup(writes, [&] { return c.stop && ++asked == 3; });
        EXPECT_EQ(failure.problem, c.problem);
        EXPECT_EQ(failure.aboutImage, c.problem == BackupProblem::IMAGE_READ);
        EXPECT_EQ(failure.address, c.problem == BackupProblem::IMAGE_READ ? c.address : 0u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only the image";
    }
    EXPECT_EQ(ReadFileBytes(imagePath), original);
}

TEST_F(BackupTest, RestorePutsBackEverySectorInOrder)
{
    ASSERT_EQ(Backup(Writes()).problem, BackupProblem::NONE);
    Repair();
    std::vector<uint32_t> told;
    steps.onRestored = [&](uint32_t address) {
        told.push_back(address);
        return true;
    };
    EXPECT_TRUE(Restore(backupPath));
    EXPECT_EQ(failure.problem, BackupProblem::NONE);
    EXPECT_EQ(report.restored, (std::vector<uint32_t>{180, 200, 230}));
    EXPECT_EQ(told, report.restored);
    EXPECT_EQ(report.records, 3u);
    EXPECT_FALSE(report.oldFormat);
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(ReadFileBytes(imagePath), original);
}

// Each check of the backup file itself, one case each: nothing is written
// back on any of them.
TEST_F(BackupTest, RestoreRefusesAnUnsoundBackupAndWritesNothing)
{
    ASSERT_EQ(Backup(Writes()).problem, BackupProblem::NONE);
    Repair();
    const std::vector<uint8_t> repaired = ReadFileBytes(imagePath), good = ReadFileBytes(backupPath);
    const auto sealed = [](std::function<void(std::vector<uint8_t> &)> change) {
        return [change](std::vector<uint8_t> &b) {
            change(b);
            Reseal(b);
        };
    };
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> spoil;
        BackupProblem problem;
        uint64_t address;
    };
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t> &b) { b.clear(); }, BackupProblem::NOT_BACKUP, 0},
        {"another magic", [](std::vector<uint8_t> &b) { b[0] = 'X'; }, BackupProblem::NOT_BACKUP, 0},
        {"the first format's magic with a checksum", [](std::vector<uint8_t> &b) { b[7] = '1'; },
         BackupProblem::NOT_BACKUP, 0},
        {"a flipped byte in the header", [](std::vector<uint8_t> &b) { b[9] ^= 1; }, BackupProblem::CHECKSUM, 0},
        {"a flipped byte in a sector", [](std::vector<uint8_t> &b) { b[HEADER + RECORD + 1000] ^= 1; },
         BackupProblem::CHECKSUM, 0},
        {"another image's size", sealed([](std::vector<uint8_t> &b) { b[8] ^= 1; }), BackupProblem::OTHER_SIZE, 0},
        {"truncated", [](std::vector<uint8_t> &b) { b.pop_back(); }, BackupProblem::DAMAGED, 0},
        {"a trailing byte", [](std::vector<uint8_t> &b) { b.push_back(0); }, BackupProblem::DAMAGED, 0},
        {"a count past the records", sealed([](std::vector<uint8_t> &b) { b[16] = 4; }), BackupProblem::DAMAGED, 0},
        {"addresses out of order", sealed([](std::vector<uint8_t> &b) { b[HEADER + RECORD] = 170; }),
         BackupProblem::DAMAGED, 0},
        {"an address below 150", sealed([](std::vector<uint8_t> &b) { b[HEADER] = 149; }), BackupProblem::DAMAGED, 0},
        {"a sector past the image", sealed([](std::vector<uint8_t> &b) { b[HEADER + 2 * RECORD] = 240; }),
         BackupProblem::OUTSIDE_TRACKS, 240},
    };
    const std::string path = dir.File("spoilt.dvb");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> spoilt = good;
        c.spoil(spoilt);
        WriteBytes(path, spoilt);
        EXPECT_FALSE(Restore(path));
        EXPECT_EQ(failure.problem, c.problem);
        EXPECT_EQ(failure.address, c.address);
        EXPECT_FALSE(failure.aboutImage);
        EXPECT_TRUE(report.restored.empty());
        EXPECT_EQ(ReadFileBytes(imagePath), repaired);
    }
}

// The files concerned: the backup must be one that opens, other than the
// image, and each sector it holds must lie in a track.
TEST_F(BackupTest, RestoreRefusesTheImageItselfAnUnopenedBackupAndASectorOfNoTrack)
{
    ASSERT_EQ(Backup(Writes()).problem, BackupProblem::NONE);
    Repair();
    const std::vector<uint8_t> repaired = ReadFileBytes(imagePath);
    EXPECT_FALSE(Restore(imagePath));
    EXPECT_EQ(failure.problem, BackupProblem::IS_IMAGE);
    EXPECT_FALSE(Restore(dir.File("none.dvb")));
    EXPECT_EQ(failure.problem, BackupProblem::OPEN_FAILED);
    EXPECT_EQ(failure.open, OPEN_MISSING);
    EXPECT_FALSE(Restore(backupPath, false, [](uint32_t address) { return address == 230 ? -1 : OffsetOf(address); }));
    EXPECT_EQ(failure.problem, BackupProblem::OUTSIDE_TRACKS);
    EXPECT_EQ(failure.address, 230u);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(ReadFileBytes(imagePath), repaired);
}

// Each sector of the image must be as the repair left it: rewritten (its
// CRC the one recorded), or never reached (its bytes the backup's). One
// changed since is refused, unless forced.
TEST_F(BackupTest, RestoreGoesOnlyOntoTheImageAsTheRepairLeftIt)
{
    ASSERT_EQ(Backup(Writes()).problem, BackupProblem::NONE);
    // Rewritten: 180 and 200. Not reached: 230.
    WriteSectorAt(imagePath, 180, clean.At(180));
    WriteSectorAt(imagePath, 200, clean.At(200));
    EXPECT_TRUE(Restore(backupPath)) << static_cast<int>(failure.problem);
    EXPECT_EQ(ReadFileBytes(imagePath), original);

    Repair();
    Sector edited = clean.At(200);
    edited[100] ^= 1;
    WriteSectorAt(imagePath, 200, edited);
    const std::vector<uint8_t> before = ReadFileBytes(imagePath);
    EXPECT_FALSE(Restore(backupPath));
    EXPECT_EQ(failure.problem, BackupProblem::CHANGED);
    EXPECT_EQ(failure.address, 200u);
    EXPECT_TRUE(failure.aboutImage);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(ReadFileBytes(imagePath), before);

    EXPECT_TRUE(Restore(backupPath, true));
    EXPECT_EQ(ReadFileBytes(imagePath), original);
}

// A backup of the first format carries no checksums: nothing can be
// checked, and it is restored as it stands, said so in the report.
TEST_F(BackupTest, RestoresABackupOfTheFirstFormatWithoutChecks)
{
    std::vector<uint8_t> b(HEADER + 2 * OLD_RECORD, 0);
    std::memcpy(b.data(), "DRAVBAK1", 8);
    PutLe(b.data() + 8, original.size(), 8);
    PutLe(b.data() + 16, 2, 4);
    const uint32_t addresses[] = {180, 230};
    for (size_t i = 0; i < 2; ++i) {
        uint8_t *r = b.data() + HEADER + i * OLD_RECORD;
        const uint32_t address = addresses[i];
        PutLe(r, address, 4);
        std::memcpy(r + 4, original.data() + SectorOffset(address), CD_SECTOR_SIZE);
    }
    WriteBytes(backupPath, b);
    Sector edited = clean.At(180);
    edited[100] ^= 1;  // no checksum tells this from the repair's write
    WriteSectorAt(imagePath, 180, edited);
    WriteSectorAt(imagePath, 230, clean.At(230));
    EXPECT_TRUE(Restore(backupPath));
    EXPECT_TRUE(report.oldFormat);
    EXPECT_EQ(report.restored, (std::vector<uint32_t>{180, 230}));
    EXPECT_EQ(ReadFileBytes(imagePath), original);
}

// A stop while the backup is checked writes nothing; one while it is
// written back leaves the sectors written so far, and a second restore
// finishes the job.
TEST_F(BackupTest, AStopEndsTheRestoreAndASecondOneFinishesIt)
{
    ASSERT_EQ(Backup(Writes()).problem, BackupProblem::NONE);
    Repair();
    const std::vector<uint8_t> repaired = ReadFileBytes(imagePath);
    steps.stopRequested = [] { return true; };
    EXPECT_FALSE(Restore(backupPath));
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(failure.problem, BackupProblem::NONE);
    EXPECT_EQ(report.records, 1u);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(ReadFileBytes(imagePath), repaired);

    steps.stopRequested = [] { return false; };
    steps.onRestored = [](uint32_t address) { return address != 180; };
    EXPECT_FALSE(Restore(backupPath));
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(failure.problem, BackupProblem::NONE);
    EXPECT_EQ(report.restored, std::vector<uint32_t>{180});
    EXPECT_EQ(report.records, 3u);
    EXPECT_EQ(ReadSectorAt(imagePath, 180), damaged.At(180));
    EXPECT_EQ(ReadSectorAt(imagePath, 200), clean.At(200));

    steps.onRestored = [](uint32_t) { return true; };
    EXPECT_TRUE(Restore(backupPath));
    EXPECT_EQ(report.restored.size(), 3u);
    EXPECT_EQ(ReadFileBytes(imagePath), original);
}

} // namespace
