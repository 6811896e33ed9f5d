// What a repair writes where: the action for each listed sector, the rows
// a request chooses, the bases that are not sound, the backup's plan.
#ifndef DRAVONIS_DISC_REPAIR_RULES_H
#define DRAVONIS_DISC_REPAIR_RULES_H

#include "disc/backup.h"
#include "disc/disc.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The rules of a repair, one each; the whole repair in one call is
// repair.h's RepairDisc, the restore of its backup restore.h's RestoreDisc.

// What a repair asks of the listed sectors.
enum class RepairMode {
    REGENERATE,   // every chosen sector regenerated over its data as it stands
    CORRECT,      // the correctable ones restored from their parity, the others regenerated
    CORRECT_ONLY  // the correctable ones restored, every other one left as it is
};

// What the repair does with one listed sector.
enum class RepairAction { REGENERATE, REFRAME, CORRECT, LEAVE };

// A missing sector holds nothing to restore from, and is never written. A
// sector whose mode byte or subheader copy is damaged is given back as its
// codes confirm it: the frame they confirm, regenerated, or a correction
// from the parity where only that confirms it (in CORRECT_ONLY too); one
// whose frame nothing confirms is left. A Form 2 sector (row.form2) has
// no parity: its frame is put right where it is confirmed (CORRECT), and
// it is left otherwise, in every mode.
RepairAction RepairActionFor(const SectorRow &row, RepairMode mode);

// A listed sector and the index of its track in the disc.
struct TrackRow {
    SectorRow row;
    size_t track;
};

// A sector the user names: its address, and the number of its track (0
// when not given: any track that holds the address).
struct NamedSector {
    int track;
    uint32_t address;
    bool operator<(const NamedSector &other) const
    {
        return track != other.track ? track < other.track : address < other.address;
    }
};

// What choosing the named sectors among the listed ones came to.
struct SectorChoice {
    std::vector<NamedSector> unlisted;  // named, and not listed by the scan
    // Addresses named without a track that lie in several tracks (one file
    // laid out at two bases: the same address, two sectors), with the
    // numbers of those tracks.
    std::map<uint32_t, std::vector<int>> ambiguous;
    bool Sound() const { return unlisted.empty() && ambiguous.empty(); }
};

// Keeps in rows the ones to rewrite: every row when wanted is empty, else
// the named ones. Nothing may be written unless the choice is Sound.
SectorChoice ChooseRows(const Disc &disc, std::vector<TrackRow> &rows, const std::set<NamedSector> &wanted);

// The tracks (indices into disc.tracks) a repair must not write to: those
// whose headers contradict their layout or that have no header to confirm
// it, unless their base was forced (a repair at a wrong or guessed base
// would rewrite every header of a good image).
std::vector<size_t> UnsoundBases(const Disc &disc);

// The backup of a repair: what the rows to rewrite will be (the rows left
// are not written, so not saved), all in one file at one base. When they
// are not, oneFile is false and the two tracks are named.
struct BackupPlan {
    bool oneFile = true;
    size_t track = 0, otherTrack = 0;  // the first row's track, and the first of another file or base
    std::vector<PlannedWrite> writes;
};
BackupPlan PlanBackup(const Disc &disc, const std::vector<TrackRow> &rows, RepairMode mode);

// Rewrites the row's sector as the action for mode says (WRITE_LEFT for
// LEAVE, nothing written).
WriteOutcome RewriteRow(const Disc &disc, const TrackRow &row, RepairMode mode);

// Where the sector of an address lies in the disc's one file: where the
// track that holds its address puts it (the tracks of one file may lie at
// several bases: PREGAP, sessions); -1 in no track, or in several. A track
// holds its sectors from its first one, also those before where a scan
// starts (172): a replace, or a repair --from, may have written them. For
// restoring a backup.
int64_t OffsetOnDisc(const Disc &disc, uint32_t address);

#endif
