// `restore IMAGE FILE [--first-address N]... [--force]`: puts back the
// sectors a repair's backup holds, onto the image that repair left, at the
// addresses the repair used (laid out and confirmed as the repair did).
// Each sector is reported as it is written back, so that whatever stops the
// restore (a stop request, a closed standard output, a failed write), the
// account goes as far as the writes; a second restore finishes the job.
#include "disc/backup.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/command_disc.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "words/words.h"

#include <algorithm>

namespace {

// "interrupted: 3 sectors restored, 9 not restored" and the like.
std::string RestoreAccount(const RestoreReport &report)
{
    const size_t restored = report.restored.size();
    return Sectors(restored) + " restored, " + std::to_string(report.records - restored) +
           " not restored";
}

// The account on standard error, once the image is flushed; true when all
// is restored and said.
bool ReportRestore(const std::string &shown, const DiscFile &image, const std::string &backup,
                   const RestoreReport &report, const BackupFailure &failure, bool ok, bool printed)
{
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (failure.problem != BackupProblem::NONE)
        PrintNote(failure.aboutImage ? image.Path() : backup, BackupFailureText(failure, false));
    if (report.stopped && report.restored.empty() && printed)
        PrintNote(shown, "interrupted; nothing was restored");
    else if (report.stopped)
        PrintNote(shown, (printed ? "interrupted: " : "stopped: ") + RestoreAccount(report));
    else if (!ok && !report.restored.empty())
        PrintNote(shown, RestoreAccount(report));
    if (!ok || !printed)
        return false;
    PrintNote(shown, Sectors(report.restored.size()) + " restored");
    return true;
}

// restore BACKUP IMAGE, the two swapped: the first argument begins with
// a backup's magic bytes.
bool IsBackupFile(const std::string &path)
{
    if (IsCueSheetPath(path))
        return false;
    const ImageHandle file = OpenExistingFile(path.c_str(), FILE_READ_SHARED, nullptr);
    if (file == INVALID_IMAGE_HANDLE)
        return false;
    const bool backup = WhatFileIs(file) == ForeignImage::DRAVONIS_BACKUP;
    CloseImageFile(file);
    return backup;
}

} // namespace

int RestoreCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &backup = args.positional[1];
    if (IsBackupFile(shown)) {
        PrintNote(shown, TEXT_BACKUP_GIVEN_FIRST);
        return EXIT_ERROR;
    }
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_WRITE, disc, usage))
        return EXIT_ERROR;
    if (disc.files.size() > 1) {
        PrintNote(shown, TEXT_RESTORE_ACROSS_FILES);
        return EXIT_ERROR;
    }
    DiscFile &image = *disc.files.front();
    RestoreReport report;
    BackupFailure failure;
    bool printed = true;
    const RestoreSteps steps{StopRequested, [&](uint32_t address) {
                                 printed = PrintLine(std::to_string(address) + " " + FormatMsf(address) + " restored");
                                 return printed;
                             }};
    bool ok = RestoreBackup(image.Handle(), [&](uint32_t address) { return OffsetOnDisc(disc, address); }, backup,
                            args.Has("--force"), steps, report, failure);
    // Said of what was restored: a refused backup was restored in no way.
    if (report.oldFormat && !report.restored.empty())
        PrintNote(backup, TEXT_OLD_FORMAT_BACKUP);
    printed = FlushOutput() && printed;
    ok = FinishFile(image, !report.restored.empty()) && ok;
    return ReportRestore(shown, image, backup, report, failure, ok, printed) ? EXIT_CLEAN : EXIT_ERROR;
}
