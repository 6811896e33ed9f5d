// RepairDisc and RestoreDisc over a real image: every refusal before a
// write, the counts and the outcome of each row, the stops, and the backup
// that a restore puts back.
#include "disc/repair.h"
#include "disc/restore.h"
#include "disc/repair_rules.h"
#include "damaged_image.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Says what was asked, and stops where it is told to.
class Observer final : public RepairObserver {
public:
    bool OnProgress(RepairPhase phase, uint64_t done, uint64_t) override
    {
        // True asks the repair to stop, the reverse of OnRewritten below. The count has to equal
        // stopDone exactly, and with stopAt unset the answer is false for every phase.
        return stopAt && *stopAt == phase && done == stopDone;
    }
    bool StopRequested() override { return stopAlways; }
    bool OnRewritten(const TrackRow &row) override
    {
        // The row is noted before the count is compared, so a stopAfter of 1 stops at the first
        // row told. The size is at least 1 here, which is why a stopAfter of 0 matches no count.
        told.push_back(row.row.address);
        return told.size() != stopAfter;
    }

    std::optional<RepairPhase> stopAt;
    uint64_t stopDone = 0;
    bool stopAlways = false;
    size_t stopAfter = 0;  // rewrites told before OnRewritten says stop (0: never)
    std::vector<uint32_t> told;
};

// A 90-sector bare image whose sectors 180, 200 and 230 a regeneration
// mends completely, opened for writing (public: the cases arrange it).
class RepairDiscTest : public testing::Test {
public:
    // The framework runs this before each test, and the table-driven tests call it again per case
    // for a freshly damaged image and a newly opened disc. It leaves observer alone, so such a
    // loop has to reset that itself.
    void SetUp() override
    {
        disc = Disc();  // closes the image of a case before
        clean = TestImage::Clean(90);
        DamagedTwin(clean).WriteTo(image);
        original = ReadFileBytes(image);
        ASSERT_EQ(OpenDisc(image, {}, FILE_READ_WRITE, disc).refusal, DiscRefusal::NONE);
    }
    // Finish is told whether the repair wrote to the first file. It runs after a refusal too, so
    // written needs an entry for that file even when nothing was written: at(0) throws on an empty
    // vector.
    RepairResult Repair(const RepairRequest &request = {})
    {
        RepairResult result = RepairDisc(disc, request, observer);
        EXPECT_EQ(disc.files.front()->Finish(result.written.at(0)), FinishResult::OK);
        return result;
    }

    // Declared ahead of image and backup because their initializers call dir.File, and members are
    // initialized in the order of declaration.
    TempDir dir;
    const std::string image = dir.File("game.bin");
    const std::string backup = dir.File("game.dvb");
    TestImage clean;
    std::vector<uint8_t> original;
    Disc disc;
    Observer observer;
};

TEST_F(RepairDiscTest, RewritesEveryListedRowAndCountsEach)
{
    const RepairResult r = Repair();
    EXPECT_EQ(r.refusal, RepairRefusal::NONE);
    EXPECT_EQ(r.scan.status, PASS_COMPLETED);
    ASSERT_EQ(r.rows.size(), 3u);
    for (const TrackRow &row : r.rows)
        EXPECT_EQ(row.row.outcome, WRITE_REGENERATED) << row.row.address;
    EXPECT_EQ(observer.told, (std::vector<uint32_t>{180, 200, 230}));
    EXPECT_EQ(r.done, 3u);
    EXPECT_EQ(r.regenerated, 3u);
    EXPECT_EQ(r.corrected + r.left + r.failed + r.missing + r.noHeader + r.form2Left, 0u);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.written, std::vector<bool>{true});
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());
}

// Every refusal comes before the first write: the image as it was, and no
// backup left.
TEST_F(RepairDiscTest, EachRefusalWritesNothing)
{
    struct Case {
        const char *name;
        std::function<void(RepairDiscTest &, RepairRequest &)> arrange;
        RepairRefusal refusal;
        bool rowsChosen;
    };
    const Case cases[] = {
        {"a base its headers contradict",
         [](RepairDiscTest &t, RepairRequest &) { t.disc.tracks[0].verdict = HeaderBaseVerdict::CONTRADICTED; },
         RepairRefusal::UNSOUND_BASES, false},
        {"a stop during the scan", [](RepairDiscTest &t, RepairRequest &) { t.observer.stopAlways = true; },
         RepairRefusal::SCAN_STOPPED, false},
        {"an unlisted sector", [](RepairDiscTest &, RepairRequest &q) { q.wanted = {{0, 200}, {0, 201}}; },
         RepairRefusal::UNCHOSEN, false},
        {"a backup path taken",
         [](RepairDiscTest &t, RepairRequest &q) {
             // The temporary stream is destroyed at the end of the statement, so the file is
             // closed and in place before the repair looks at its path.
             std::ofstream(t.backup) << "older";
             q.backupPath = t.backup;
         },
         RepairRefusal::BACKUP, true},
        {"a stop during the backup",
         [](RepairDiscTest &t, RepairRequest &q) {
             t.observer.stopAt = RepairPhase::BACKUP;
             q.backupPath = t.backup;
         },
         RepairRefusal::BACKUP_STOPPED, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RepairRequest request;
        // Has to follow SetUp: opening the disc anew replaces the tracks, and with them the
        // verdict that the first case sets.
        c.arrange(*this, request);
        const RepairResult r = Repair(request);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.RowsChosen(), c.rowsChosen);
        EXPECT_EQ(r.done, 0u);
        EXPECT_TRUE(observer.told.empty());
        EXPECT_EQ(r.written, std::vector<bool>{false});
        EXPECT_EQ(ReadFileBytes(image), original);
        // The one file that may remain is the "older" one the test put there itself; a backup cut
        // short by a stop has to be gone.
        EXPECT_EQ(std::filesystem::exists(backup), c.refusal == RepairRefusal::BACKUP);
        std::filesystem::remove(backup);
        // A stopAlways left over from the scan case would stop the cases after it.
        observer = Observer();
    }
}

// The rows a stop leaves are counted as not written, and the rows the
// writes reached keep their outcome.
TEST_F(RepairDiscTest, AStopEndsTheWritesWithTheAccountAsFarAsTheyWent)
{
    struct Case {
        const char *name;
        std::optional<RepairPhase> stopAt;
        uint64_t stopDone;
        size_t stopAfter, done;
    };
    // The first two cases stop through OnProgress, the last two through OnRewritten. A stopDone of
    // 2 leaves two rows written and 3 - 2 = 1 not written. The final case stops on the third of
    // three rows: nothing is left over, yet stopped is still expected to be true.
    const Case cases[] = {
        {"before the first write", RepairPhase::WRITE, 0, 0, 0},
        {"before the third", RepairPhase::WRITE, 2, 0, 2},
        {"the first told", std::nullopt, 0, 1, 1},
        {"the last told", std::nullopt, 0, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        observer = Observer();
        observer.stopAt = c.stopAt;
        observer.stopDone = c.stopDone;
        observer.stopAfter = c.stopAfter;
        const RepairResult r = Repair();
        EXPECT_EQ(r.refusal, RepairRefusal::NONE);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.regenerated, c.done);
        EXPECT_EQ(r.NotWritten(), 3 - c.done);
        EXPECT_EQ(r.written, std::vector<bool>{c.done > 0});
        // Rows are rewritten in list order, so with done = 2 rows 0 and 1 carry an outcome and row
        // 2 keeps WRITE_NONE.
        for (size_t i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.rows[i].row.outcome, i < c.done ? WRITE_REGENERATED : WRITE_NONE);
    }
}

// A repair that only corrects leaves sectors whose data is intact: each
// told and counted, none written, and none in its backup.
TEST_F(RepairDiscTest, CorrectOnlyLeavesWhatNeedsNoCorrection)
{
    RepairRequest request;
    request.mode = RepairMode::CORRECT_ONLY;
    request.backupPath = backup;
    const RepairResult r = Repair(request);
    ASSERT_EQ(r.refusal, RepairRefusal::NONE);
    EXPECT_EQ(r.left, 3u);
    // OnRewritten is called for rows that are left as well, so a call is no proof that the sector
    // was written.
    EXPECT_EQ(observer.told.size(), 3u);
    EXPECT_TRUE(r.plan.writes.empty());
    // A backup file is made even with no write planned; its 24 bytes are what it holds before any
    // record.
    EXPECT_EQ(ReadFileBytes(backup).size(), 24u);
    EXPECT_EQ(r.written, std::vector<bool>{false});
    EXPECT_EQ(ReadFileBytes(image), original);
}

TEST_F(RepairDiscTest, ABackupOfTheRewritesThatRestoreDiscPutsBack)
{
    RepairRequest request;
    request.backupPath = backup;
    const RepairResult r = Repair(request);
    ASSERT_EQ(r.refusal, RepairRefusal::NONE);
    EXPECT_EQ(r.plan.writes.size(), 3u);
    EXPECT_EQ(ReadFileBytes(image), clean.Bytes());

    Disc again;
    ASSERT_EQ(OpenDisc(image, {}, FILE_READ_WRITE, again).refusal, DiscRefusal::NONE);
    class : public RestoreObserver {
    } quiet;
    const RestoreResult restored = RestoreDisc(again, {backup, false}, quiet);
    EXPECT_EQ(restored.refusal, RestoreRefusal::NONE);
    EXPECT_TRUE(restored.complete) << static_cast<int>(restored.failure.problem);
    EXPECT_EQ(restored.report.restored, (std::vector<uint32_t>{180, 200, 230}));
    EXPECT_TRUE(restored.Written());
    EXPECT_EQ(again.files.front()->Finish(restored.Written()), FinishResult::OK);
    EXPECT_EQ(ReadFileBytes(image), original);
    // The restore leaves the backup in place and still recognizable as one.
    EXPECT_TRUE(IsBackupFile(backup));
    EXPECT_FALSE(IsBackupFile(image));
}

} // namespace
