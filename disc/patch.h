// A patch applied to one file of a disc in one call, and the codes of
// exactly the sectors it changed put right: the base checked first, every
// touched sector classified as the scan classifies it before the patch,
// then written in place (with a backup first, when asked) or into a new
// file. Every count and refusal a value; the front ends word them.
#ifndef DRAVONIS_DISC_PATCH_H
#define DRAVONIS_DISC_PATCH_H

#include "disc/backup.h"
#include "disc/disc.h"
#include "disc/extract.h"
#include "disc/new_file.h"
#include "disc/patch_formats.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct PatchRequest {
    std::string image;   // the file the patch was made for: a file of the disc ("" for its first)
    std::string patch;   // the patch file
    std::optional<std::string> out;         // a new file to write; none: the image in place
    std::optional<std::string> backupPath;  // in place: the backup to write first
};

// What became of a sector the patch changed.
enum class PatchedOutcome {
    REGENERATED,  // its codes matched before: rebuilt over its new data
    MATCHING,     // its codes already match its new data (or a zero Form 2 EDC stays zero)
    LEFT,         // its codes failed before (old damage, a protection): the patch's bytes alone
    AUDIO,        // no data sector (audio, or outside every data track): the patch's bytes alone
    ADDED         // past the image's old end: the patch's bytes alone
};

struct PatchedSector {
    uint32_t address;
    PatchedOutcome outcome;
    IsoLocation where;  // its place in the disc's file system
};

// Asked whether to stop, and told of each sector written.
class PatchObserver {
public:
    virtual ~PatchObserver() = default;
    // Asked before each write, and while the backup is written.
    virtual bool StopRequested() { return false; }
    // After each sector is in place (with -o: once the file is); false stops.
    virtual bool OnPatched(const PatchedSector &) { return true; }
};

// Why a patch wrote nothing.
enum class PatchRefusal {
    NONE,
    NOT_DISC_FILE,   // the image named is none of the disc's examined files
    PATCH_IS_IMAGE,  // the patch is one of the disc's files
    PATCH_OPEN,      // the patch could not be opened: open says why
    PATCH_READ,      // the patch could not be read
    UNREADABLE,      // the patch is truncated, garbled or of no known format: problem, at
    OTHER_BASE,      // made for another image: mismatch says what differs
    PAST_END,        // in place, the patch would change the image's size (newSize)
    IMAGE_READ,      // the image could not be read
    TARGET,          // the new file is in the way: conflict
    OUT_NAMES_FOLDER,  // the new file's name ends in a separator
    OUT_CREATE,      // the new file could not be made: open says why
    BACKUP,          // the backup could not be written: backup says why
    BACKUP_OUTSIDE,  // the sector at `address` lies in no examined track: restore could not put it back
    STOPPED          // a stop request before the first write
};

// How the writes ended, once they began.
enum class PatchEnd {
    COMPLETED,
    STOPPED,       // a stop request after `written` sectors
    WRITE_FAILED,  // the sector at `address` (or the new file) could not be written
    CHANGED,       // the sector at `address` changed since it was read: not written
    READ_FAILED,   // the image could not be read again
    NOT_PLACED     // the new file could not be given its name: placed says why
};

struct PatchResult {
    PatchRefusal refusal = PatchRefusal::NONE;
    PatchFormat format = PatchFormat::UNKNOWN;
    PatchProblem problem = PatchProblem::NONE;
    uint64_t problemAt = 0;
    int compressor = 0;  // xdelta: its secondary compressor (VcdiffCompressor)
    bool checked = false;  // the format carried a check of its base, and it held
    BaseMismatch mismatch = BaseMismatch::NONE;
    OpenFailure open = OPEN_OK;  // PATCH_OPEN, and the new file's creation
    BackupFailure backup;
    TargetConflict conflict;
    PlaceResult placed = PlaceResult::PLACED;
    uint64_t imageSize = 0, newSize = 0;
    uint64_t bytesChanged = 0;
    std::vector<PatchedSector> sectors;  // every sector the patch changes, in file order
    size_t regenerated = 0, matching = 0, left = 0, audio = 0, added = 0;
    std::set<std::string> files;  // the disc's files whose data the patch changes
    PatchEnd end = PatchEnd::COMPLETED;
    uint64_t address = 0;
    size_t written = 0;           // sectors in place (with -o: all once the file is)
    std::vector<bool> filesWritten;  // by file of the disc (FinishDisc)
    bool Applied() const { return refusal == PatchRefusal::NONE && end == PatchEnd::COMPLETED; }
};

// The data track of the disc's file that holds the sector of index (its
// place in the file), or none: audio, or past every track.
const DiscTrack *TrackOfFileSector(const Disc &disc, size_t file, uint64_t index);

// Applies the patch to request.image (disc open for writing unless
// request.out is given), after its base checks: nothing is written for a
// patch that cannot be read whole, that was made for another image, or
// (in place) that would change the image's size. Every sector whose bytes
// the patch changes is classified before it is (the scan's check over
// that one sector), then gets the patch's bytes and, where its codes
// matched, codes that match them again; audio never gets codes. In place
// under the repair's guarantees (the backup first and flushed, a stop
// between sectors, each write guarded); with request.out the image is only
// read and the new file appears only once whole. The disc stays open.
PatchResult PatchDisc(Disc &disc, const PatchRequest &request, PatchObserver &observer);

#endif
