#include "cli/image_folder.h"

#include "disc/cue_files.h"
#include "disc/cue_sheet.h"
#include "disc/parse.h"
#include "cli/diagnostics.h"
#include "engine/image_file.h"
#include "disc/track_layout.h"
#include "words/words.h"

#include <algorithm>
#include <set>

namespace {

bool IsBinPath(const std::string &path)
{
    // The size test keeps the substr start in range and leaves out a path that is nothing but
    // ".bin".
    return path.size() > 4 && EqualIgnoringCase(std::string_view(path).substr(path.size() - 4), ".bin");
}

// One key per file, whatever name reaches it ("a/./x.bin", "a/x.bin", a
// link, another case on Windows): its identity when it is there, else the
// path as given.
std::string SameFileKey(const std::string &path)
{
    FileIdentity identity;
    if (PathFileIdentity(path.c_str(), &identity) != 0)
        return "path:" + path;
    return "file:" + std::to_string(identity.volume) + ":" + std::to_string(identity.file);
}

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The files a cue sheet names, as its layout finds them; for a sheet that
// cannot be laid out (it is scanned, and refused, on its own), the names it
// gives, taken in its folder.
void NamedFiles(const std::string &cue, std::set<std::string> &named)
{
    std::vector<TrackLayout> tracks;
    if (!ReadCueLayout(cue, tracks)) {
        for (const TrackLayout &track : tracks)
            named.insert(SameFileKey(track.path));
        return;
    }
    std::string text;
    CueSheet sheet;
    if (ReadSmallFile(cue, CUE_SHEET_MAX_SIZE, text) != SmallFileRead::OK)
        return;
    ParseCueText(text, sheet);
    for (const CueFile &file : sheet.files) {
        std::string name = file.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        named.insert(SameFileKey(FolderOf(cue) + name));
    }
}

// Appends the regular files in folder and below it (links to files too),
// through the platform's own listing (wide names on Windows). A folder
// reached through a link is not entered. False, after saying so, for each
// folder that cannot be listed.
bool FilesBelow(const std::string &folder, std::vector<std::string> &files)
{
    std::vector<std::string> names;
    if (!ListFolder(folder, names)) {
        PrintNote(folder, TEXT_FOLDER_UNLISTED);
        return false;
    }
    bool listed = true;
    for (const std::string &name : names) {
        const std::string path = JoinPath(folder, name);
        uint64_t size;
        const PathKind kind = InspectPath(path, size);
        if (kind == PathKind::REGULAR)
            files.push_back(path);
        else if (kind == PathKind::FOLDER && !IsLink(path) && !FilesBelow(path, files))
            listed = false;
    }
    return listed;
}

} // namespace

bool IsFolderPath(const std::string &path)
{
    uint64_t size;
    return InspectPath(path, size) == PathKind::FOLDER;
}

bool ImagesInFolder(const std::string &folder, std::vector<std::string> &images)
{
    std::vector<std::string> files, cues, bins;
    const bool listed = FilesBelow(folder, files);
    for (const std::string &path : files) {
        if (IsCueSheetPath(path))
            cues.push_back(path);
        else if (IsBinPath(path))
            bins.push_back(path);
    }

    std::set<std::string> named;
    for (const std::string &cue : cues)
        NamedFiles(cue, named);
    std::vector<std::string> found = cues;
    for (const std::string &bin : bins)
        if (named.count(SameFileKey(bin)) == 0)
            found.push_back(bin);
    std::sort(found.begin(), found.end());
    images.insert(images.end(), found.begin(), found.end());
    return listed;
}
