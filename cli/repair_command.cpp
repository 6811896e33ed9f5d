// `repair IMAGE [--sector N ...] [--correct | --correct-only] [--backup FILE]
// [--json] [--jobs N]`: scans, then rewrites every listed sector or only the
// ones asked for: regenerated (plain repair), or, with --correct, restored
// from their own parity where the scan found them correctable and
// regenerated where not; --correct-only leaves those others as they are.
// The image is opened once and held from the scan's first read to the last
// write, so the backup holds exactly what the writes replace.
#include "disc/backup.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/disc_pass.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "words/words.h"

#include <map>
#include <set>
#include <vector>

namespace {

// The --sector values: decimal addresses, or TRACK=address, one per option
// or comma-separated.
bool RequestedSectors(const Arguments &args, std::set<NamedSector> &wanted, std::string &error)
{
    const auto it = args.options.find("--sector");
    if (it == args.options.end())
        return true;
    for (const std::string &value : it->second) {
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            const std::string word = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const size_t equals = word.find('=');
            unsigned long long track = 0, address;
            if ((equals != std::string::npos && (!ParseUnsigned(word.substr(0, equals), 99, track) || track == 0)) ||
                !ParseUnsigned(equals == std::string::npos ? word : word.substr(equals + 1), UINT32_MAX, address)) {
                error = "--sector needs a decimal sector address, or TRACK=address, not '" + word + "'";
                return false;
            }
            wanted.insert({static_cast<int>(track), static_cast<uint32_t>(address)});
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return true;
}

// Keeps the rows to rewrite: every row when none is named, else the named
// ones; false, after saying which, when a wanted sector is not among them,
// or when an address named without its track lies in several tracks.
bool TickRows(const Disc &disc, std::vector<TrackRow> &rows, const std::set<NamedSector> &wanted,
              const std::string &imageArgument)
{
    const SectorChoice choice = ChooseRows(disc, rows, wanted);
    for (const NamedSector &named : choice.unlisted)
        PrintNote(imageArgument, UnlistedSectorText(named));
    for (const auto &[address, numbers] : choice.ambiguous)
        PrintNote(imageArgument, AmbiguousSectorText(address, numbers));
    return choice.Sound();
}

// A track whose headers contradict its layout is not written to unless the
// user forced its base.
bool BasesAreSound(const Disc &disc, const std::string &shown)
{
    const std::vector<size_t> unsound = UnsoundBases(disc);
    for (size_t track : unsound)
        PrintNote(shown, UnsoundBaseText(disc, disc.tracks[track]));
    return unsound.empty();
}

const char *OutcomeWord(int outcome)
{
    switch (outcome) {
    case WRITE_REGENERATED: return "regenerated";
    case WRITE_CORRECTED: return "corrected";
    case WRITE_LEFT: return "left";
    default: return "failed";
    }
}

// The backup of the rows to rewrite; they must all lie in one file.
bool WriteRepairBackup(const Disc &disc, const std::vector<TrackRow> &rows, RepairMode mode,
                       const std::string &backupPath, const std::string &shown)
{
    const BackupPlan plan = PlanBackup(disc, rows, mode);
    if (!plan.oneFile) {
        PrintNote(shown, BackupAcrossFilesText(disc, plan));
        return false;
    }
    const DiscTrack &owner = disc.tracks[plan.track];
    const DiscFile &image = *disc.files[owner.file];
    BackupFailure failure;
    if (WriteBackup(image.Handle(), owner.layout.fileFirstAddress, plan.writes, backupPath, StopRequested, failure))
        return true;
    if (failure.problem == BackupProblem::STOPPED)
        PrintNote(shown, TEXT_BACKUP_INTERRUPTED);
    else
        PrintNote(failure.aboutImage ? image.Path() : backupPath,
                  BackupFailureText(failure, true) + " Nothing was written to the image.");
    return false;
}

// What the user asked of the repair.
struct RepairOptions {
    std::set<NamedSector> wanted;
    FirstAddresses bases, from;
    int jobs = 1;
    bool json = false;
    RepairMode mode = RepairMode::REGENERATE;
};

// False, with the usage error in usage, for options that are not sound.
bool ParseRepairOptions(const Arguments &args, RepairOptions &options, std::string &usage)
{
    if (!RequestedSectors(args, options.wanted, usage) || !ParseFirstAddresses(args, options.bases, usage) ||
        !ParseTrackAddresses(args, "--from", options.from, usage) || !ScanJobsOption(args, options.jobs, usage))
        return false;
    options.json = args.Has("--json");
    // --correct-only never comes with --correct: the parser sees to it.
    options.mode = args.Has("--correct")        ? RepairMode::CORRECT
                   : args.Has("--correct-only") ? RepairMode::CORRECT_ONLY
                                                : RepairMode::REGENERATE;
    return true;
}

// The plan: the disc opened for writing, its scan, and the rows to rewrite.
// False, after saying why, when nothing may be written.
bool PlanRepair(const std::string &shown, const RepairOptions &options, Disc &disc, DiscScan &scan,
                std::vector<TrackRow> &rows, std::string &usage)
{
    if (!OpenCommandDisc(shown, options.bases, FILE_READ_WRITE, disc, usage, options.from) ||
        !BasesAreSound(disc, shown))
        return false;
    scan = ScanCommandDisc(disc, [&](size_t track, const SectorRow &row) {
        rows.push_back({row, track});
        return true;
    }, options.jobs);
    if (scan.status == PASS_STOPPED)
        PrintNote(shown, TEXT_SCAN_INTERRUPTED_NOTHING_WRITTEN);
    // An incomplete scan is no ground for writing.
    return scan.status == PASS_COMPLETED && TickRows(disc, rows, options.wanted, shown);
}

// What the rewrites came to.
struct RepairTally {
    size_t done = 0, regenerated = 0, corrected = 0, left = 0, failed = 0;
    bool printed = true, stopped = false;
};

// Rewrites the rows in order, each printed as its sector is written, so
// that whatever stops the pass (a stop request, a failed standard output),
// the account goes as far as the writes; then flushes every written file.
RepairTally ApplyRepair(Disc &disc, std::vector<TrackRow> &rows, const RepairOptions &options, bool &finished)
{
    RepairTally t;
    std::vector<bool> written(disc.files.size(), false);
    for (; t.done < rows.size(); ++t.done) {
        if (StopRequested() || !t.printed) {
            t.stopped = true;
            break;
        }
        SectorRow &row = rows[t.done].row;
        row.outcome = RewriteRow(disc, rows[t.done], options.mode);
        if (row.outcome == WRITE_REGENERATED || row.outcome == WRITE_CORRECTED)
            written[disc.tracks[rows[t.done].track].file] = true;
        ++(row.outcome == WRITE_REGENERATED ? t.regenerated
           : row.outcome == WRITE_CORRECTED ? t.corrected
           : row.outcome == WRITE_LEFT      ? t.left
                                            : t.failed);
        t.printed = PrintLine(TrackSectorLine(disc, rows[t.done].track, row, OutcomeWord(row.outcome), options.json));
    }
    t.printed = FlushOutput() && t.printed;
    finished = true;
    for (size_t i = 0; i < disc.files.size(); ++i)
        finished = FinishFile(*disc.files[i], written[i]) && finished;
    return t;
}

// The account on standard error: failures, missing sectors, the summary.
void ReportRepair(const std::string &shown, const Disc &disc, const DiscScan &scan, const std::vector<TrackRow> &rows,
                  const RepairOptions &options, const RepairTally &t)
{
    const bool corrections = options.mode != RepairMode::REGENERATE;
    if (!t.printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (t.failed > 0)
        PrintNote(shown, RepairFailuresText(t.failed, corrections));
    size_t missing = 0, noHeader = 0, form2Left = 0;
    for (const TrackRow &row : rows) {
        missing += (row.row.damage & REASON_MISSING) != 0;
        noHeader += row.row.outcome == WRITE_NO_HEADER;
        form2Left += row.row.form2 && row.row.outcome == WRITE_LEFT;
    }
    if (noHeader > 0)
        PrintNote(shown, NoHeaderSectorsText(noHeader));
    if (missing > 0)
        PrintNote(shown, MissingSectorsText(missing));
    if (form2Left > 0)
        PrintNote(shown, UnrestorableForm2Text(form2Left));
    NoteMissingFileSystem(shown, disc, scan);
    std::string summary = Sectors(t.regenerated + t.corrected) + " rewritten";
    if (corrections)
        summary += " (" + std::to_string(t.corrected) + " corrected, " + std::to_string(t.regenerated) + " regenerated)";
    if (t.left > 0)
        summary += ", " + std::to_string(t.left) + " left as they were";
    if (t.failed > 0)
        summary += ", " + std::to_string(t.failed) + " failed";
    if (t.stopped)
        summary = (t.printed ? "interrupted: " : "stopped: ") + summary + ", " + std::to_string(rows.size() - t.done) +
                  " not written";
    PrintNote(shown, summary);
}

} // namespace

int RepairCommand(const Arguments &args, std::string &usage)
{
    RepairOptions options;
    if (!ParseRepairOptions(args, options, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0];
    Disc disc;
    DiscScan scan;
    std::vector<TrackRow> rows;
    if (!PlanRepair(shown, options, disc, scan, rows, usage))
        return EXIT_ERROR;
    if (args.Has("--backup") &&
        !WriteRepairBackup(disc, rows, options.mode, args.Value("--backup", ""), shown))
        return EXIT_ERROR;
    bool finished = true;
    const RepairTally tally = ApplyRepair(disc, rows, options, finished);
    ReportRepair(shown, disc, scan, rows, options, tally);
    return tally.failed == 0 && !tally.stopped && tally.printed && finished ? EXIT_CLEAN : EXIT_ERROR;
}
