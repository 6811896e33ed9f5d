// The restore's workflow: the backup put back through RestoreBackup, at
// the places the disc's tracks give.
#include "disc/restore.h"

#include "disc/cue_sheet.h"
#include "disc/repair_rules.h"

RestoreResult RestoreDisc(Disc &disc, const RestoreRequest &request, RestoreObserver &observer)
{
    RestoreResult result;
    // An offset from OffsetOnDisc doesn't say which file it belongs to, so the single handle
    // passed below is right only for a one-file disc.
    if (disc.files.size() > 1) {
        result.refusal = RestoreRefusal::ACROSS_FILES;
        return result;
    }
    const RestoreSteps steps{[&] { return observer.StopRequested(); },
                             [&](uint32_t address) { return observer.OnRestored(address); }};
    // Each address is looked up in the current track layout, so the tracks must still have the
    // bases the repair used; OffsetOnDisc gives -1 for an address in no track or in several.
    result.complete =
        RestoreBackup(disc.files.front()->Handle(), [&](uint32_t address) { return OffsetOnDisc(disc, address); },
                      request.backupPath, request.force, steps, result.report, result.failure);
    return result;
}

bool IsBackupFile(const std::string &path)
{
    if (IsCueSheetPath(path))
        return false;
    const ImageHandle file = OpenExistingFile(path.c_str(), FILE_READ_SHARED, nullptr);
    // A file that can't be opened gets the same answer as one that is no backup.
    if (file == INVALID_IMAGE_HANDLE)
        return false;
    const bool backup = WhatFileIs(file) == ForeignImage::DRAVONIS_BACKUP;
    CloseImageFile(file);
    return backup;
}
