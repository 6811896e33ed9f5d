// `replace IMAGE PATH FILE [--backup B] [--force] [--first-address N]...`:
// puts FILE's bytes in place of the disc's file PATH, in its own sectors,
// with their codes and the size its directory records give. The image is
// opened once and held to the last write; each sector written is printed
// as it is written, so that whatever stops the replace, the account goes
// as far as the writes.
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/command_disc.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "words/words.h"
#include "disc/file_replace.h"

namespace {

// The writes as the command line sees them: a line for each sector,
// flushed at once, and the user's stop requests.
class CommandReplaceObserver final : public ReplaceObserver {
public:
    bool StopRequested() override { return ::StopRequested(); }
    bool OnWritten(const ReplacedSector &sector) override
    {
        const char *role = sector.role == ReplacedRole::DATA     ? "data"
                           : sector.role == ReplacedRole::ZEROED ? "zeroed"
                                                                 : "directory";
        printed = PrintLine(std::to_string(sector.address) + " " + FormatMsf(sector.address) + " " + role) &&
                  FlushOutput() && printed;
        return printed;
    }
    bool printed = true;
};

// The account on standard error once the image is flushed; true when all
// is written and said.
bool ReportReplace(const std::string &shown, const std::string &backup, const ReplaceResult &r, bool printed)
{
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (r.end != ReplaceEnd::COMPLETED) {
        PrintNote(shown, ReplaceEndText(r, backup, printed));
        return false;
    }
    if (!printed)
        return false;
    PrintNote(shown, ReplacedText(r));
    return true;
}

} // namespace

int ReplaceCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &path = args.positional[1], &input = args.positional[2];
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_WRITE, disc, usage))
        return EXIT_ERROR;
    CommandReplaceObserver observer;
    ReplaceOptions options;
    options.backupPath = args.Value("--backup", "");
    options.force = args.Has("--force");
    const ReplaceResult result = ReplaceFileFrom(disc, path, input, options, observer);
    const bool printed = FlushOutput() && observer.printed;
    const bool finished = FinishCommandDisc(disc, FilesWritten(disc, result));
    if (result.refusal != ReplaceRefusal::NONE) {
        const NoteWords note = ReplaceRefusalNote(result, shown, path, input, options.backupPath);
        PrintNote(note.path, note.text);
        return EXIT_ERROR;
    }
    return ReportReplace(shown, options.backupPath, result, printed) && finished ? EXIT_CLEAN : EXIT_ERROR;
}
