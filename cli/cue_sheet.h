// Cue sheets: which file holds the first MODE2/2352 track, and where that
// track ends when later tracks (audio) share its file.
#ifndef DRAVONIS_CLI_CUE_SHEET_H
#define DRAVONIS_CLI_CUE_SHEET_H

#include <cstdint>
#include <iosfwd>
#include <string>

bool IsCueSheetPath(const std::string &path);

struct CueDataTrack {
    std::string file;                  // resolved against the cue sheet's folder
    uint64_t endAddress = UINT64_MAX;  // first sector address past the track
};

enum class CueError {
    NONE,
    UNREADABLE,        // the cue sheet itself cannot be read
    NO_DATA_TRACK,     // no MODE2/2352 track
    NOT_AT_FILE_START  // the track begins somewhere inside its file
};

// Reads the cue sheet at cuePath. The data track must start at the beginning
// of its file (offset 0 holds sector address 150), as redump-style and
// single-file images have it; the next track in the same file, if any, ends it
// at its first index.
CueError ReadCueSheet(const std::string &cuePath, CueDataTrack &track);

// The same over the text of a cue sheet already read; cuePath only resolves
// the data file's name. Any text is safe to hand in (the parser is fuzzed).
CueError ParseCueSheet(std::istream &text, const std::string &cuePath, CueDataTrack &track);

// The text users see for a cue sheet error (UNREADABLE uses the engine's).
const char *CueErrorText(CueError error);

#endif
