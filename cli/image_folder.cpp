/*
 * Collects the images to scan below a folder without taking a disc twice. The walk sorts paths
 * into cue sheets and .bin files, the sheets are then read for the track files they name, and a
 * .bin is kept only when no sheet named it. Both sides of that match go through SameFileKey, so it
 * does not depend on how a path is spelled.
 */
#include "image_folder.h"

#include "cue_files.h"
#include "cue_sheet.h"
#include "text.h"
#include "diagnostics.h"
#include "track_layout.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsBinPath(const std::string &path)
{
    // The size test keeps the substr start in range and leaves out a path that is nothing but
    // ".bin".
    return path.size() > 4 && EqualIgnoringCase(std::string_view(path).substr(path.size() - 4), ".bin");
}

// One spelling per file, so that "a/./x.bin" and "a/x.bin" match.
std::string SameFileKey(const std::string &path)
{
    std::error_code error;
    // The weak form also accepts a path whose last parts do not exist, as a sheet may name a file
    // that is gone. On an error the path is compared as it was spelled.
    const fs::path canonical = fs::weakly_canonical(fs::path(path), error);
    return error ? path : canonical.string();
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
    const fs::path folder = fs::path(cue).parent_path();
    for (const CueFile &file : sheet.files) {
        std::string name = file.name;
        // Backslash separators become slashes so the name can be joined to the folder: "CD\t1.bin"
        // in "a/x.cue" is looked up as "a/CD/t1.bin".
        std::replace(name.begin(), name.end(), '\\', '/');
        named.insert(SameFileKey((folder / name).string()));
    }
}

} // namespace

bool IsFolderPath(const std::string &path)
{
    uint64_t size;
    return InspectPath(path, size) == PathKind::FOLDER;
}

bool ImagesInFolder(const std::string &folder, std::vector<std::string> &images)
{
    std::vector<std::string> cues, bins;
    std::error_code error;
    bool listed = true;
    for (fs::recursive_directory_iterator it(fs::path(folder), error), end; it != end; it.increment(error)) {
        // Kept apart from the walk's own error: an entry whose type cannot be read is passed over
        // and does not make the listing fail.
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        const std::string path = it->path().string();
        if (IsCueSheetPath(path))
            cues.push_back(path);
        else if (IsBinPath(path))
            bins.push_back(path);
    }
    if (error) {
        PrintNote(folder, "cannot list the folder: " + error.message());
        listed = false;
    }

    std::set<std::string> named;
    // Every sheet is read before any .bin is judged, because the walk has no set order and a sheet
    // may name a file in another folder.
    for (const std::string &cue : cues)
        NamedFiles(cue, named);
    std::vector<std::string> found = cues;
    for (const std::string &bin : bins)
        if (named.count(SameFileKey(bin)) == 0)
            found.push_back(bin);
    // Only the new paths are sorted, cue sheets and .bin files together; what the caller already
    // had in images stays in front, in its order.
    std::sort(found.begin(), found.end());
    images.insert(images.end(), found.begin(), found.end());
    return listed;
}
