// Writing a disc's files into a folder, and its data track into an ISO
// image. The names come from the image, so they are outside input: every
// one is checked before it becomes a path, every target is checked before
// anything is written, and no symbolic link inside the folder is followed.
#ifndef DRAVONIS_DISC_EXTRACT_H
#define DRAVONIS_DISC_EXTRACT_H

#include "disc/file_data.h"
#include "disc/new_file.h"
#include "disc/out_files.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class IsoMap;

// Why a name of the disc cannot become a name in the folder.
enum class NameProblem {
    NONE,
    DOT,        // "." or "..", or empty once its trailing dot is dropped
    SEPARATOR,  // holds '/', '\\' or ':'
    CONTROL,    // holds a NUL or another control character
    RESERVED,   // a name the system keeps for a device (Windows: CON, NUL, COM1...)
    TWICE       // another entry of the disc already takes that name
};

// One file or directory to write.
struct ExtractItem {
    std::string shown;               // the disc's path, as messages name it: "/DATA/LEVEL1.BIN"
    std::vector<std::string> parts;  // the target under the folder, one name a level
    bool directory = false;
    IsoEntry entry;                  // its data: the primary tree's record where it names the same data
};

struct RefusedName {
    std::string shown;  // the disc's path of the entry
    NameProblem why = NameProblem::NONE;
};

struct ExtractPlan {
    std::vector<ExtractItem> items;     // parents before their contents
    std::vector<RefusedName> refused;   // skipped, with everything below them
    std::vector<std::string> unknown;   // asked-for paths the disc does not have
    std::vector<std::string> ambiguous; // asked-for paths that name two records alike (FindEntry)
    std::vector<IsoUnreadableDirectory> unreadable;  // directories that could not be read, nothing below them written
};

// A name of the disc as a name in the folder: the version already gone, a
// trailing dot dropped ("README." is "README"); NONE when it may be used.
NameProblem CheckedName(std::string &name);

// The records of a tree (the Joliet one, or the primary) that the walk left
// out because no path can hold their names, each with its path and why.
std::vector<RefusedName> SkippedRecords(const IsoMap &map, bool joliet);

// What to write for map: every file and directory, or only those paths
// name (with what lies below a directory, and the directories above),
// found as FindEntry finds them: any case, a version naming that version
// (written under the name without it), none the latest. One tree is
// written, each file once per record of it: the Joliet tree's names where
// the disc has one (a file only the primary tree names keeps its primary
// name), else the primary tree's; of several versions of a name, the
// latest. Two names of one extent in that tree are both written.
ExtractPlan PlanExtraction(const IsoMap &map, const std::vector<std::string> &paths);

// The one file or directory path names (as FindEntry finds it, with the
// primary tree's record where a Joliet name names the same data, so that
// its form is known), as an item without parts; false when the disc has
// none of that name.
bool EntryToExtract(const IsoMap &map, const std::string &path, ExtractItem &item);

// A file's path as the folder that holds it (taken as given; "." for a bare
// name) and its name in it; false when it ends in a separator.
bool SplitFilePath(const std::string &path, std::string &folder, std::string &name);

// A target that is in the way.
struct TargetConflict {
    size_t item = 0;  // into the plan's items
    TargetKind found = TargetKind::MISSING;
    bool image = false;   // it is a file of the image being read: a track's file or the cue sheet
    bool linked = false;  // a file of more than one name (a hard link): its other names would change too
};

// The one check of every file a command writes (extract's files, iso's
// image, and any other output), before a byte is written: the target
// folder/parts... (folder the user's, taken as given; no link followed
// below it, so nothing lands outside it) is refused when it is a file of
// the image (any of discFiles, by identity, whatever name reaches it), a
// link, a device, FIFO or socket, a file of more than one name, or a file
// without overwrite; a folder where a file goes. A directory may stay as
// one to write into. False, with conflict filled, when it may not be
// written. Looks only.
bool CheckTarget(const std::string &folder, const std::vector<std::string> &parts, bool directory, bool overwrite,
                 const std::vector<FileIdentity> &discFiles, TargetConflict &conflict);

// CheckTarget for every item of plan under folder: those in the way.
std::vector<TargetConflict> CheckTargets(const std::string &folder, const ExtractPlan &plan, bool overwrite,
                                         const std::vector<FileIdentity> &discFiles);

// What became of one item.
struct ExtractedItem {
    size_t item = 0;
    OpenFailure created = OPEN_OK;  // its target could not be made
    DataResult data;                // a file's reading
    bool closed = true;             // its close succeeded (else it was deleted: a write error)
    OpenFailure placed = OPEN_OK;   // it could not be given its name (it was deleted)
    bool timeSet = true;
    bool Written() const { return created == OPEN_OK && data.status == DataStatus::DONE && closed && placed == OPEN_OK; }
    // All its bytes were written, and it was then not kept (deleted).
    bool NotKept() const { return data.status == DataStatus::DONE && (!closed || placed != OPEN_OK); }
};

class ExtractObserver {
public:
    virtual ~ExtractObserver() = default;
    // The plan, once every target is checked, before a byte is written (ExtractFiles).
    virtual void OnPlanned(const IsoMap &, const ExtractPlan &) {}
    virtual void OnItem(const ExtractPlan &plan, const ExtractedItem &done) = 0;
    // Asked on the threads that write files too.
    virtual bool StopRequested() { return false; }
};

struct ExtractResult {
    bool stopped = false;
    OpenFailure folder = OPEN_OK;  // the folder itself could not be made
    uint64_t files = 0, directories = 0;  // written
    uint64_t corrected = 0;  // sectors whose data came back from their parity
    bool troubled = false;  // anything left unrestorable, unwritten or past the image
    bool failed = false;    // a file could not be read, written or kept
};

// Makes folder when it is missing, then every item of plan in it, each
// file's data from source (form as asked), each with its record's date.
// Files are written on jobs threads, the observer told of each item in the
// plan's order on the calling thread (StopRequested is asked on any of
// them). Each file is written under a temporary name beside its own and
// renamed to it once whole and closed (over an existing file only with
// overwrite, and then only over a regular file of one name), so that no
// kill leaves a file cut short under its name; one whose reading, writing
// or closing fails, or is stopped, is deleted. Call CheckTargets first.
ExtractResult WriteExtraction(const std::string &folder, const ExtractPlan &plan, const SectorSource &source,
                              FileForm form, bool overwrite, ExtractObserver &observer, int jobs = 1);

// Seconds since 1970-01-01 UTC of a directory record's recording date.
int64_t SecondsOfIsoDate(const std::array<uint8_t, 7> &date);

// A new file beside the target folder/target..., under a name of its own
// ("NAME.partial", or ".partial1"...: neither anything there, nor another
// target of planned, which a later file would find taken). parts gets its
// name; created why none could be made.
ImageHandle CreateBeside(const std::string &folder, const std::vector<std::string> &target,
                         const std::set<std::vector<std::string>> &planned, std::vector<std::string> &parts,
                         OpenFailure &created);

// A file CreateBeside made, written whole: flushed, closed and given the
// name target (over an existing file only with overwrite, and then only
// over a regular file of one name), its folder flushed. On anything but
// PLACED it is deleted.
PlaceResult PlaceBeside(ImageHandle file, const std::string &folder, const std::vector<std::string> &temporary,
                        const std::vector<std::string> &target, bool overwrite);

// ---- The data track as an ISO image ----------------------------------------

struct IsoImageResult {
    DataResult data;
    OpenFailure created = OPEN_OK;  // the temporary file could not be made
    PlaceResult placed = PlaceResult::RENAME_FAILED;  // once the data was written whole
    bool finished = false;          // flushed, closed and renamed to its name
    std::string temporary;          // its temporary name
};

// The user data of source's sectors from first up to end written to out:
// first under a temporary name beside it, renamed to out once complete
// (over an existing file only with overwrite; check the target with
// CheckTarget first), and deleted on any failure or stop, so that no half
// image is ever left under either name. expected: what the file system
// puts at each address (ReadUserData).
IsoImageResult WriteIsoImage(const SectorSource &source, uint64_t first, uint64_t end, const std::string &out,
                             bool overwrite, const std::function<bool()> &stopRequested,
                             const ExpectedSectors &expected = {});

#endif
