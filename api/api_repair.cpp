// Repair and restore: the disc library's workflows, the caller's callbacks
// in place of the command line's output and its stop requests.
#include "api/api_internal.h"

#include "disc/repair.h"
#include "disc/restore.h"
#include "disc/repair_rules.h"
#include "words/words.h"

namespace {

// Repairs a disc's sectors or restores them from a backup for a C caller. Each entry point resets
// its output, checks the disc, the arguments and the repair access, and then runs the library's
// workflow with an observer that passes progress and stop requests along. After a run that was not
// refused, FinishApiDisc is called before the result is chosen, because a failure to finish the
// files can turn the outcome into a write error. The helpers between turn refusals, counts and
// failures into result codes, with messages of one line for each note.
dravonis_result CheckOptions(const dravonis_repair_options &o)
{
    // Relies on the modes being numbered in order from REGENERATE to CORRECT_ONLY. Without this
    // test RequestOf would take an unknown number for REGENERATE.
    if (o.mode < DRAVONIS_REPAIR_REGENERATE || o.mode > DRAVONIS_REPAIR_CORRECT_ONLY)
        return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_NO_SUCH_REPAIR_MODE);
    // A null list is fine as long as the count is zero.
    if (o.sector_count > 0 && !o.sectors)
        return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_SECTORS_WITHOUT_LIST);
    for (size_t i = 0; i < o.sector_count; ++i)
        if (o.sectors[i].track < 0 || o.sectors[i].track > 99)
            return Fail(DRAVONIS_ERR_ARGUMENT, SectorArgumentText(std::to_string(o.sectors[i].track) + "=" +
                                                                  std::to_string(o.sectors[i].address)));
    if (const dravonis_result checked = CheckJobs(o.jobs))
        return checked;
    return DRAVONIS_OK;
}

// Expects options that CheckOptions has accepted, as it reads the sector list without testing the
// pointer. With a count of zero, wanted stays empty.
RepairRequest RequestOf(const dravonis_repair_options &o)
{
    RepairRequest request;
    for (size_t i = 0; i < o.sector_count; ++i)
        request.wanted.insert({o.sectors[i].track, o.sectors[i].address});
    request.mode = o.mode == DRAVONIS_REPAIR_CORRECT        ? RepairMode::CORRECT
                   : o.mode == DRAVONIS_REPAIR_CORRECT_ONLY ? RepairMode::CORRECT_ONLY
                                                            : RepairMode::REGENERATE;
    // Left unset without a path; the entry point later reads it with a fallback for that case.
    if (o.backup_path)
        request.backupPath = o.backup_path;
    // Zero asks for the default number of jobs; any other number is passed on as it is.
    request.jobs = o.jobs == 0 ? DefaultScanJobs() : o.jobs;
    return request;
}

// The progress callback for every phase and the sector callback for each
// sector written (the scan's rows are not the caller's: it hears of each
// sector as it is written).
class ApiRepairObserver final : public RepairObserver {
public:
    ApiRepairObserver(const dravonis_disc &d, const dravonis_callbacks *callbacks) : disc_(d), callbacks_(callbacks)
    {
    }
    bool OnProgress(RepairPhase phase, uint64_t done, uint64_t total) override
    {
        // A phase that is neither the scan nor the backup is reported as writing.
        return AskProgress(callbacks_,
                           phase == RepairPhase::SCAN     ? DRAVONIS_PHASE_SCAN
                           : phase == RepairPhase::BACKUP ? DRAVONIS_PHASE_BACKUP
                                                          : DRAVONIS_PHASE_WRITE,
                           done, total);
    }
    bool OnRewritten(const TrackRow &row) override
    {
        // Without a sector callback the row is not converted at all, and the repair goes on.
        if (!callbacks_ || !callbacks_->on_sector)
            return true;
        SectorForCallback sector;
        // FillSector puts the row into a local, so the pointer the callback gets is good only
        // until it returns.
        FillSector(disc_, row.track, row.row, sector);
        return callbacks_->on_sector(callbacks_->context, &sector.sector) == 0;
    }

private:
    const dravonis_disc &disc_;
    const dravonis_callbacks *callbacks_;
};

// A failed scan is not told apart here and would come out as DRAVONIS_ERR_REFUSED; Refused deals
// with it before calling this.
dravonis_result RefusalResult(const RepairResult &r)
{
    switch (r.refusal) {
    case RepairRefusal::NONE: return DRAVONIS_OK;
    case RepairRefusal::SCAN_STOPPED:
    case RepairRefusal::BACKUP_STOPPED: return DRAVONIS_ERR_STOPPED;
    case RepairRefusal::BACKUP: return DRAVONIS_ERR_BACKUP;
    default: break;
    }
    return DRAVONIS_ERR_REFUSED;
}

// Why the repair wrote nothing, its notes a line each.
dravonis_result Refused(const dravonis_disc &d, const RepairResult &r, const std::string &backupPath)
{
    // A failed scan has its own codes and wording, so it must leave before the general mapping.
    if (r.refusal == RepairRefusal::SCAN_FAILED)
        return ScanFailure(d, r.scan);
    std::string message;
    for (const NoteWords &note : RepairRefusalNotes(d.disc, r, d.shown, backupPath))
        AddLine(message, NoteText(note.path, note.text));
    return Fail(RefusalResult(r), message);
}

// How the writes ended, once the files are finished.
dravonis_result Rewritten(dravonis_disc &d, const RepairResult &r, RepairMode mode)
{
    // The files are finished before anything is judged, even after failures or a stop, since some
    // sectors may already have been written.
    const std::string unfinished = FinishApiDisc(d, r.written);
    std::string message;
    // Sectors without a header add a line to the message but do not make the repair fail by
    // themselves.
    if (r.noHeader > 0)
        AddLine(message, NoteText(d.shown, NoHeaderSectorsText(r.noHeader)));
    if (r.failed > 0)
        AddLine(message, NoteText(d.shown, RepairFailuresText(r.failed, mode != RepairMode::REGENERATE)));
    if (!unfinished.empty())
        AddLine(message, unfinished);
    // A failed write or finish outranks a stop: with one failed sector and a stop, the caller gets
    // DRAVONIS_ERR_WRITE.
    if (r.failed > 0 || !unfinished.empty())
        return Fail(DRAVONIS_ERR_WRITE, message);
    if (r.stopped)
        return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, RepairInterruptedText(r)));
    return DRAVONIS_OK;
}

// Until the rows were chosen the counts mean nothing, so a repair that ended earlier gives a
// summary of zeros.
dravonis_repair_summary SummaryOf(const RepairResult &r)
{
    dravonis_repair_summary s{};
    if (!r.RowsChosen())
        return s;
    s.chosen = r.rows.size();
    s.missing = r.missing;
    s.regenerated = r.regenerated;
    s.corrected = r.corrected;
    s.left = r.left;
    s.failed = r.failed;
    // Sectors count as not written only if writing was begun; after a refusal the number is 0,
    // while chosen still tells how many rows there were.
    s.not_written = r.refusal == RepairRefusal::NONE ? r.NotWritten() : 0;
    return s;
}

// Writes the backup's sectors back; the caller's progress callback asked
// before each record.
class ApiRestoreObserver final : public RestoreObserver {
public:
    explicit ApiRestoreObserver(const dravonis_callbacks *callbacks) : callbacks_(callbacks) {}
    // Both numbers are 0, as the restore's observer is told of no position or total; the call
    // serves to ask about stopping.
    bool StopRequested() override { return AskProgress(callbacks_, DRAVONIS_PHASE_RESTORE, 0, 0); }

private:
    const dravonis_callbacks *callbacks_;
};

// Problems with opening, with the image and a stop have their own codes; those left over come back
// as DRAVONIS_ERR_BACKUP.
dravonis_result RestoreFailure(BackupProblem problem)
{
    switch (problem) {
    case BackupProblem::NONE: return DRAVONIS_OK;
    case BackupProblem::STOPPED: return DRAVONIS_ERR_STOPPED;
    case BackupProblem::OPEN_FAILED: return DRAVONIS_ERR_OPEN;
    case BackupProblem::IMAGE_SIZE:
    case BackupProblem::IMAGE_READ: return DRAVONIS_ERR_READ;
    case BackupProblem::IMAGE_WRITE: return DRAVONIS_ERR_WRITE;
    default: break;
    }
    return DRAVONIS_ERR_BACKUP;
}

// How the restore ended, once the image is finished.
dravonis_result Restored(dravonis_disc &d, const std::string &backupPath, const RestoreResult &r)
{
    // The note on the old format is kept on the disc, and only when something was written from
    // that backup.
    if (r.report.oldFormat && r.Written())
        d.notes.push_back(NoteText(backupPath, TEXT_OLD_FORMAT_BACKUP));
    // A list with one entry, as a restore that would go across files is refused before this is
    // called.
    const std::string unfinished = FinishApiDisc(d, {r.Written()});
    std::string message;
    // The message names whichever file the failure is about: the disc's first file or the backup.
    if (r.failure.problem != BackupProblem::NONE)
        AddLine(message, NoteText(r.failure.aboutImage ? d.disc.files.front()->Path() : backupPath,
                                  BackupFailureText(r.failure, false)));
    if (!unfinished.empty())
        AddLine(message, unfinished);
    if (r.complete && unfinished.empty())
        return DRAVONIS_OK;
    if (r.report.stopped && r.failure.problem == BackupProblem::NONE)
        return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, RestoreEndText(r.report, false, true)));
    // If the image could not be finished, that decides the code, while the line about the backup's
    // own failure stays in the message.
    return Fail(unfinished.empty() ? RestoreFailure(r.failure.problem) : DRAVONIS_ERR_WRITE, message);
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_repair(dravonis_disc *disc, const dravonis_repair_options *options,
                                                  const dravonis_callbacks *callbacks, dravonis_repair_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        WriteSized(dravonis_repair_summary{}, summary);
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        dravonis_repair_options o;
        if (const dravonis_result unknown = ReadOptions(options, o))
            return unknown;
        if (const dravonis_result refused = CheckOptions(o))
            return refused;
        if (const dravonis_result refused = NeedsRepairAccess(*disc))
            return refused;
        const RepairRequest request = RequestOf(o);
        ApiRepairObserver observer(*disc, callbacks);
        const RepairResult r = RepairDisc(disc->disc, request, observer);
        // Written before the result is worked out, so the counts reach the caller after a refusal
        // or a failure as well.
        WriteSized(SummaryOf(r), summary);
        if (r.refusal != RepairRefusal::NONE)
            return Refused(*disc, r, request.backupPath.value_or(""));
        return Rewritten(*disc, r, request.mode);
    });
}

DRAVONIS_API dravonis_result dravonis_disc_restore(dravonis_disc *disc, const char *backup_path, int force,
                                                   const dravonis_callbacks *callbacks, uint64_t *restored)
{
    return Guarded([&]() -> dravonis_result {
        // The count is optional. It is zeroed before the first check, so an early return cannot
        // leave an old number in it.
        if (restored)
            *restored = 0;
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (!backup_path)
            return Fail(DRAVONIS_ERR_ARGUMENT, TEXT_NO_BACKUP_PATH);
        if (const dravonis_result refused = NeedsRepairAccess(*disc))
            return refused;
        ApiRestoreObserver observer(callbacks);
        const RestoreResult r = RestoreDisc(disc->disc, {backup_path, force != 0}, observer);
        // Returns before the count is set and the image is finished, so restored stays at 0.
        if (r.refusal == RestoreRefusal::ACROSS_FILES)
            return Fail(DRAVONIS_ERR_REFUSED, NoteText(disc->shown, TEXT_RESTORE_ACROSS_FILES));
        // Counts the sectors put back even if the restore then stopped or failed.
        if (restored)
            *restored = r.report.restored.size();
        return Restored(*disc, backup_path, r);
    });
}

} // extern "C"
