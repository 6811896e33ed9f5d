/*
 * Finds the first MODE2/2352 track of a cue sheet, the file that holds it and the address where it
 * ends. ReadCueSheet opens the sheet; ParseCueSheet goes through its lines with a state that moves
 * from the search for the track to its index, then to the index of the track after it. track.file
 * is set only on success, and endAddress only when a later track in the same file has an index;
 * otherwise it keeps the value it came with.
 */
#include "cue_sheet.h"

#include "codec.h"
#include "engine.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string Upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, which bytes above 127 can be where
    // char is signed; hence the cast.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits a cue line into words; a double-quoted word may hold spaces.
std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == '"') {
            // The quotes are dropped, and an unclosed one takes the rest of the line. FILE "My
            // Disc.bin" BINARY gives the words FILE, My Disc.bin and BINARY.
            const size_t end = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// "mm:ss:ff" to a count of sectors; false if it is not that.
bool ParseMsf(const std::string &text, uint64_t &sectors)
{
    unsigned m, s, f;
    char c1, c2, rest;
    std::istringstream in(text);
    // The final read into rest has to fail, so trailing text as in 00:02:00x is refused.
    if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':' || s > 59 || f > 74 || (in >> rest))
        return false;
    // 00:02:16 gives (0 * 60 + 2) * 75 + 16 = 166.
    sectors = (static_cast<uint64_t>(m) * 60 + s) * CD_SECTORS_PER_SECOND + f;
    return true;
}

std::string Folder(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    // The separator is kept so that a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsAbsolute(const std::string &path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 1 && path[1] == ':');
}

} // namespace

bool IsCueSheetPath(const std::string &path)
{
    return path.size() > 4 && Upper(path.substr(path.size() - 4)) == ".CUE";
}

CueError ReadCueSheet(const std::string &cuePath, CueDataTrack &track)
{
    // Binary mode may leave a carriage return at the end of a line; Words treats it as a space.
    std::ifstream in(cuePath, std::ios::binary);
    if (!in)
        return CueError::UNREADABLE;
    return ParseCueSheet(in, cuePath, track);
}

CueError ParseCueSheet(std::istream &in, const std::string &cuePath, CueDataTrack &track)
{
    // AT_DATA_TRACK waits for the track's first index, IN_DATA_TRACK for the next TRACK line, and
    // AT_NEXT_TRACK for that track's first index. The index number isn't looked at, so an INDEX 00
    // ends the data track too.
    enum { LOOKING, AT_DATA_TRACK, IN_DATA_TRACK, AT_NEXT_TRACK } state = LOOKING;
    std::string file;
    std::string line;
    while (std::getline(in, line)) {
        // Left in place, the mark would become part of the first keyword and hide a FILE line.
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);  // UTF-8 byte order mark
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        const std::string keyword = Upper(w[0]);
        if (keyword == "FILE" && w.size() >= 2) {
            if (state != LOOKING)
                break;  // the data track runs to the end of its file
            file = w[1];
        } else if (keyword == "TRACK" && w.size() >= 3) {
            if (state == LOOKING && !file.empty() && Upper(w[2]) == "MODE2/2352")
                state = AT_DATA_TRACK;
            else if (state == IN_DATA_TRACK)
                state = AT_NEXT_TRACK;
        } else if (keyword == "INDEX" && w.size() >= 3) {
            uint64_t at;
            if (!ParseMsf(w[2], at))
                continue;
            if (state == AT_DATA_TRACK) {
                if (at != 0)
                    return CueError::NOT_AT_FILE_START;
                state = IN_DATA_TRACK;
            } else if (state == AT_NEXT_TRACK) {
                // Index times count from the start of the file, which is address 150. A next track
                // at 10:00:00 is 45000 sectors in, so endAddress becomes 45150.
                track.endAddress = at + 150;
                break;
            }
        }
    }
    if (state == LOOKING)
        return CueError::NO_DATA_TRACK;
    if (state == AT_DATA_TRACK)
        return CueError::NOT_AT_FILE_START;  // a track with no index has no start
    // A relative name is taken from the sheet's folder, not the current directory: discs/a.cue
    // naming a.bin gives discs/a.bin.
    track.file = IsAbsolute(file) ? file : Folder(cuePath) + file;
    return CueError::NONE;
}

const char *CueErrorText(CueError error)
{
    switch (error) {
    case CueError::UNREADABLE: return TEXT_ERROR_OPENING;
    case CueError::NO_DATA_TRACK: return "This cue sheet has no MODE2/2352 track.";
    case CueError::NOT_AT_FILE_START: return "The MODE2/2352 track of this cue sheet does not start at the beginning of its file.";
    case CueError::NONE: break;
    }
    return "";
}
