// A restore of a repair's backup onto its disc, in one call, and the check
// that tells a backup from an image; the backup's own rules are backup.h's
// RestoreBackup.
#ifndef DRAVONIS_DISC_RESTORE_H
#define DRAVONIS_DISC_RESTORE_H

#include "disc/backup.h"
#include "disc/disc.h"

#include <cstdint>
#include <string>

struct RestoreRequest {
    std::string backupPath;
    bool force = false;  // restore over sectors changed since the repair
};

// Told of each sector written back, and asked whether to stop.
class RestoreObserver {
public:
    virtual ~RestoreObserver() = default;
    // Asked before each record, while the backup is checked and written.
    virtual bool StopRequested() { return false; }
    // After each sector written back; false stops.
    virtual bool OnRestored(uint32_t /*address*/) { return true; }
};

// Why a restore wrote nothing before it looked at the backup.
enum class RestoreRefusal {
    NONE,
    ACROSS_FILES  // the disc's tracks lie in more than one image file
};

struct RestoreResult {
    RestoreRefusal refusal = RestoreRefusal::NONE;
    RestoreReport report;   // what was written back
    BackupFailure failure;  // why not all of it, unless a stop (report.stopped)
    bool complete = false;  // every record written back
    bool Written() const { return !report.restored.empty(); }
};

// Puts the backup's sectors back onto disc (open for writing, a file of
// its own), where the tracks as laid out for the repair put them. The disc
// stays open: the caller finishes its file, flushed when Written().
RestoreResult RestoreDisc(Disc &disc, const RestoreRequest &request, RestoreObserver &observer);

// Whether the file at path begins as a repair's backup does (a cue sheet
// never does): a restore given the backup where the image belongs.
bool IsBackupFile(const std::string &path);

#endif
