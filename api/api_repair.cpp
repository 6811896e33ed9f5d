// Repair and restore: the command line's repair over the disc library, with
// the caller's callbacks in place of its output and its stop requests.
#include "api/api_internal.h"

#include "words/words.h"

#include <set>

namespace {

dravonis_result CheckOptions(const dravonis_repair_options &o)
{
    if (o.mode < DRAVONIS_REPAIR_REGENERATE || o.mode > DRAVONIS_REPAIR_CORRECT_ONLY)
        return Fail(DRAVONIS_ERR_ARGUMENT, "no such repair mode");
    if (o.sector_count > 0 && !o.sectors)
        return Fail(DRAVONIS_ERR_ARGUMENT, "sectors: a count without its list");
    for (size_t i = 0; i < o.sector_count; ++i)
        if (o.sectors[i].track < 0 || o.sectors[i].track > 99)
            return Fail(DRAVONIS_ERR_ARGUMENT, "--sector needs a decimal sector address, or TRACK=address, not '" +
                                                   std::to_string(o.sectors[i].track) + "=" +
                                                   std::to_string(o.sectors[i].address) + "'");
    if (const dravonis_result checked = CheckJobs(o.jobs))
        return checked;
    return DRAVONIS_OK;
}

// Scans, and keeps the rows to rewrite: the chosen ones, when every one
// chosen is listed and nothing forbids writing.
dravonis_result PlanRepair(dravonis_disc &d, const dravonis_repair_options &o, const dravonis_callbacks *callbacks,
                           std::vector<TrackRow> &rows)
{
    std::string refusals;
    for (size_t track : UnsoundBases(d.disc))
        AddLine(refusals, NoteText(d.shown, UnsoundBaseText(d.disc, d.disc.tracks[track])));
    if (!refusals.empty())
        return Fail(DRAVONIS_ERR_REFUSED, refusals);
    // The rows of the scan are not the caller's: it hears of each sector
    // as it is written.
    dravonis_callbacks progressOnly{nullptr, callbacks ? callbacks->on_progress : nullptr,
                                    callbacks ? callbacks->context : nullptr};
    CallbackObserver observer(d, &progressOnly, &rows);
    const DiscScan scan = ScanForApi(d, o.jobs, observer, nullptr);
    if (scan.status == PASS_STOPPED)
        return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN));
    if (scan.status != PASS_COMPLETED)
        return ScanFailure(d, scan);
    std::set<NamedSector> wanted;
    for (size_t i = 0; i < o.sector_count; ++i)
        wanted.insert({o.sectors[i].track, o.sectors[i].address});
    const SectorChoice choice = ChooseRows(d.disc, rows, wanted);
    for (const NamedSector &named : choice.unlisted)
        AddLine(refusals, NoteText(d.shown, UnlistedSectorText(named)));
    for (const auto &[address, numbers] : choice.ambiguous)
        AddLine(refusals, NoteText(d.shown, AmbiguousSectorText(address, numbers)));
    return refusals.empty() ? DRAVONIS_OK : Fail(DRAVONIS_ERR_REFUSED, refusals);
}

dravonis_result Backup(const dravonis_disc &d, const std::vector<TrackRow> &rows, RepairMode mode,
                       const std::string &backupPath, const dravonis_callbacks *callbacks)
{
    const BackupPlan plan = PlanBackup(d.disc, rows, mode);
    if (!plan.oneFile)
        return Fail(DRAVONIS_ERR_REFUSED, NoteText(d.shown, BackupAcrossFilesText(d.disc, plan)));
    const DiscTrack &owner = d.disc.tracks[plan.track];
    const DiscFile &image = *d.disc.files[owner.file];
    BackupFailure failure;
    const auto stop = [&] { return AskProgress(callbacks, DRAVONIS_PHASE_BACKUP, 0, 0); };
    if (WriteBackup(image.Handle(), owner.layout.fileFirstAddress, plan.writes, backupPath, stop, failure))
        return DRAVONIS_OK;
    if (failure.problem == BackupProblem::STOPPED)
        return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, TEXT_BACKUP_INTERRUPTED));
    return Fail(DRAVONIS_ERR_BACKUP, NoteText(failure.aboutImage ? image.Path() : backupPath,
                                              BackupFailureText(failure, true) + " Nothing was written to the image."));
}

dravonis_result ApplyRepair(dravonis_disc &d, std::vector<TrackRow> &rows, RepairMode mode,
                            const dravonis_callbacks *callbacks, dravonis_repair_summary &s)
{
    std::vector<bool> written(d.disc.files.size(), false);
    bool stopped = false;
    size_t done = 0;
    for (; done < rows.size() && !stopped; ++done) {
        if (AskProgress(callbacks, DRAVONIS_PHASE_WRITE, done, rows.size())) {
            stopped = true;
            break;
        }
        SectorRow &row = rows[done].row;
        row.outcome = RewriteRow(d.disc, rows[done], mode);
        if (row.outcome == WRITE_REGENERATED || row.outcome == WRITE_CORRECTED)
            written[d.disc.tracks[rows[done].track].file] = true;
        ++(row.outcome == WRITE_REGENERATED ? s.regenerated
           : row.outcome == WRITE_CORRECTED ? s.corrected
           : row.outcome == WRITE_LEFT      ? s.left
                                            : s.failed);
        if (callbacks && callbacks->on_sector) {
            SectorForCallback sector;
            FillSector(d, rows[done].track, row, sector);
            stopped = callbacks->on_sector(callbacks->context, &sector.sector) != 0;
        }
    }
    s.not_written = rows.size() - done;
    const std::string unfinished = FinishDisc(d, written);
    std::string message;
    size_t noHeader = 0;
    for (size_t i = 0; i < done; ++i)
        noHeader += rows[i].row.outcome == WRITE_NO_HEADER;
    if (noHeader > 0)
        AddLine(message, NoteText(d.shown, NoHeaderSectorsText(noHeader)));
    if (s.failed > 0)
        AddLine(message, NoteText(d.shown, RepairFailuresText(s.failed, mode != RepairMode::REGENERATE)));
    if (!unfinished.empty())
        AddLine(message, unfinished);
    if (s.failed > 0 || !unfinished.empty())
        return Fail(DRAVONIS_ERR_WRITE, message);
    if (stopped)
        return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, "interrupted: " + Sectors(s.regenerated + s.corrected) +
                                                                " rewritten, " + std::to_string(s.not_written) +
                                                                " not written"));
    return DRAVONIS_OK;
}

RepairMode ModeOf(int mode)
{
    return mode == DRAVONIS_REPAIR_CORRECT        ? RepairMode::CORRECT
           : mode == DRAVONIS_REPAIR_CORRECT_ONLY ? RepairMode::CORRECT_ONLY
                                                  : RepairMode::REGENERATE;
}

dravonis_result RestoreResult(BackupProblem problem)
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

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_repair(dravonis_disc *disc, const dravonis_repair_options *options,
                                                  const dravonis_callbacks *callbacks, dravonis_repair_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        dravonis_repair_summary s{};
        WriteSized(s, summary);
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        dravonis_repair_options o;
        if (const dravonis_result unknown = ReadOptions(options, o))
            return unknown;
        if (const dravonis_result refused = CheckOptions(o))
            return refused;
        if (const dravonis_result refused = NeedsRepairAccess(*disc))
            return refused;
        std::vector<TrackRow> rows;
        if (const dravonis_result refused = PlanRepair(*disc, o, callbacks, rows))
            return refused;
        s.chosen = rows.size();
        for (const TrackRow &row : rows)
            s.missing += (row.row.damage & REASON_MISSING) != 0;
        WriteSized(s, summary);
        const RepairMode mode = ModeOf(o.mode);
        if (o.backup_path)
            if (const dravonis_result refused = Backup(*disc, rows, mode, o.backup_path, callbacks))
                return refused;
        const dravonis_result result = ApplyRepair(*disc, rows, mode, callbacks, s);
        WriteSized(s, summary);
        return result;
    });
}

DRAVONIS_API dravonis_result dravonis_disc_restore(dravonis_disc *disc, const char *backup_path, int force,
                                                   const dravonis_callbacks *callbacks, uint64_t *restored)
{
    return Guarded([&]() -> dravonis_result {
        if (restored)
            *restored = 0;
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (!backup_path)
            return Fail(DRAVONIS_ERR_ARGUMENT, "no backup path");
        if (const dravonis_result refused = NeedsRepairAccess(*disc))
            return refused;
        dravonis_disc &d = *disc;
        if (d.disc.files.size() > 1)
            return Fail(DRAVONIS_ERR_REFUSED, NoteText(d.shown, TEXT_RESTORE_ACROSS_FILES));
        DiscFile &image = *d.disc.files.front();
        RestoreReport report;
        BackupFailure failure;
        const RestoreSteps steps{[&] { return AskProgress(callbacks, DRAVONIS_PHASE_RESTORE, 0, 0); },
                                 [](uint32_t) { return true; }};
        const bool ok = RestoreBackup(image.Handle(), [&](uint32_t address) { return OffsetOnDisc(d.disc, address); },
                                      backup_path, force != 0, steps, report, failure);
        if (restored)
            *restored = report.restored.size();
        if (report.oldFormat && !report.restored.empty())
            d.notes.push_back(NoteText(backup_path, TEXT_OLD_FORMAT_BACKUP));
        const std::string unfinished = FinishDisc(d, {!report.restored.empty()});
        std::string message;
        if (failure.problem != BackupProblem::NONE)
            AddLine(message, NoteText(failure.aboutImage ? image.Path() : backup_path, BackupFailureText(failure, false)));
        if (!unfinished.empty())
            AddLine(message, unfinished);
        if (ok && unfinished.empty())
            return DRAVONIS_OK;
        if (report.stopped && failure.problem == BackupProblem::NONE)
            return Fail(DRAVONIS_ERR_STOPPED,
                        NoteText(d.shown, report.restored.empty()
                                              ? "interrupted; nothing was restored"
                                              : "interrupted: " + Sectors(report.restored.size()) + " restored, " +
                                                    std::to_string(report.records - report.restored.size()) +
                                                    " not restored"));
        return Fail(unfinished.empty() ? RestoreResult(failure.problem) : DRAVONIS_ERR_WRITE, message);
    });
}

} // extern "C"
