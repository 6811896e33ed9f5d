// What the dialog's two commands share, private to the engine.
#ifndef DRAVONIS_ENGINE_DIALOG_SUPPORT_H
#define DRAVONIS_ENGINE_DIALOG_SUPPORT_H

#include "engine/dialog_commands.h"

// Fills ImagePath from the host's path field and opens that file for
// reading and writing. A field longer than ImagePath can hold is refused
// rather than cut into the name of another file. On failure shows "Error
// opening file.", sets failure and returns INVALID_IMAGE_HANDLE.
ImageHandle OpenImageOfHost(EngineHost &host, OpenFailure &failure);

#endif
