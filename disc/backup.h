// The repair's backup file: the original bytes of every sector a repair is
// about to rewrite, so that `restore` can put them back, with checksums that
// let `restore` prove both the backup and the image it goes onto.
//
// Layout (all numbers little-endian; CRC-32 as zlib's crc32):
//   bytes 0..7    magic "DRAVBAK2"
//   bytes 8..15   size of the image file in bytes when the backup was made
//   bytes 16..19  record count N
//   bytes 20..23  CRC-32 of bytes 0..19
//   then N records of 2364 bytes, in increasing address order:
//     0..3        the sector address
//     4..7        CRC-32 of the 2352 bytes the repair writes to that sector
//     8..2359     the 2352 bytes of that sector as they were
//     2360..2363  CRC-32 of record bytes 0..2359
// The file is exactly 24 + N * 2364 bytes long.
//
// Backups of the first format ("DRAVBAK1": bytes 20..23 zero, records of
// 2356 bytes without the two CRCs) are still restored, without the checks.
#ifndef DRAVONIS_DISC_BACKUP_H
#define DRAVONIS_DISC_BACKUP_H

#include "engine/scan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Why a backup or a restore did not finish, as a value: the words are the
// front end's (words.h).
enum class BackupProblem {
    NONE,
    STOPPED,         // a stop request answered
    IMAGE_SIZE,      // the image's size could not be read
    CREATE_FAILED,   // the backup file could not be created (open says why)
    IMAGE_READ,      // the image's sector of address could not be read
    BACKUP_WRITE,    // writing or flushing the backup failed (it was deleted)
    IS_IMAGE,        // restore: the backup is the image itself
    OPEN_FAILED,     // restore: the backup could not be opened (open says why)
    BACKUP_READ,     // restore: reading the backup failed
    NOT_BACKUP,      // no Dravonis backup
    CHECKSUM,        // a checksum does not match
    OTHER_SIZE,      // made from an image of another size
    DAMAGED,         // truncated, or records out of order
    OUTSIDE_TRACKS,  // the sector of address lies in no examined track of the image (or in several)
    CHANGED,         // the sector of address no longer holds what the repair wrote
    IMAGE_WRITE      // restore: writing the image failed (the sector keeps its bytes)
};

struct BackupFailure {
    BackupProblem problem = BackupProblem::NONE;
    OpenFailure open = OPEN_OK;  // CREATE_FAILED, OPEN_FAILED
    uint64_t address = 0;        // IMAGE_READ, OUTSIDE_TRACKS, CHANGED, IMAGE_WRITE
    bool aboutImage = false;     // the file concerned is the image, not the backup
    bool someRestored = false;   // restore: sectors were written back before it
};

// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, initial and final XOR
// 0xFFFFFFFF): 0xCBF43926 for "123456789". With previous, the CRC-32 of
// the bytes previous was of followed by these (a file read in parts).
uint32_t Crc32(const uint8_t *bytes, size_t count, uint32_t previous = 0);

// A sector a repair is about to rewrite: its address, the kind
// (SECTOR_MODE2_FORM1, SECTOR_MODE1) it is rebuilt as, and whether it is
// regenerated or corrected (engine/scan.h's PrepareRewrite tells what is written).
// A sector given new contents (a file replaced) is none of those: replaced
// is true and writtenCrc is the CRC-32 of the 2352 bytes it gets.
struct PlannedWrite {
    uint32_t address;
    int kind;
    RewriteKind rewrite = REWRITE_REGENERATE;
    bool replaced = false;
    uint32_t writtenCrc = 0;
    SectorExpectation expect = EXPECT_NONE;  // what the file system places there (the row's)
};

// Reads the sectors to be rewritten (addresses increasing, each a whole
// sector of the image, whose first sector has address fileFirstAddress)
// from the open image and writes them to a new backup file, flushed to the
// disk (its folder too, for its name), with the image's permission bits at
// most. Refuses an existing backupPath. stopRequested is asked between
// records: true ends it (STOPPED). On failure no backup file is left
// behind.
bool WriteBackup(ImageHandle image, uint32_t fileFirstAddress, const std::vector<PlannedWrite> &writes,
                 const std::string &backupPath, const std::function<bool()> &stopRequested, BackupFailure &failure);

// What a restore asks and tells as it goes.
struct RestoreSteps {
    std::function<bool()> stopRequested;          // asked before each record, while checking and writing
    std::function<bool(uint32_t)> onRestored;     // after each sector written back; false stops
};

struct RestoreReport {
    std::vector<uint32_t> restored;  // addresses written back, in order
    uint32_t records = 0;            // in the backup, as far as it was read
    bool oldFormat = false;          // a backup without checksums
    bool stopped = false;            // a stop request, or onRestored, ended it
};

// Checks the whole backup file first: its checksums, its order, the image's
// size and (unless force) that every sector it holds is in the image as the
// repair left it (rewritten, or never written). Then writes every record
// back in place, each through the guarded write (a torn write is undone).
// The image stays open, for the caller to flush. offsetOf gives where the
// sector of an address lies in the image, laid out as it was for the
// repair, or -1 when it lies in no examined track or in several (the
// backup is refused then). A backup that is the
// image itself is refused. False when it did not restore every record: a
// stop (report.stopped, no failure) or failure says why; the sectors
// written back before that are in report.restored.
bool RestoreBackup(ImageHandle image, const std::function<int64_t(uint32_t)> &offsetOf, const std::string &backupPath,
                   bool force, const RestoreSteps &steps, RestoreReport &report, BackupFailure &failure);

#endif
