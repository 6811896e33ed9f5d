// `repair IMAGE [--sector N ...] [--correct | --correct-only] [--backup FILE]
// [--json] [--jobs N]`: scans, then rewrites every listed sector or only the
// ones asked for: regenerated (plain repair), or, with --correct, restored
// from their own parity where the scan found them correctable and
// regenerated where not; --correct-only leaves those others as they are.
// The image is opened once and held from the scan's first read to the last
// write, so the backup holds exactly what the writes replace.
#include "disc/repair.h"
#include "disc/repair_rules.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/disc_pass.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "words/words.h"

#include <set>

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
                error = SectorArgumentText(word);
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

// What the user asked of the repair: the request, and how the disc is
// opened and the rows printed.
struct RepairOptions {
    RepairRequest request;
    FirstAddresses bases, from;
    bool json = false;
};

// False, with the usage error in usage, for options that are not sound.
bool ParseRepairOptions(const Arguments &args, RepairOptions &options, std::string &usage)
{
    RepairRequest &request = options.request;
    if (!RequestedSectors(args, request.wanted, usage) || !ParseFirstAddresses(args, options.bases, usage) ||
        !ParseTrackAddresses(args, "--from", options.from, usage) || !ScanJobsOption(args, request.jobs, usage))
        return false;
    options.json = args.Has("--json");
    // --correct-only never comes with --correct: the parser sees to it.
    request.mode = args.Has("--correct")        ? RepairMode::CORRECT
                   : args.Has("--correct-only") ? RepairMode::CORRECT_ONLY
                                                : RepairMode::REGENERATE;
    if (args.Has("--backup"))
        request.backupPath = args.Value("--backup", "");
    return true;
}

// The repair as the command line shows it: the progress line through
// the scan, a line for each sector as it is written, the user's stop
// requests. A line that cannot be printed stops the writes before the
// next sector.
class CommandRepairObserver final : public RepairObserver {
public:
    CommandRepairObserver(const Disc &disc, bool json) : disc_(disc), json_(json) { progress_.Start(); }
    bool OnProgress(RepairPhase phase, uint64_t done, uint64_t total) override
    {
        if (phase == RepairPhase::SCAN)
            progress_.Update(done, total);
        return false;
    }
    bool StopRequested() override { return ::StopRequested() || !printed; }
    void OnScanned() override { progress_.Clear(); }
    bool OnRewritten(const TrackRow &row) override
    {
        printed = PrintLine(TrackSectorLine(disc_, row.track, row.row, RewriteOutcomeWord(row.row.outcome), json_));
        return true;
    }
    bool printed = true;

private:
    const Disc &disc_;
    const bool json_;
    ProgressLine progress_;
};

// Why nothing was written, on standard error.
void ReportRefusal(const std::string &shown, const Disc &disc, const RepairResult &result,
                   const RepairRequest &request)
{
    if (result.refusal == RepairRefusal::SCAN_FAILED && result.scan.status == PASS_READ_ERROR) {
        const NoteWords note = ScanReadErrorNote(disc, result.scan);
        PrintNote(note.path, note.text);
    }
    for (const NoteWords &note : RepairRefusalNotes(disc, result, shown, request.backupPath.value_or("")))
        PrintNote(note.path, note.text);
}

// The account on standard error: failures, missing sectors, the summary.
void ReportRepair(const std::string &shown, const Disc &disc, const RepairResult &result, RepairMode mode,
                  bool printed)
{
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (result.failed > 0)
        PrintNote(shown, RepairFailuresText(result.failed, mode != RepairMode::REGENERATE));
    if (result.noHeader > 0)
        PrintNote(shown, NoHeaderSectorsText(result.noHeader));
    if (result.missing > 0)
        PrintNote(shown, MissingSectorsText(result.missing));
    if (result.form2Left > 0)
        PrintNote(shown, UnrestorableForm2Text(result.form2Left));
    NoteMissingFileSystem(shown, disc, result.scan);
    PrintNote(shown, RepairSummaryText(result, mode, printed));
}

} // namespace

int RepairCommand(const Arguments &args, std::string &usage)
{
    RepairOptions options;
    if (!ParseRepairOptions(args, options, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0];
    Disc disc;
    if (!OpenCommandDisc(shown, options.bases, FILE_READ_WRITE, disc, usage, options.from))
        return EXIT_ERROR;
    CommandRepairObserver observer(disc, options.json);
    const RepairResult result = RepairDisc(disc, options.request, observer);
    if (result.refusal != RepairRefusal::NONE) {
        ReportRefusal(shown, disc, result, options.request);
        return EXIT_ERROR;
    }
    const bool printed = FlushOutput() && observer.printed;
    const bool finished = FinishCommandDisc(disc, result.written);
    ReportRepair(shown, disc, result, options.request.mode, printed);
    return result.failed == 0 && !result.stopped && printed && finished ? EXIT_CLEAN : EXIT_ERROR;
}
