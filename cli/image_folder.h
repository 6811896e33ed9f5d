// The images of a folder, for `scan FOLDER --recursive`: every cue sheet in
// it and below it, and every raw image that none of those cue sheets names
// (a disc's track files are scanned through its cue sheet, not again alone).
#ifndef DRAVONIS_CLI_IMAGE_FOLDER_H
#define DRAVONIS_CLI_IMAGE_FOLDER_H

#include <string>
#include <vector>

// True when path is a folder (links followed).
bool IsFolderPath(const std::string &path);

// Appends the folder's .cue and .bin files (any case), sorted by path.
// Folder links are not followed, so a link loop cannot trap the walk.
// False, after naming it, when the folder or a folder in it cannot be
// listed; what the others hold is still appended.
bool ImagesInFolder(const std::string &folder, std::vector<std::string> &images);

#endif
