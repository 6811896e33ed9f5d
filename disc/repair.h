// A repair of a disc from its scan to its last write, in one call: the
// tracks it must leave alone, the rows it chooses, the backup it makes
// first and what became of each sector, every count and refusal a value.
// The front ends word the result; the rules are disc.h's (RepairActionFor,
// ChooseRows, UnsoundBases, PlanBackup, RewriteRow).
#ifndef DRAVONIS_DISC_REPAIR_H
#define DRAVONIS_DISC_REPAIR_H

#include "disc/disc.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct RepairRequest {
    std::set<NamedSector> wanted;           // the sectors to rewrite; empty: every listed one
    RepairMode mode = RepairMode::REGENERATE;
    std::optional<std::string> backupPath;  // the backup to write first, if any
    int jobs = 1;                           // the scan's threads
};

enum class RepairPhase { SCAN, BACKUP, WRITE };

// Told how the repair goes, and asked whether to stop.
class RepairObserver {
public:
    virtual ~RepairObserver() = default;
    // How far a phase is: sectors examined of total in the scan, 0 of 0
    // between the backup's records, rows rewritten of those chosen before
    // each rewrite. True asks to stop (in the scan, for the rest of it).
    virtual bool OnProgress(RepairPhase, uint64_t /*done*/, uint64_t /*total*/) { return false; }
    // Asked as the scan goes, between the backup's records and before each
    // rewrite: true stops.
    virtual bool StopRequested() { return false; }
    // Once the scan is over, however it ended.
    virtual void OnScanned() {}
    // After each chosen row is rewritten (row.row.outcome says how); false
    // stops before the next.
    virtual bool OnRewritten(const TrackRow &) { return true; }
};

// Why a repair wrote nothing.
enum class RepairRefusal {
    NONE,
    UNSOUND_BASES,        // tracks (unsoundBases) whose headers do not confirm their layout
    SCAN_STOPPED,         // a stop request during the scan
    SCAN_FAILED,          // the scan did not complete: scan.status says why
    UNCHOSEN,             // a named sector not listed, or an address of several tracks: choice says which
    BACKUP_ACROSS_FILES,  // the rows to rewrite lie in more than one file or base: plan names two tracks
    BACKUP_STOPPED,       // a stop request while the backup was written (it was deleted)
    BACKUP                // the backup could not be written: backup says why
};

struct RepairResult {
    RepairRefusal refusal = RepairRefusal::NONE;
    std::vector<size_t> unsoundBases;  // UNSOUND_BASES: indices into disc.tracks
    DiscScan scan;
    SectorChoice choice;
    BackupPlan plan;                   // of the backup, when one was asked for (its file: plan.track's)
    BackupFailure backup;              // BACKUP
    // The rows chosen, in disc order (every one the scan listed until the
    // choice); the first `done` of them rewritten, each with its outcome.
    std::vector<TrackRow> rows;
    size_t done = 0;
    size_t regenerated = 0, corrected = 0, left = 0, failed = 0;
    size_t missing = 0;                // chosen rows of missing sectors
    size_t noHeader = 0, form2Left = 0;  // rewrites WRITE_NO_HEADER, Form 2 rows WRITE_LEFT
    bool stopped = false;              // a stop request, or OnRewritten, ended the writes
    std::vector<bool> written;         // by file of the disc: whether a sector of it was written
    size_t Rewritten() const { return regenerated + corrected; }
    size_t NotWritten() const { return rows.size() - done; }
    // The rows were chosen: the refusal, if any, is the backup's.
    bool RowsChosen() const;
};

// Scans disc (open for writing) on request.jobs threads and rewrites the
// rows request chooses, as request.mode asks: nothing unless every track's
// base is sound, the scan completed and every named sector is listed;
// with a backup path, nothing unless the backup of every sector to rewrite
// is on the disk first. The disc stays open (the caller finishes its
// files, those result.written names flushed).
RepairResult RepairDisc(Disc &disc, const RepairRequest &request, RepairObserver &observer);

#endif
