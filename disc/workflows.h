// What a disc's file commands do, each in one call: its files into a
// folder, one file into a file or a buffer, its data track as an ISO image,
// and its files with the health of their sectors. Each takes the open disc
// and what is asked, tells its observer as it goes, and returns every count
// and every refusal as a value; the disc stays open (the caller finishes
// its files). Front ends parse, call, and word the result.
#ifndef DRAVONIS_DISC_WORKFLOWS_H
#define DRAVONIS_DISC_WORKFLOWS_H

#include "disc/disc.h"
#include "disc/extract.h"
#include "disc/disc_files.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// ---- The disc's files into a folder -------------------------------------------

struct ExtractRequest {
    std::string folder;              // the user's, taken as given; made when missing
    std::vector<std::string> paths;  // the disc's paths to write; none for every file
    FileForm form = FileForm::USER_DATA;
    bool overwrite = false;          // over existing files (CheckTarget says which)
    int jobs = 1;                    // files written at once
};

// Why an extraction wrote nothing.
enum class ExtractRefusal {
    NONE,
    NO_FILE_SYSTEM,  // the disc has no readable file system: map says why
    UNKNOWN_PATHS,   // a path asked for is not on the disc, or names two records alike (plan.unknown, plan.ambiguous)
    NOT_A_FOLDER,    // the folder is there, and is something else
    TARGETS,         // targets in the way (conflicts)
    FOLDER           // the folder could not be made (written.folder)
};

struct Extraction {
    ExtractRefusal refusal = ExtractRefusal::NONE;
    IsoMap map;                             // the disc's file system
    ExtractPlan plan;
    std::vector<TargetConflict> conflicts;  // TARGETS
    ExtractResult written;                  // once the writing began
    // Every file asked for written whole (troubles aside).
    bool Whole() const { return refusal == ExtractRefusal::NONE && !written.stopped && !written.failed; }
    // Whole, and nothing refused, unreadable, unrestorable or left out.
    bool Clean() const;
};

// The disc's file system (its first track's) planned as PlanExtraction
// plans it, every target checked (CheckTargets: nothing is written when
// one is in the way, or a path asked for is not there), then written with
// WriteExtraction from the first track's file.
Extraction ExtractFiles(const Disc &disc, const ExtractRequest &request, ExtractObserver &observer);

// The place of a target: folder/parts... as one path.
std::string TargetPath(const std::string &folder, const std::vector<std::string> &parts);

// ---- One file ---------------------------------------------------------------

// Why one file was not read out.
enum class FileRefusal {
    NONE,
    NO_FILE_SYSTEM,  // map says why
    NOT_FOUND,
    AMBIGUOUS,       // the path names two records alike (FindEntry)
    DIRECTORY,       // the path names a directory
    NAMES_FOLDER,    // the output path ends in a separator
    NO_FOLDER,       // the output's folder is missing
    NOT_A_FOLDER,    // the output's folder is something else
    TARGET,          // the output is in the way (conflict)
    FOLDER,          // the output's folder could not be used (folderFailure)
    TOO_SMALL        // the buffer holds fewer than `bytes`
};

struct FileExtraction {
    FileRefusal refusal = FileRefusal::NONE;
    IsoMap map;
    ExtractItem item;      // the file, once found (item.shown its path on the disc)
    uint64_t bytes = 0;    // what it takes in the form asked, once found
    std::string folder;    // the output's folder
    TargetConflict conflict;
    OpenFailure folderFailure = OPEN_OK;
    // The writing: a file's (STOPPED data when stopped before it began), or a buffer's reading.
    ExtractedItem done;
};

// Asked between blocks of sectors, with the bytes handed on so far: true stops.
using FileStop = std::function<bool(uint64_t done, uint64_t total)>;

// The file path names (as FindEntry finds it) written to out, checked and
// written as extract writes each of its files (out's folder must exist).
FileExtraction ExtractFileTo(const Disc &disc, const std::string &path, FileForm form, const std::string &out,
                             bool overwrite, const FileStop &stop);

// The same file's bytes into buffer, which holds size bytes; with no
// buffer, only found and measured.
FileExtraction ExtractFileToBuffer(const Disc &disc, const std::string &path, FileForm form, uint8_t *buffer,
                                   size_t size, const FileStop &stop);

// ---- The data track as an ISO image ---------------------------------------------

enum class IsoRefusal {
    NONE,
    NAMES_FOLDER,  // out ends in a separator
    TARGET         // out is in the way (conflict)
};

struct IsoImage {
    IsoRefusal refusal = IsoRefusal::NONE;
    TargetConflict conflict;
    IsoImageResult written;
    // For each of written.data.troubles, the paths of the disc's files its sectors hold.
    std::vector<std::set<std::string>> troubleFiles;
    // A trouble beyond Form 2 sectors giving their first 2048 bytes: data
    // that could not be restored, or that lies past the image.
    bool Damaged() const;
};

// The first track's user data, 2048 bytes a sector, from its first sector
// up to its file system's volume space size (or the track's end without
// one), into out once the target is checked (WriteIsoImage).
IsoImage MakeIsoImage(const Disc &disc, const std::string &out, bool overwrite, const std::function<bool()> &stop);

// ---- The files and their health ---------------------------------------------------

enum class FileListRefusal {
    NONE,
    SCAN,           // the scan did not complete: scan says how
    NO_FILE_SYSTEM  // disc.tracks.front().files says why
};

struct FileList {
    FileListRefusal refusal = FileListRefusal::NONE;
    std::vector<FileHealth> files;
    std::vector<RefusedName> skipped;  // records no path can hold: not listed
    // Some file is damaged, a record was skipped, or a directory could not be read.
    bool troubled = false;
};

// Every file and directory of the disc's file system with the rows of its
// scan (ScanDisc, which read the file system) that lie in its data.
FileList ListFiles(const Disc &disc, const DiscScan &scan, const std::vector<TrackRow> &rows);

#endif
