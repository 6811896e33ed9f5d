// `repair IMAGE [--sector N ...] [--correct | --correct-only] [--backup FILE]
// [--json] [--jobs N]`: scans, then rewrites every listed sector or only the
// ones asked for: regenerated (plain repair), or, with --correct, restored
// from their own parity where the scan found them correctable and
// regenerated where not; --correct-only leaves those others as they are.
// The image is opened once and held from the scan's first read to the last
// write, so the backup holds exactly what the writes replace.
#include "backup.h"
#include "commands.h"
#include "diagnostics.h"
#include "dialog_commands.h"  // the texts the command line shares with the dialog
#include "disc_pass.h"
#include "output.h"
#include "platform.h"
#include "words.h"

#include <map>
#include <set>
#include <vector>

namespace {

// A sector the user names: its address, and the number of its track when
// given as T=N (0 when not: any track that holds the address).
struct NamedSector {
    int track;
    uint32_t address;
    bool operator<(const NamedSector &other) const
    {
        return track != other.track ? track < other.track : address < other.address;
    }
};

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

// A listed sector and the index of its track in the disc.
struct TrackRow {
    SectorRow row;
    size_t track;
};

// Keeps the rows to rewrite: every row when none is named, else the named
// ones; false, after saying which, when a wanted sector is not among them,
// or when an address named without its track lies in several tracks (one
// file laid out at two bases: the same address, two sectors).
bool TickRows(const Disc &disc, std::vector<TrackRow> &rows, const std::set<NamedSector> &wanted,
              const std::string &imageArgument)
{
    std::set<NamedSector> unlisted = wanted;
    std::map<uint32_t, std::vector<int>> tracksOf;  // of the addresses named without a track
    size_t kept = 0;
    for (const TrackRow &row : rows) {
        const int number = disc.tracks[row.track].number;
        const NamedSector any{0, row.row.address}, exact{number, row.row.address};
        if (wanted.count(any) != 0)
            tracksOf[row.row.address].push_back(number);
        if (wanted.empty() || wanted.count(any) != 0 || wanted.count(exact) != 0)
            rows[kept++] = row;
        unlisted.erase(any);
        unlisted.erase(exact);
    }
    rows.resize(kept);
    bool sound = unlisted.empty();
    for (const NamedSector &named : unlisted)
        PrintNote(imageArgument, "sector " + (named.track != 0 ? std::to_string(named.track) + "=" : std::string()) +
                                     std::to_string(named.address) + " is not listed by the scan; nothing was written");
    for (const auto &[address, numbers] : tracksOf) {
        if (numbers.size() < 2)
            continue;
        std::string which;
        for (int number : numbers)
            which += (which.empty() ? "" : ", ") + std::to_string(number) + "=" + std::to_string(address);
        PrintNote(imageArgument, "sector " + std::to_string(address) + " is listed in more than one track; name it "
                                 "with its track (--sector " + which + "). Nothing was written.");
        sound = false;
    }
    return sound;
}

// A track whose headers contradict its layout is not written to unless the
// user forced its base: a repair at wrong addresses would rewrite every
// header of a good image.
bool BasesAreSound(const Disc &disc, const std::string &shown)
{
    bool sound = true;
    for (const DiscTrack &track : disc.tracks)
        if (track.verdict == HeaderBaseVerdict::CONTRADICTED && !track.forced) {
            PrintNote(shown, TrackPrefix(disc, track) +
                                 "not repaired: its sectors' headers contradict its layout; "
                                 "give its first address with --first-address to repair it. Nothing was written.");
            sound = false;
        }
    return sound;
}

// What the repair does with a row.
enum class Action { REGENERATE, REFRAME, CORRECT, LEAVE };

// A missing sector holds nothing to restore from, and is never written. A
// sector whose mode byte or subheader copy is damaged is given back as its
// codes confirm it: the frame they confirm, regenerated, or a correction
// from the parity where only that confirms it (under --correct-only too).
Action ActionFor(const SectorRow &row, bool correct, bool correctOnly)
{
    if (row.damage & REASON_MISSING)
        return Action::LEAVE;
    const bool framed = (row.damage & (REASON_MODE | REASON_SUBHEADER)) != 0;
    if (row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE && (correct || correctOnly || framed))
        return Action::CORRECT;
    if (framed)
        return correctOnly ? Action::CORRECT : Action::REFRAME;
    return correctOnly ? Action::LEAVE : Action::REGENERATE;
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

// The backup of the rows to rewrite (those left are not written, so not
// saved); they must all lie in one file.
bool WriteRepairBackup(const Disc &disc, const std::vector<TrackRow> &rows, bool correct, bool correctOnly,
                       const std::string &backupPath, const std::string &shown)
{
    std::vector<PlannedWrite> writes;
    const DiscTrack &owner = rows.empty() ? disc.tracks.front() : disc.tracks[rows.front().track];
    const size_t file = owner.file;
    const uint32_t first = owner.layout.fileFirstAddress;
    for (const TrackRow &row : rows) {
        const DiscTrack &track = disc.tracks[row.track];
        if (track.file != file || track.layout.fileFirstAddress != first) {
            PrintNote(shown, "--backup holds the sectors of one image file at one base, and these lie in " +
                                 TrackPrefix(disc, owner) + disc.files[file]->Path() + " and " +
                                 TrackPrefix(disc, track) + disc.files[track.file]->Path() +
                                 ": repair one at a time (--sector). Nothing was written.");
            return false;
        }
        const Action action = ActionFor(row.row, correct, correctOnly);
        if (action != Action::LEAVE)
            writes.push_back({row.row.address, track.layout.sectorKind,
                              action == Action::CORRECT   ? REWRITE_CORRECT
                              : action == Action::REFRAME ? REWRITE_REFRAME
                                                          : REWRITE_REGENERATE});
    }
    const DiscFile &image = *disc.files[file];
    BackupFailure failure;
    if (WriteBackup(image.Handle(), first, writes, backupPath, StopRequested, failure))
        return true;
    if (failure.problem == BackupProblem::STOPPED)
        PrintNote(shown, "interrupted while writing the backup; the backup was deleted and nothing was written");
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
    bool json = false, correct = false, correctOnly = false;
};

// False, with the usage error in usage, for options that are not sound.
bool ParseRepairOptions(const Arguments &args, RepairOptions &options, std::string &usage)
{
    if (!RequestedSectors(args, options.wanted, usage) || !ParseFirstAddresses(args, options.bases, usage) ||
        !ParseTrackAddresses(args, "--from", options.from, usage) || !ScanJobsOption(args, options.jobs, usage))
        return false;
    options.json = args.Has("--json");
    options.correct = args.Has("--correct");
    options.correctOnly = args.Has("--correct-only");  // not with --correct: the parser sees to it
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
        PrintNote(shown, "interrupted during the scan; nothing was written");
    // An incomplete scan is no ground for writing.
    return scan.status == PASS_COMPLETED && TickRows(disc, rows, options.wanted, shown);
}

// What the rewrites came to.
struct RepairTally {
    size_t done = 0, regenerated = 0, corrected = 0, left = 0, failed = 0;
    bool printed = true, stopped = false;
};

WriteOutcome Rewrite(const Disc &disc, const TrackRow &row, const RepairOptions &options)
{
    const DiscTrack &track = disc.tracks[row.track];
    const ImageHandle file = disc.files[track.file]->Handle();
    switch (ActionFor(row.row, options.correct, options.correctOnly)) {
    case Action::CORRECT: return CorrectSector(file, track.layout, row.row.address);
    case Action::REGENERATE: return RegenerateSector(file, track.layout, row.row.address);
    case Action::REFRAME: return ReframeSector(file, track.layout, row.row.address);
    case Action::LEAVE: break;
    }
    return WRITE_LEFT;
}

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
        row.outcome = Rewrite(disc, rows[t.done], options);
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
    const bool corrections = options.correct || options.correctOnly;
    if (!t.printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (t.failed > 0 && corrections) {
        // Corrections among them: the dialog's words would misname them.
        PrintNote(shown, Sectors(t.failed) + " could not be rewritten (corrected or regenerated).");
    } else if (t.failed > 0) {
        char text[64];
        FormatRegenerationFailures(text, sizeof text, static_cast<int>(t.failed));
        PrintNote(shown, text);
    }
    size_t missing = 0;
    for (const TrackRow &row : rows)
        missing += (row.row.damage & REASON_MISSING) != 0;
    if (missing > 0)
        PrintNote(shown, std::to_string(missing) +
                             (missing == 1 ? " sector is missing: nothing in it to restore from"
                                           : " sectors are missing: nothing in them to restore from"));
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
        !WriteRepairBackup(disc, rows, options.correct, options.correctOnly, args.Value("--backup", ""), shown))
        return EXIT_ERROR;
    bool finished = true;
    const RepairTally tally = ApplyRepair(disc, rows, options, finished);
    ReportRepair(shown, disc, scan, rows, options, tally);
    return tally.failed == 0 && !tally.stopped && tally.printed && finished ? EXIT_CLEAN : EXIT_ERROR;
}
