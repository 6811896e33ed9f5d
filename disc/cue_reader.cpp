// A cue sheet on disk: read safely, its files found as users name them, its
// tracks laid out.
#include "disc/audio_length.h"
#include <dravonis/codec.h>
#include "disc/cue_files.h"
#include "disc/cue_names.h"
#include "disc/parse.h"
#include "disc/track_layout.h"

namespace {

// The slash stays on the result so that a file name can be appended directly: "rips/a.cue" gives
// "rips/", and "a.cue" gives "", which stands for the current folder.
std::string Folder(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Either slash in front counts, and so does a colon as the second character, so "C:/x" and "C:x"
// are both absolute. The test is the same on every platform, since sheets travel between them.
bool IsAbsoluteName(const std::string &name)
{
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

// One file a cue sheet names, as found.
struct Found {
    PathKind kind = PathKind::MISSING;
    std::string path;
    uint64_t size = 0;
    std::vector<std::string> sameNames;  // when a part matched several names ignoring case
};

Found Exactly(const std::string &path)
{
    Found f;
    f.path = path;
    f.kind = InspectPath(path, f.size);
    return f;
}

// name ('/'-separated) under folder ("" or ending in '/'), each part matched
// exactly if it is there, else ignoring ASCII case if one name matches.
Found IgnoringCase(const std::string &folder, const std::string &name)
{
    Found f;
    std::string at = folder;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(begin, end - begin);
        const bool last = end == name.size();
        begin = end + 1;
        if (part.empty())
            continue;
        uint64_t ignored;
        std::string next = at + part;
        // "." and ".." are followed as they stand. The folder is listed only for a part that is
        // not there as spelled, so an exact match wins over names that differ in case.
        if (part != "." && part != ".." && InspectPath(next, ignored) == PathKind::MISSING) {
            std::vector<std::string> names, matches;
            if (!ListFolder(at, names))
                return f;
            for (const std::string &n : names)
                if (EqualIgnoringCase(n, part))
                    matches.push_back(n);
            // No match leaves sameNames empty, which FileRefusal reports as a file that is not
            // there. Two or more are handed back instead of picking one, since nothing here tells
            // which was meant.
            if (matches.size() != 1) {
                f.sameNames = matches;
                return f;
            }
            next = at + matches[0];
        }
        at = last ? next : next + "/";
    }
    return Exactly(at);
}

// Tries the name exactly as written first, backslashes included, and only then with '/' for '\\'
// and case ignored. Whatever is found ends the search, a folder too; the caller judges its kind.
Found FindCueFile(const std::string &cueFolder, const std::string &name)
{
    const bool absolute = IsAbsoluteName(name);
    Found f = Exactly(absolute ? name : cueFolder + name);
    if (f.kind != PathKind::MISSING)
        return f;
    std::string normal = name;
    for (char &c : normal)
        if (c == '\\')
            c = '/';
    if (!absolute)
        return IgnoringCase(cueFolder, normal);
    // An absolute name: from its root, then by its last part beside the cue sheet.
    const size_t root = normal[0] == '/' ? 1 : normal.size() > 2 && normal[2] == '/' ? 3 : 2;
    f = IgnoringCase(normal.substr(0, root), normal.substr(root));
    // Several matches at the absolute place also end the search, so that they are reported and not
    // hidden by a file beside the sheet.
    if (f.kind != PathKind::MISSING || !f.sameNames.empty())
        return f;
    // "C:/rips/a.bin" is looked for as "a.bin" here. Without any '/', npos + 1 wraps to 0 and the
    // whole name is used.
    return IgnoringCase(cueFolder, normal.substr(normal.find_last_of('/') + 1));
}

// The file under the first reading of its name that names something.
Found FindCueFileByAnyName(const std::string &cueFolder, const std::string &written)
{
    // Stays MISSING with no sameNames when the name has no valid reading.
    Found found;
    for (const std::string &name : CueFileCandidates(written)) {
        found = FindCueFile(cueFolder, name);
        if (found.kind != PathKind::MISSING || !found.sameNames.empty())
            break;
    }
    return found;
}

// Called only for a file that is not REGULAR, so the last branch means MISSING: nothing found, or
// several names that differ in case.
CueRefusal FileRefusal(const CueFile &file, const Found &found, const std::string &cueFolder)
{
    CueRefusal r{.error = CueError::NOT_A_FILE, .line = file.line, .name = file.name};
    if (found.kind == PathKind::FOLDER) {
        r.problem = CueProblem::FILE_IS_FOLDER;
    } else if (found.kind == PathKind::OTHER) {
        r.problem = CueProblem::FILE_NOT_REGULAR;
    } else {
        r.error = CueError::MISSING_FILE;
        r.problem = found.sameNames.empty() ? CueProblem::FILE_NOT_THERE : CueProblem::FILE_SAME_NAMES;
        r.names = found.sameNames;
        r.folder = cueFolder;
    }
    return r;
}

// OK falls through to the empty refusal, which tests false, so ReadCueLayout can wrap the read in
// an if and go on when it succeeded.
CueRefusal ReadRefusal(SmallFileRead read)
{
    switch (read) {
    case SmallFileRead::MISSING:
        return {.error = CueError::UNREADABLE, .problem = CueProblem::SHEET_UNOPENED, .open = OPEN_MISSING};
    case SmallFileRead::DENIED:
        return {.error = CueError::UNREADABLE, .problem = CueProblem::SHEET_UNOPENED, .open = OPEN_DENIED};
    case SmallFileRead::CANNOT_OPEN: return {.error = CueError::UNREADABLE, .problem = CueProblem::SHEET_UNOPENED};
    case SmallFileRead::READ_ERROR: return {.error = CueError::UNREADABLE, .problem = CueProblem::SHEET_UNREAD};
    case SmallFileRead::FOLDER: return {.error = CueError::NOT_A_FILE, .problem = CueProblem::SHEET_IS_FOLDER};
    case SmallFileRead::NOT_REGULAR: return {.error = CueError::NOT_A_FILE, .problem = CueProblem::SHEET_NOT_REGULAR};
    case SmallFileRead::TOO_LARGE:
        return {.error = CueError::TOO_LARGE, .problem = CueProblem::SHEET_TOO_LARGE, .count = CUE_SHEET_MAX_SIZE >> 20};
    case SmallFileRead::OK: break;
    }
    return {};
}

// An audio file's length from its header, each piece read as it is needed.
AudioLength AudioFileLength(const Found &found)
{
    return ReadAudioLength(found.size, [&](uint64_t offset, size_t size) {
        std::string bytes;
        ReadFilePart(found.path, offset, size, bytes);  // a failed read gives no bytes: a length not read
        return bytes;
    });
}

} // namespace

// Reads the sheet, parses it, finds each file and measures it, then hands all to LayOutTracks. The
// first refusal ends the work; tracks is cleared at the start, so results of an earlier call never
// remain.
CueRefusal ReadCueLayout(const std::string &cuePath, std::vector<TrackLayout> &tracks)
{
    tracks.clear();
    std::string text;
    if (CueRefusal r = ReadRefusal(ReadSmallFile(cuePath, CUE_SHEET_MAX_SIZE, text)))
        return r;
    CueSheet sheet;
    if (CueRefusal r = ParseCueText(text, sheet))
        return r;
    const std::string folder = Folder(cuePath);
    // Gets one entry per sheet.files element in the same order, so CueTrack::file is a valid index
    // into both.
    std::vector<FoundFile> files;
    for (const CueFile &file : sheet.files) {
        const Found found = FindCueFileByAnyName(folder, file.name);
        if (found.kind != PathKind::REGULAR)
            return FileRefusal(file, found, folder);
        if (!file.audio) {
            // The division drops an incomplete sector at the end of the file.
            files.push_back({found.path, found.size / CD_SECTOR_SIZE, AudioLengthProblem::NONE});
            continue;
        }
        const AudioLength length = AudioFileLength(found);
        // A length that could not be read is no refusal yet: the reason travels along in
        // length.unknown for the layout to weigh.
        files.push_back({found.path, length.sectors, length.unknown});
    }
    return LayOutTracks(sheet, files, tracks);
}
