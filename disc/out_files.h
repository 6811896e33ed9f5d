// What writing files into a folder needs from the file system, one
// implementation per platform (out_files_posix.cpp, out_files_win32.cpp).
// Targets are named by a folder (the user's, taken as given) and the names
// below it, level by level; no symbolic link (on Windows no reparse point)
// below the folder is ever followed.
#ifndef DRAVONIS_DISC_OUT_FILES_H
#define DRAVONIS_DISC_OUT_FILES_H

#include "image_file.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TargetKind { MISSING, FILE, FOLDER, LINK, OTHER };  // OTHER: a FIFO, device, socket...

// What is at folder/parts[0]/parts[1]/...: a link at any level below the
// folder is LINK (and what lies past it is not looked at).
TargetKind InspectTarget(const std::string &folder, const std::vector<std::string> &parts);

// folder itself, made when it is missing (its parent must exist).
OpenFailure MakeFolder(const std::string &folder);

// The folder folder/parts..., made when missing; refused where a level is
// a link or no folder.
OpenFailure MakeFolderIn(const std::string &folder, const std::vector<std::string> &parts);

// A file to write at folder/parts...: new, or (with overwrite) an existing
// regular file cut to nothing; never through a link. Written with
// WriteOutFile, then FinishOutFile (or DiscardOutFile).
ImageHandle CreateOutFile(const std::string &folder, const std::vector<std::string> &parts, bool overwrite,
                          OpenFailure *failure);

// Writes size bytes, retrying short writes; false when they could not all
// be written.
bool WriteOutFile(ImageHandle file, const uint8_t *data, size_t size);

// No time to set: the system's own stays.
constexpr int64_t NO_FILE_TIME = INT64_MIN;

// Sets the file's modification (and access) time to seconds since 1970 UTC
// (unless NO_FILE_TIME), then closes it; false when either failed.
bool FinishOutFile(ImageHandle file, int64_t seconds);

// Closes and deletes a file CreateOutFile made whose writing did not end
// (a link put in its place is deleted itself, never what it leads to).
void DiscardOutFile(ImageHandle file, const std::string &folder, const std::vector<std::string> &parts);

// Sets the time of the folder folder/parts... (a link is not followed).
bool SetFolderTime(const std::string &folder, const std::vector<std::string> &parts, int64_t seconds);

// Gives the file at from the name to (beside it): never over an existing
// file unless overwrite, and then over the name itself (a link there is
// replaced, not followed). False when it could not.
bool RenameOver(const std::string &from, const std::string &to, bool overwrite);

// What makes two names one in a folder of this system: the name itself on
// POSIX, its letters in capitals on Windows (whose folders ignore case).
std::string SameNameKey(const std::string &name);

// True on systems that keep some names for devices (Windows: CON, PRN, AUX,
// NUL, COM1..9, LPT1..9, with any extension), for the name given.
bool IsReservedName(const std::string &name);

#endif
