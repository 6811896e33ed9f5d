// RepairDisc and RestoreDisc over the engine's in-memory file layer that
// fails on demand: a rewrite that fails keeps its sector and is counted,
// and a restore whose write or backup fails part-way says how far it got.
#include "damaged_image.h"
#include "disc/repair.h"
#include "disc/restore.h"
#include "fake_image_file.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char BACKUP[] = "fake.dvb";

class RepairFaultTest : public testing::Test {
protected:
    void SetUp() override
    {
        clean = TestImage::Clean(90);
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = DamagedTwin(clean).Bytes();
        original = TheFakeImage.bytes;
    }
    RepairResult Repair(const RepairRequest &request = {})
    {
        Disc disc;
        EXPECT_EQ(OpenDisc(TheFakeImage.path, {}, FILE_READ_WRITE, disc).refusal, DiscRefusal::NONE);
        RepairObserver observer;
        const RepairResult r = RepairDisc(disc, request, observer);
        disc.files.front()->Finish(r.written.at(0));
        return r;
    }
    RestoreResult Restore()
    {
        Disc disc;
        EXPECT_EQ(OpenDisc(TheFakeImage.path, {}, FILE_READ_WRITE, disc).refusal, DiscRefusal::NONE);
        RestoreObserver observer;
        const RestoreResult r = RestoreDisc(disc, {BACKUP, false}, observer);
        disc.files.front()->Finish(r.Written());
        return r;
    }
    bool SectorIs(uint32_t address, const std::vector<uint8_t> &image) const
    {
        const auto at = static_cast<int64_t>(SectorOffset(address));
        return std::equal(image.begin() + at, image.begin() + at + CD_SECTOR_SIZE, TheFakeImage.bytes.begin() + at);
    }

    TestImage clean;
    std::vector<uint8_t> original;
};

TEST_F(RepairFaultTest, ARewriteThatFailsKeepsItsSectorAndTheOthersGoOn)
{
    FileFault{"write error", &FakeImageFile::failWriteAt, 0}.Inject(200);
    const RepairResult r = Repair();
    EXPECT_EQ(r.refusal, RepairRefusal::NONE);
    EXPECT_EQ(r.done, 3u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(r.regenerated, 2u);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.rows[1].row.outcome, WRITE_FAILED);
    EXPECT_TRUE(SectorIs(200, original));
    EXPECT_TRUE(SectorIs(180, clean.Bytes()));
    EXPECT_TRUE(SectorIs(230, clean.Bytes()));
}

// A restore that fails part-way leaves the sectors written back so far,
// says so, and names the image or the backup as the file at fault.
TEST_F(RepairFaultTest, ARestoreThatFailsPartWaySaysHowFarItGot)
{
    struct Case {
        const char *name;
        std::function<void()> inject;  // after the first sector is written back
        BackupProblem problem;
        bool aboutImage;
    };
    const Case cases[] = {
        {"the image's write", [] { TheFakeImage.failWriteAt = static_cast<int64_t>(SectorOffset(200)); },
         BackupProblem::IMAGE_WRITE, true},
        // The second record, as it is read to be written back.
        {"the backup's read", [] { TheFakeImage.failNewFileReadAt = 24 + 2364 + 100; }, BackupProblem::BACKUP_READ,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RepairRequest request;
        request.backupPath = BACKUP;
        ASSERT_EQ(Repair(request).refusal, RepairRefusal::NONE);
        const std::vector<uint8_t> repaired = TheFakeImage.bytes;
        TheFakeImage.afterWrite = [&] {
            c.inject();
            TheFakeImage.afterWrite = nullptr;
        };
        const RestoreResult r = Restore();
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.failure.problem, c.problem);
        EXPECT_EQ(r.failure.aboutImage, c.aboutImage);
        EXPECT_TRUE(r.failure.someRestored);
        EXPECT_EQ(r.report.restored, std::vector<uint32_t>{180});
        EXPECT_FALSE(r.report.stopped);
        EXPECT_TRUE(SectorIs(180, original));
        EXPECT_TRUE(SectorIs(200, repaired));
        EXPECT_TRUE(SectorIs(230, repaired));
    }
}

} // namespace
