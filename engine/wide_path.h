// Names on Windows. The programs keep paths as 8-bit strings (UTF-8 in the
// command line, the dialog's own bytes in Dravonis.exe); the file calls they
// make are the wide ones, which take any name NTFS allows at any length.
// Implemented in wide_path_win32.cpp; the POSIX file layer needs none of it.
#ifndef DRAVONIS_ENGINE_WIDE_PATH_H
#define DRAVONIS_ENGINE_WIDE_PATH_H

#include <string>

// UTF-16 of an 8-bit path: as UTF-8 when it is valid UTF-8, else in the
// ANSI code page.
std::wstring WideOfPath(const std::string &path);

// What the wide file calls are given for path: its full path (GetFullPathNameW
// resolves '/', '.', '..', the current folder and drive) in the \\?\ form
// (\\?\UNC\ for \\server\share), which lifts MAX_PATH up to the system's
// 32,767 characters. A device (\\.\NUL, CON) or a path already in the
// \\?\ form is left as it is; an empty path stays empty (and opens nothing).
std::wstring LongPathOf(const std::string &path);

std::string Utf8OfWide(const std::wstring &text);
std::wstring WideOfUtf8(const std::string &text);

#endif
