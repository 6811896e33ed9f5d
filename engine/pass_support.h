// What the scan and regenerate passes share, private to the engine.
#ifndef DRAVONIS_PASS_SUPPORT_H
#define DRAVONIS_PASS_SUPPORT_H

#include "engine.h"

// Fills ImagePath from the host's path field and opens that file. A field
// longer than ImagePath can hold is refused rather than cut into the name of
// another file. On failure shows "Error opening file." and returns
// INVALID_IMAGE_HANDLE.
ImageHandle OpenImageOfHost(EngineHost &host);

// "N sectors could not be regenerated." (singular for one) into buffer.
void FormatRegenerationFailures(char *buffer, int size, int count);

#endif
