/*
 * Carries one new file from its creation under a spare name, through the caller's writes, to its
 * final name. NewFile keeps the open handle and both names between the calls. CreateNewFileFor
 * comes first, then PlaceNewFile or DiscardNewFileFor ends the work; both leave the handle
 * invalid, so a discard after either does nothing.
 */
#include "disc/new_file.h"

#include "disc/cue_files.h"

OpenFailure CreateNewFileFor(const std::string &path, ImageHandle model, NewFile &file)
{
    file.path = path;
    OpenFailure why = OPEN_OK;
    // Only a taken name moves on to the next, from path.partial and path.partial1 up to
    // path.partial99; any other answer ends the search.
    for (int n = 0; n < 100; ++n) {
        file.temporary = path + ".partial" + (n == 0 ? "" : std::to_string(n));
        file.handle = CreateNewFile(file.temporary.c_str(), model, &why);
        if (why != OPEN_EXISTS)
            break;
    }
    return file.handle == INVALID_IMAGE_HANDLE ? why : OPEN_OK;
}

PlaceResult PlaceNewFile(NewFile &file)
{
    if (SyncImageFile(file.handle) != 0) {
        DiscardNewFileFor(file);
        return PlaceResult::FLUSH_FAILED;
    }
    // Cleared before the close, so that a discard after a failed close cannot close the handle
    // twice.
    const ImageHandle handle = file.handle;
    file.handle = INVALID_IMAGE_HANDLE;
    if (CloseImageFile(handle) != 0) {
        RemoveFile(file.temporary);
        return PlaceResult::FLUSH_FAILED;
    }
    const RenameResult renamed = RenameNewFile(file.temporary.c_str(), file.path.c_str());
    if (renamed == RENAME_EXISTS || renamed == RENAME_FAILED) {
        RemoveFile(file.temporary);
        return renamed == RENAME_EXISTS ? PlaceResult::EXISTS : PlaceResult::RENAME_FAILED;
    }
    // A name that a power cut could take away is no name to report.
    if (SyncFolderOf(file.path.c_str()) != 0) {
        RemoveFile(file.path);
        return PlaceResult::FLUSH_FAILED;
    }
    return renamed == RENAMED ? PlaceResult::PLACED : PlaceResult::PLACED_TWICE;
}

void DiscardNewFileFor(NewFile &file)
{
    if (file.handle != INVALID_IMAGE_HANDLE)
        DiscardNewFile(file.handle, file.temporary.c_str());
    file.handle = INVALID_IMAGE_HANDLE;
}
