// The few things the command-line program needs from the operating system
// beyond the engine's image file layer. One implementation per platform:
// platform_posix.cpp and platform_win32.cpp.
#ifndef DRAVONIS_CLI_PLATFORM_H
#define DRAVONIS_CLI_PLATFORM_H

#include "engine.h"

#include <cstdint>

// True when standard error is an interactive terminal (a progress line is
// worth drawing there, and only there).
bool StderrIsTerminal();

// A file created by this program, written in full and made durable before it
// is trusted (the repair's backup). Created only if no file of that name
// exists yet, so an earlier backup is never overwritten.
struct NewFile;
NewFile *CreateNewFile(const char *path);
// Writes all count bytes; false on any failure.
bool WriteNewFile(NewFile *file, const void *bytes, int count);
// Flushes the file to the disk and closes it; false if either failed.
bool SyncAndCloseNewFile(NewFile *file);
// Closes and deletes a file whose writing failed half-way.
void DiscardNewFile(NewFile *file, const char *path);

// Flushes an image opened with OpenImageFile to the disk; false on failure.
bool SyncImageFile(ImageHandle image);

#endif
