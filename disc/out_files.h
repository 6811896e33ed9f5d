// What writing files into a folder needs from the file system, one
// implementation per platform (out_files_posix.cpp, out_files_win32.cpp).
// Targets are named by a folder (the user's, taken as given) and the names
// below it, level by level; no symbolic link (on Windows no reparse point)
// below the folder is ever followed.
#ifndef DRAVONIS_DISC_OUT_FILES_H
#define DRAVONIS_DISC_OUT_FILES_H

#include "engine/image_file.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TargetKind { MISSING, FILE, FOLDER, LINK, OTHER };  // OTHER: a FIFO, device, socket...

// What is at a target: its kind, and a file's identity and number of names.
struct TargetFound {
    TargetKind kind = TargetKind::MISSING;
    uint64_t links = 0;       // a FILE's names (hard links), 1 for most
    bool identified = false;  // identity is known
    FileIdentity identity{};  // as ImageFileIdentity gives it for the same file
};

// What is at folder/parts[0]/parts[1]/...: a link at any level below the
// folder is LINK (and what lies past it is not looked at). With no parts,
// the folder itself (a link to a folder counts as the folder: it is the
// user's, taken as given).
TargetFound InspectTarget(const std::string &folder, const std::vector<std::string> &parts);

// folder itself, made when it is missing (its parent must exist).
OpenFailure MakeFolder(const std::string &folder);

// The folder folder/parts..., made when missing; refused where a level is
// a link or no folder.
OpenFailure MakeFolderIn(const std::string &folder, const std::vector<std::string> &parts);

// A new file at folder/parts... (never over anything there, never through
// a link). Written with WriteOutFile, then FinishOutFile and PlaceOutFile
// (or DiscardOutFile).
ImageHandle CreateOutFile(const std::string &folder, const std::vector<std::string> &parts, OpenFailure *failure);

// Writes size bytes, retrying short writes; false when they could not all
// be written.
bool WriteOutFile(ImageHandle file, const uint8_t *data, size_t size);

// No time to set: the system's own stays.
constexpr int64_t NO_FILE_TIME = INT64_MIN;

// Sets the file's modification (and access) time to seconds since 1970 UTC
// (unless NO_FILE_TIME; timeSet false when that failed), then closes it;
// false when the close failed (on a network file system, the data may
// never have reached the disk: a write error).
bool FinishOutFile(ImageHandle file, int64_t seconds, bool &timeSet);

// Gives the closed file folder/parts[..-1]/from the name parts.back() in
// the same folder: never over anything there unless overwrite, and then
// only over a regular file of one name, whose name is replaced (what it
// held is never written through). OPEN_OK; OPEN_EXISTS when something is
// there and may not be replaced (OPEN_NOT_FILE: no file, or one of more
// names); another failure when the rename failed.
OpenFailure PlaceOutFile(const std::string &folder, const std::vector<std::string> &parts, const std::string &from,
                         bool overwrite);

// Deletes folder/parts... (a file; a link itself, never what it leads to).
void RemoveOutFile(const std::string &folder, const std::vector<std::string> &parts);

// Closes and deletes a file CreateOutFile made whose writing did not end
// (a link put in its place is deleted itself, never what it leads to).
void DiscardOutFile(ImageHandle file, const std::string &folder, const std::vector<std::string> &parts);

// Sets the time of the folder folder/parts... (a link is not followed).
bool SetFolderTime(const std::string &folder, const std::vector<std::string> &parts, int64_t seconds);

// What makes two names one in a folder of this system: the name itself on
// POSIX, its letters in capitals on Windows (whose folders ignore case).
std::string SameNameKey(const std::string &name);

// True on systems that keep some names for devices (Windows: CON, PRN, AUX,
// NUL, COM1..9, LPT1..9, with any extension), for the name given.
bool IsReservedName(const std::string &name);

#endif
