// `restore IMAGE FILE [--first-address N]... [--force]`: puts back the
// sectors a repair's backup holds, onto the image that repair left, at the
// addresses the repair used (laid out and confirmed as the repair did).
// Each sector is reported as it is written back, so that whatever stops the
// restore (a stop request, a closed standard output, a failed write), the
// account goes as far as the writes; a second restore finishes the job.
#include "disc/restore.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/command_disc.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "words/words.h"

namespace {

// Each sector written back printed at once; the user's stop requests.
class CommandRestoreObserver final : public RestoreObserver {
public:
    bool StopRequested() override { return ::StopRequested(); }
    bool OnRestored(uint32_t address) override
    {
        printed = PrintLine(RestoredSectorLine(address));
        return printed;
    }
    bool printed = true;
};

// The account on standard error, once the image is flushed; true when all
// is restored and said.
bool ReportRestore(const std::string &shown, const DiscFile &image, const std::string &backup,
                   const RestoreResult &result, bool finished, bool printed)
{
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    const BackupFailure &failure = result.failure;
    if (failure.problem != BackupProblem::NONE)
        PrintNote(failure.aboutImage ? image.Path() : backup, BackupFailureText(failure, false));
    const bool ok = result.complete && finished;
    const std::string end = RestoreEndText(result.report, ok, printed);
    if (!end.empty())
        PrintNote(shown, end);
    if (!ok || !printed)
        return false;
    PrintNote(shown, RestoredText(result.report.restored.size()));
    return true;
}

} // namespace

int RestoreCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0];
    const RestoreRequest request{args.positional[1], args.Has("--force")};
    if (IsBackupFile(shown)) {
        PrintNote(shown, TEXT_BACKUP_GIVEN_FIRST);
        return EXIT_ERROR;
    }
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_WRITE, disc, usage))
        return EXIT_ERROR;
    CommandRestoreObserver observer;
    const RestoreResult result = RestoreDisc(disc, request, observer);
    if (result.refusal == RestoreRefusal::ACROSS_FILES) {
        PrintNote(shown, TEXT_RESTORE_ACROSS_FILES);
        return EXIT_ERROR;
    }
    // Said of what was restored: a refused backup was restored in no way.
    if (result.report.oldFormat && result.Written())
        PrintNote(request.backupPath, TEXT_OLD_FORMAT_BACKUP);
    DiscFile &image = *disc.files.front();
    const bool printed = FlushOutput() && observer.printed;
    const bool finished = FinishCommandDisc(disc, {result.Written()});
    return ReportRestore(shown, image, request.backupPath, result, finished, printed) ? EXIT_CLEAN : EXIT_ERROR;
}
