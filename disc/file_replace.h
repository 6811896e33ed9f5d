// Replacing a file of a disc's file system in place.
#ifndef DRAVONIS_DISC_FILE_REPLACE_H
#define DRAVONIS_DISC_FILE_REPLACE_H

#include "disc/backup.h"
#include "disc/disc.h"
#include "disc/disc_files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes put in place of a file: size bytes, which read gives from any
// offset (false on a read error).
struct ReplacementBytes {
    uint64_t size = 0;
    std::function<bool(uint64_t offset, uint8_t *data, size_t count)> read;
};
// An open file of the file layer as ReplacementBytes: its size now. False
// when its size cannot be told.
bool ReplacementFromFile(ImageHandle file, ReplacementBytes &out);

// What a replace rewrites.
enum class ReplacedRole {
    DATA,      // a sector of the file, with the new bytes
    ZEROED,    // a sector of the file past the new bytes' end, zeroed
    DIRECTORY  // a directory sector, the size of its records naming the file changed
};
struct ReplacedSector {
    uint32_t address;
    ReplacedRole role;
};

// Told of each sector written, and asked whether to stop.
class ReplaceObserver {
public:
    virtual ~ReplaceObserver() = default;
    // Asked before each sector is written (and while the backup is
    // written): true ends the replace with the sector in hand finished.
    virtual bool StopRequested() { return false; }
    // After each sector written; false stops as a stop request does.
    virtual bool OnWritten(const ReplacedSector &) { return true; }
};

// Why a replace wrote nothing.
enum class ReplaceRefusal {
    NONE,
    NO_FILE_SYSTEM,       // the first track holds no readable ISO 9660 file system
    NOT_FOUND,            // no file of either tree has that path
    AMBIGUOUS,            // the path names two records alike (FindEntry)
    DIRECTORY,            // the path names a directory
    AUDIO,                // a CD-DA file
    FORM2_ON_MODE1,       // a Form 2 or mixed file on a Mode 1 track
    MULTI_EXTENT,         // a Form 1 file recorded in several extents
    OUTSIDE_TRACK,        // its sector at `address` lies outside the track or the image file
    PAST_LAST_HEADER,     // its sector at `address` lies past LAST_HEADER_ADDRESS: no header can be written there
    OVERLAPS_STRUCTURE,   // its sector at `address` is also a structure of the file system, or the file's twice
    TOO_LARGE,            // Form 1: `bytes` of new data, room for `room`
    WRONG_SIZE,           // Form 2 or mixed: `bytes` given, exactly `room` (sectors x 2336) wanted
    HARD_LINK,            // other names (`others`) share its sectors; force replaces all the same
    DAMAGED_DIRECTORY,    // the directory sector at `address` must be rewritten and its parity cannot restore it
    DAMAGED_SECTOR,       // its sector at `address` is no data sector of the kind it gets (audio, another mode), or damaged beyond telling
    SUBHEADER,            // sector `sector` of the new bytes (2336-byte form): its two subheader copies differ
    INPUT_READ,           // the new bytes could not be read
    INPUT_IS_IMAGE,       // the new bytes' file is one of the disc's own (ReplaceFileFrom)
    INPUT_OPEN,           // the new bytes' file could not be opened: `inputOpen` says why
    IMAGE_READ,           // the image's sector at `address` could not be read
    BACKUP,               // the backup could not be written: `backup` says why
    STOPPED               // a stop request before the first write
};

// How the writes ended, once they began.
enum class ReplaceEnd {
    COMPLETED,
    STOPPED,       // a stop request, after `written` sectors
    WRITE_FAILED,  // the sector at `address` could not be written (it keeps its bytes)
    CHANGED,       // the sector at `address`, or the new bytes, changed since the plan: not written
    READ_FAILED,   // the sector at `address` could not be read again before its write: not written
    INPUT_READ_FAILED  // the new bytes for the sector at `address` could not be read again: not written
};

struct ReplaceResult {
    ReplaceRefusal refusal = ReplaceRefusal::NONE;
    std::string path;                 // the file as its tree names it ("/DATA/LEVEL1.BIN")
    uint64_t bytes = 0, room = 0;     // TOO_LARGE, WRONG_SIZE
    uint64_t address = 0;             // the sector concerned
    uint64_t sector = 0;              // SUBHEADER
    std::vector<std::string> others;  // HARD_LINK
    IsoProblem noFileSystem = IsoProblem::NONE;  // NO_FILE_SYSTEM: why the walk stopped
    uint32_t noFileSystemBlock = 0;               //   and where
    BackupFailure backup;             // BACKUP
    OpenFailure inputOpen = OPEN_OK;  // INPUT_OPEN
    // The plan, and how far it went.
    uint64_t oldSize = 0, newSize = 0;  // bytes, as recorded before and after
    uint64_t dataSectors = 0, zeroedSectors = 0, directorySectors = 0;
    uint64_t written = 0;  // sectors, in the order data, zeroed, directories
    ReplaceEnd end = ReplaceEnd::COMPLETED;
    uint64_t Planned() const { return dataSectors + zeroedSectors + directorySectors; }
};

struct ReplaceOptions {
    std::string backupPath;  // "" for no backup
    bool force = false;      // replace a file whose sectors other names share
};

// Puts bytes in place of the file at path in the disc's file system (the
// first track's): a file of the primary tree, matched without regard to
// case and with or without its version (";1"), or of the Joliet tree. The
// disc is open for writing, and stays so (the caller finishes its files).
// - A Form 1 file (Mode 2 Form 1 or Mode 1 sectors) takes at most its
//   sectors x 2048 bytes: its sectors get them, the rest zeroed, and every
//   directory record of both trees naming its extent gets the new size
//   (both byte orders; the date kept). Each sector keeps its subheader,
//   but the end-of-record and end-of-file bits move from its old last
//   sector to its new one.
// - A Form 2 or mixed file takes exactly its sectors x 2336 bytes (bytes
//   16..2351 of each sector: subheader, data, EDC), its size unchanged.
//   Each sector gets the codes of the form its new subheader gives, and a
//   Form 2 sector whose EDC was zero keeps a zero EDC.
// Every rewritten sector gets its codes. Everything is checked and read
// before the first write, and a directory sector to rewrite that is
// damaged is corrected from its parity, or the replace refused: nothing is
// written on any refusal. With options.backupPath, every sector to rewrite
// is saved first (the repair's backup, which RestoreBackup puts back),
// flushed before the first write.
ReplaceResult ReplaceFile(Disc &disc, const std::string &path, const ReplacementBytes &bytes,
                          const ReplaceOptions &options, ReplaceObserver &observer);

// Which of the disc's files a replace wrote (for FinishDisc): the first
// track's, when any sector was written.
std::vector<bool> FilesWritten(const Disc &disc, const ReplaceResult &result);

// ReplaceFile with the new bytes of the file at inputPath, which is never
// one of the disc's own files, by whatever name (INPUT_IS_IMAGE); one that
// cannot be opened is INPUT_OPEN, one whose size cannot be read INPUT_READ.
ReplaceResult ReplaceFileFrom(Disc &disc, const std::string &path, const std::string &inputPath,
                              const ReplaceOptions &options, ReplaceObserver &observer);

#endif
