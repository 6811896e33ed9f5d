// The repair's workflow: refusals first, each before anything is written,
// then the backup, then the rewrites, counted as they go.
#include "disc/repair.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"

namespace {

// The scan's observer: keeps every row, and asks the repair's observer.
// A stop asked with the progress holds for the rest of the scan: rows the
// threads still deliver after it are not kept.
class RowKeeper final : public DiscObserver {
public:
    RowKeeper(RepairObserver &observer, std::vector<TrackRow> &rows) : observer_(observer), rows_(rows) {}
    bool OnRow(size_t track, const SectorRow &row) override
    {
        if (stopped_)
            return false;
        rows_.push_back({row, track});
        return true;
    }
    void OnProgress(uint64_t examined, uint64_t total) override
    {
        stopped_ = observer_.OnProgress(RepairPhase::SCAN, examined, total) || stopped_;
    }
    bool StopRequested() override { return stopped_ || observer_.StopRequested(); }

private:
    RepairObserver &observer_;
    std::vector<TrackRow> &rows_;
    bool stopped_ = false;
};

bool Refuse(RepairResult &result, RepairRefusal refusal)
{
    result.refusal = refusal;
    return false;
}

// The scan, and the rows to rewrite among those it lists. False, with the
// refusal, when nothing may be written.
bool ChooseRepairRows(Disc &disc, const RepairRequest &request, RepairObserver &observer, RepairResult &result)
{
    result.unsoundBases = UnsoundBases(disc);
    if (!result.unsoundBases.empty())
        return Refuse(result, RepairRefusal::UNSOUND_BASES);
    {
        RowKeeper keeper(observer, result.rows);
        result.scan = ScanDisc(disc, keeper, request.jobs);
    }
    observer.OnScanned();
    if (result.scan.status == PASS_STOPPED)
        return Refuse(result, RepairRefusal::SCAN_STOPPED);
    // An incomplete scan is no ground for writing.
    if (result.scan.status != PASS_COMPLETED)
        return Refuse(result, RepairRefusal::SCAN_FAILED);
    result.choice = ChooseRows(disc, result.rows, request.wanted);
    if (!result.choice.Sound())
        return Refuse(result, RepairRefusal::UNCHOSEN);
    for (const TrackRow &row : result.rows)
        result.missing += (row.row.damage & REASON_MISSING) != 0;
    return true;
}

// The backup of what the rows will be, when one is asked for; the rows
// must all lie in one file, at one base.
bool BackUpRows(const Disc &disc, const RepairRequest &request, RepairObserver &observer, RepairResult &result)
{
    if (!request.backupPath)
        return true;
    result.plan = PlanBackup(disc, result.rows, request.mode);
    if (!result.plan.oneFile)
        return Refuse(result, RepairRefusal::BACKUP_ACROSS_FILES);
    const DiscTrack &owner = disc.tracks[result.plan.track];
    const auto stop = [&] { return observer.StopRequested() || observer.OnProgress(RepairPhase::BACKUP, 0, 0); };
    if (WriteBackup(disc.files[owner.file]->Handle(), owner.layout.fileFirstAddress, result.plan.writes,
                    *request.backupPath, stop, result.backup))
        return true;
    return Refuse(result, result.backup.problem == BackupProblem::STOPPED ? RepairRefusal::BACKUP_STOPPED
                                                                          : RepairRefusal::BACKUP);
}

void Count(const Disc &disc, const TrackRow &row, RepairResult &result)
{
    const unsigned outcome = row.row.outcome;
    if (outcome == WRITE_REGENERATED || outcome == WRITE_CORRECTED)
        result.written[disc.tracks[row.track].file] = true;
    ++(outcome == WRITE_REGENERATED ? result.regenerated
       : outcome == WRITE_CORRECTED ? result.corrected
       : outcome == WRITE_LEFT      ? result.left
                                    : result.failed);
    result.noHeader += outcome == WRITE_NO_HEADER;
    result.form2Left += row.row.form2 && outcome == WRITE_LEFT;
}

// Rewrites the rows in order, each told as its sector is written, so that
// whatever stops the writes, the account goes as far as they did.
void RewriteRows(const Disc &disc, RepairMode mode, RepairObserver &observer, RepairResult &result)
{
    for (; result.done < result.rows.size(); ++result.done) {
        if (observer.StopRequested() ||
            observer.OnProgress(RepairPhase::WRITE, result.done, result.rows.size())) {
            result.stopped = true;
            return;
        }
        TrackRow &row = result.rows[result.done];
        row.row.outcome = RewriteRow(disc, row, mode);
        Count(disc, row, result);
        if (!observer.OnRewritten(row)) {
            ++result.done;
            result.stopped = true;
            return;
        }
    }
}

} // namespace

bool RepairResult::RowsChosen() const
{
    return refusal == RepairRefusal::NONE || refusal == RepairRefusal::BACKUP_ACROSS_FILES ||
           refusal == RepairRefusal::BACKUP_STOPPED || refusal == RepairRefusal::BACKUP;
}

RepairResult RepairDisc(Disc &disc, const RepairRequest &request, RepairObserver &observer)
{
    RepairResult result;
    result.written.assign(disc.files.size(), false);
    if (ChooseRepairRows(disc, request, observer, result) && BackUpRows(disc, request, observer, result))
        RewriteRows(disc, request.mode, observer, result);
    return result;
}
