// The image held for reading and writing, as a repair holds it: how the
// suites keep a file from the programs and passes they run.
#pragma once

#include "engine/image_file.h"

inline ImageHandle OpenImageFile(const char *path)
{
    return OpenExistingFile(path, FILE_READ_WRITE, nullptr);
}
