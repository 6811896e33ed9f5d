// The dialog's Regenerate: each ticked row's sector of the image named in
// its path field rebuilt in place, and the row told how it went.
#include "engine/dialog_commands.h"
#include "engine/dialog_support.h"
#include "engine/dialog_texts.h"

#include <string.h>

namespace {

// The rows carry no file name: a path typed since the scan would have their
// sectors written into another image, over bytes that were never checked.
// The paths are compared as the field gave them, links unresolved.
bool PathChangedSinceScan(EngineHost &host)
{
    if (strcmp(ImagePath, host.GetSectorListPath()) == 0)
        return false;
    host.ShowMessage(TEXT_PATH_CHANGED, CAPTION_ERROR, MESSAGE_STOP);
    return true;
}

void RegenerateTickedRows(EngineHost &host, ImageHandle file, RegenerateResult &result)
{
    const ImageLayout layout = DefaultImageLayout();
    host.BeginWaitCursor();
    for (int row = 0; row < host.GetSectorListCount(); ++row) {
        if (!host.IsSectorListItemChecked(row))
            continue;
        if (RegenerateSector(file, layout, host.GetSectorListItemAddress(row)) == WRITE_REGENERATED) {
            host.SetSectorListItemInfo(row, TEXT_REGENERATED);
            ++result.regenerated;
        } else {
            host.SetSectorListItemInfo(row, TEXT_REGENERATION_FAILED);
            ++result.failed;
        }
    }
    host.EndWaitCursor();
}

} // namespace

RegenerateResult RegenerateSectors(EngineHost &host)
{
    RegenerateResult result{PASS_COMPLETED, OPEN_OK, 0, 0, false};
    if (host.GetSectorListCount() == 0)
        return result;
    const bool pathFits = ReadImagePath(host);
    if (pathFits && PathChangedSinceScan(host)) {
        result.status = PASS_OPEN_FAILED;
        result.pathChanged = true;
        return result;
    }
    const ImageHandle file = OpenImagePath(host, pathFits, result.openFailure);
    if (file == INVALID_IMAGE_HANDLE) {
        result.status = PASS_OPEN_FAILED;
        return result;
    }

    RegenerateTickedRows(host, file, result);
    // A successful pass ends silently; a failed row must not go unnoticed.
    if (result.failed > 0) {
        char text[64];
        FormatRegenerationFailures(text, sizeof text, result.failed);
        host.ShowMessage(text, CAPTION_ERROR, MESSAGE_STOP);
    }
    CloseImageFile(file);
    return result;
}
