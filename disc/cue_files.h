// What reading a cue sheet needs from the file system, one implementation
// per platform (cue_files_posix.cpp, cue_files_win32.cpp): nothing here
// ever blocks on a FIFO or a device.
#ifndef DRAVONIS_DISC_CUE_FILES_H
#define DRAVONIS_DISC_CUE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

enum class PathKind { MISSING, REGULAR, FOLDER, OTHER };  // OTHER: FIFO, device, socket...

// What is at path (links followed), and a regular file's size in bytes.
// Looks without opening for reading.
PathKind InspectPath(const std::string &path, uint64_t &size);

// The names in a folder, "." and ".." left out; false if it cannot be listed.
bool ListFolder(const std::string &folder, std::vector<std::string> &names);

// MISSING: nothing at the path; DENIED: no permission to open it.
enum class SmallFileRead { OK, MISSING, DENIED, CANNOT_OPEN, FOLDER, NOT_REGULAR, TOO_LARGE, READ_ERROR };

// The whole content of a regular file of at most maxSize bytes. What is
// opened is checked to be a regular file before a byte is read, so a FIFO
// or device (even one put in the file's place meanwhile) is refused and
// never waited on.
SmallFileRead ReadSmallFile(const std::string &path, uint64_t maxSize, std::string &text);

// Up to size bytes of the regular file at path from offset on (fewer past
// its end), with the same check as ReadSmallFile before a byte is read.
SmallFileRead ReadFilePart(const std::string &path, uint64_t offset, size_t size, std::string &bytes);

// True when path itself is a link (on Windows a reparse point: a symbolic
// link or a junction), whatever it leads to.
bool IsLink(const std::string &path);

// name in folder, joined with the platform's separator ('/'; '\\' on
// Windows) unless folder already ends in one.
std::string JoinPath(const std::string &folder, const std::string &name);

// Deletes the file at path (through the wide calls on Windows); false when
// it could not.
bool RemoveFile(const std::string &path);

// One way of reading the bytes of a name in a cue sheet: as the file
// functions above take names (UTF-8 on Windows, bytes on POSIX).
struct NameReading {
    std::string name;
};

// The readings of a cue sheet's FILE name that are valid text, in the order
// they are tried. Windows: UTF-8, the ANSI code page, code page 932. POSIX:
// the bytes as written, then from code page 932 (iconv) to UTF-8.
std::vector<NameReading> ReadingsOfName(const std::string &bytes);

#endif
