// `extract IMAGE DIR [PATH...] [--raw] [--force]`: the disc's files, or the
// named ones, under DIR, each sector's data corrected from its parity where
// it can be. The image is only read; every target is checked before a byte
// is written.
#include "cli/commands.h"
#include "cli/command_disc.h"
#include "disc/cue_files.h"
#include "cli/diagnostics.h"
#include "cli/platform.h"
#include "words/words.h"

#include <algorithm>

namespace {

// Files written at once: past a few, the disk is all that is left to wait for.
constexpr int EXTRACT_JOBS = 4;

// Each file's account on standard error as it is written.
class ExtractReport final : public ExtractObserver {
public:
    explicit ExtractReport(const std::string &image) : image_(image) {}

    void OnItem(const ExtractPlan &plan, const ExtractedItem &done) override
    {
        const std::string shown = PrintableName(plan.items[done.item].shown);
        if (done.created != OPEN_OK)
            PrintNote(image_, shown + ": not written: " + CreateFailureText(done.created));
        for (const DataTrouble &t : done.data.troubles)
            PrintNote(image_, shown + ": " + DataTroubleText(t));
        if (done.data.status == DataStatus::READ_ERROR)
            PrintNote(image_, shown + ": not written: " + ReadErrorText(done.data.errorAddress));
        else if (done.data.status == DataStatus::WRITE_FAILED)
            PrintNote(image_, shown + ": not written: writing it failed (is the disk full?)");
        else if (done.data.status == DataStatus::STOPPED)
            PrintNote(image_, shown + ": interrupted; not written");
        const std::string notKept = done.data.status == DataStatus::DONE ? NotKeptText(done) : "";
        if (!notKept.empty())
            PrintNote(image_, shown + ": not written: " + notKept);
        else if (!done.timeSet && done.Written())
            PrintNote(image_, shown + ": its date could not be set");
        corrected_ += done.data.corrected;
        failed_ = failed_ || done.data.status == DataStatus::READ_ERROR || done.data.status == DataStatus::WRITE_FAILED ||
                  !notKept.empty();
    }
    bool StopRequested() override { return ::StopRequested(); }

    uint64_t Corrected() const { return corrected_; }
    bool Failed() const { return failed_; }

private:
    const std::string &image_;
    uint64_t corrected_ = 0;
    bool failed_ = false;
};

} // namespace

int ExtractCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &folder = args.positional[1];
    const std::vector<std::string> paths(args.positional.begin() + 2, args.positional.end());
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_SHARED, disc, usage))
        return EXIT_ERROR;
    const IsoMap map = ReadDiscFiles(disc);
    if (!map.Found()) {
        PrintNote(shown, NoFileSystemText(map));
        return EXIT_ERROR;
    }
    const ExtractPlan plan = PlanExtraction(map, paths);
    for (const std::string &path : plan.unknown)
        PrintNote(shown, UnknownPathText(path));
    for (const std::string &path : plan.ambiguous)
        PrintNote(shown, AmbiguousPathText(path));
    if (!plan.unknown.empty() || !plan.ambiguous.empty()) {
        PrintNote(folder, "nothing written");
        return EXIT_ERROR;
    }
    const TargetKind there = InspectTarget(folder, {}).kind;
    if (there != TargetKind::MISSING && there != TargetKind::FOLDER) {
        PrintNote(folder, "not a folder; nothing written");
        return EXIT_ERROR;
    }
    const DiscTrack &track = disc.tracks.front();
    const bool force = args.Has("--force");
    const std::vector<TargetConflict> conflicts = CheckTargets(folder, plan, force, disc.identities);
    for (const TargetConflict &c : conflicts) {
        std::string target = folder;
        for (const std::string &part : plan.items[c.item].parts)
            target = JoinPath(target, part);
        PrintNote(PrintableName(target), TargetConflictText(c));
    }
    if (!conflicts.empty()) {
        PrintNote(folder, "nothing written");
        return EXIT_ERROR;
    }
    for (const RefusedName &r : plan.refused)
        PrintNote(shown, PrintableName(r.shown) + ": skipped: " + NameProblemText(r.why));
    for (const IsoUnreadableDirectory &u : plan.unreadable)
        PrintNote(shown, UnreadableDirectoryText(map, u, "is written"));

    ExtractReport report(shown);
    const ExtractResult result = WriteExtraction(folder, plan, SourceOfTrack(disc, track),
                                                 args.Has("--raw") ? FileForm::RAW : FileForm::USER_DATA, force, report,
                                                 std::min(DefaultScanJobs(), EXTRACT_JOBS));
    for (auto &file : disc.files)
        file->Finish(false);
    if (result.folder != OPEN_OK) {
        PrintNote(folder, CreateFailureText(result.folder));
        return EXIT_ERROR;
    }
    std::string summary = Counted(result.files, "file", "files") + " and " +
                          Counted(result.directories, "directory", "directories") + " written";
    if (report.Corrected() > 0)
        summary += ", " + Sectors(report.Corrected()) + " corrected from their parity";
    PrintNote(folder, (result.stopped ? "interrupted: " : "") + summary);
    if (result.stopped || report.Failed())
        return EXIT_ERROR;
    return result.troubled || !plan.refused.empty() || !plan.unreadable.empty() ? EXIT_LISTED : EXIT_CLEAN;
}
