// What the dialog's two commands share, private to the engine.
#ifndef DRAVONIS_ENGINE_DIALOG_SUPPORT_H
#define DRAVONIS_ENGINE_DIALOG_SUPPORT_H

#include "engine/dialog_commands.h"

// Fills ImagePath from the host's path field. A field longer than ImagePath
// can hold is refused rather than cut into the name of another file:
// ImagePath is left empty and false returned.
bool ReadImagePath(EngineHost &host);

// Opens the file ImagePath names for reading and writing; a refused path
// (pathFits false) fails as too long. On failure shows "Error opening
// file.", sets failure and returns INVALID_IMAGE_HANDLE.
ImageHandle OpenImagePath(EngineHost &host, bool pathFits, OpenFailure &failure);

// ReadImagePath, then OpenImagePath.
ImageHandle OpenImageOfHost(EngineHost &host, OpenFailure &failure);

#endif
