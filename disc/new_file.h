// A new file written under a temporary name beside the name asked for,
// and given that name only once it is whole and on the disk: a kill, a
// full disk, a file size limit or a stop leaves no file cut short under
// the name a user or a program takes for the finished one.
#ifndef DRAVONIS_DISC_NEW_FILE_H
#define DRAVONIS_DISC_NEW_FILE_H

#include "engine/image_file.h"

#include <string>

struct NewFile {
    ImageHandle handle = INVALID_IMAGE_HANDLE;
    std::string path;       // the name it gets when whole
    std::string temporary;  // the name it is written under: "path.partial", or ".partial1"... when taken
};

// Creates the temporary file for path (never over anything, never a
// leftover of an earlier run), with permission bits no wider than model's
// (an open file, or INVALID_IMAGE_HANDLE). OPEN_OK, or why not.
OpenFailure CreateNewFileFor(const std::string &path, ImageHandle model, NewFile &file);

// How putting a written file in place ended.
enum class PlaceResult {
    PLACED,
    FLUSH_FAILED,   // flushing or closing it failed: what was written may not be on the disk (deleted)
    EXISTS,         // something took its name meanwhile (deleted)
    RENAME_FAILED,  // it could not be given its name (deleted)
    PLACED_TWICE    // it has its name, but its temporary name could not be removed
};

// Flushes and closes the file, gives it its name (never over anything
// there) and flushes the folder, so that the name survives a power cut. On
// anything but PLACED and PLACED_TWICE the file is deleted, under either
// name.
PlaceResult PlaceNewFile(NewFile &file);

// Closes and deletes a file whose writing did not end.
void DiscardNewFileFor(NewFile &file);

#endif
