// `extract IMAGE DIR [PATH...] [--raw] [--force]`: the disc's files, or the
// named ones, under DIR, each sector's data corrected from its parity where
// it can be. The image is only read; every target is checked before a byte
// is written.
#include "cli/commands.h"
#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/platform.h"
#include "disc/workflows.h"
#include "words/words.h"

#include <algorithm>

namespace {

// Files written at once: past a few, the disk is all that is left to wait for.
constexpr int EXTRACT_JOBS = 4;

// What is skipped before the writing, and each file's account on standard
// error as it is written.
class ExtractReport final : public ExtractObserver {
public:
    explicit ExtractReport(const std::string &image) : image_(image) {}

    void OnPlanned(const IsoMap &map, const ExtractPlan &plan) override
    {
        for (const RefusedName &r : plan.refused)
            PrintNote(image_, SkippedNameText(r, TreeUse::WRITTEN));
        for (const IsoUnreadableDirectory &u : plan.unreadable)
            PrintNote(image_, UnreadableDirectoryText(map, u, TreeUse::WRITTEN));
    }
    void OnItem(const ExtractPlan &plan, const ExtractedItem &done) override
    {
        for (const std::string &line : ExtractedItemTexts(plan.items[done.item].shown, done))
            PrintNote(image_, line);
    }
    bool StopRequested() override { return ::StopRequested(); }

private:
    const std::string &image_;
};

// Why nothing was written, on standard error.
void PrintRefusal(const std::string &shown, const std::string &folder, const Extraction &e)
{
    switch (e.refusal) {
    case ExtractRefusal::NONE: return;
    case ExtractRefusal::NO_FILE_SYSTEM: PrintNote(shown, NoFileSystemText(e.map)); return;
    case ExtractRefusal::NOT_A_FOLDER: PrintNote(folder, TEXT_NOT_A_FOLDER); return;
    case ExtractRefusal::FOLDER: PrintNote(folder, CreateFailureText(e.written.folder)); return;
    case ExtractRefusal::UNKNOWN_PATHS:
        for (const std::string &path : e.plan.unknown)
            PrintNote(shown, UnknownPathText(path));
        for (const std::string &path : e.plan.ambiguous)
            PrintNote(shown, AmbiguousPathText(path));
        break;
    case ExtractRefusal::TARGETS:
        for (const TargetConflict &c : e.conflicts)
            PrintNote(PrintableName(TargetPath(folder, e.plan.items[c.item].parts)), TargetConflictText(c));
        break;
    }
    PrintNote(folder, TEXT_NOTHING_WRITTEN);
}

} // namespace

int ExtractCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0];
    ExtractRequest request;
    request.folder = args.positional[1];
    request.paths.assign(args.positional.begin() + 2, args.positional.end());
    request.form = args.Has("--raw") ? FileForm::RAW : FileForm::USER_DATA;
    request.overwrite = args.Has("--force");
    request.jobs = std::min(DefaultScanJobs(), EXTRACT_JOBS);
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_SHARED, disc, usage))
        return EXIT_ERROR;
    ExtractReport report(shown);
    const Extraction extraction = ExtractFiles(disc, request, report);
    FinishDisc(disc);
    PrintRefusal(shown, request.folder, extraction);
    if (extraction.refusal != ExtractRefusal::NONE)
        return EXIT_ERROR;
    PrintNote(request.folder, ExtractedText(extraction.written));
    return !extraction.Whole() ? EXIT_ERROR : extraction.Clean() ? EXIT_CLEAN : EXIT_LISTED;
}
