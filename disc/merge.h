// Several dumps of one disc merged into the best image their sectors' own
// codes can prove, in one call: the dumps opened and compared, OUT checked,
// every sector decided (merge_sector.h) and OUT written whole under a
// temporary name before it gets its own. The dumps are only read. Every
// count and refusal a value; the front ends word them.
#ifndef DRAVONIS_DISC_MERGE_H
#define DRAVONIS_DISC_MERGE_H

#include "disc/extract.h"
#include "disc/merge_layout.h"
#include "disc/merge_sector.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct MergeRequest {
    std::vector<std::string> dumps;  // .bin or .cue, each of the same disc
    std::string out;                 // OUT.cue or OUT.bin (PlanMergeOut)
    bool overwrite = false;          // over existing files (never a dump's)
    FirstAddresses bases;            // --first-address, for every dump
    int jobs = 0;                    // blocks decided at once; 0: one a core (fewer for many dumps)
};

// One sector that is not the same passing sector in every dump.
struct MergeRow {
    uint32_t address = 0;
    int track = 1;
    SectorMerge merge;
    bool placed = false;  // a data sector of a disc whose first dump has a file system
    IsoLocation place;    // where that file system puts it
};

class MergeObserver {
public:
    virtual ~MergeObserver() = default;
    // Each row, in address order; false stops as a stop request does.
    virtual bool OnRow(const MergeRow &) { return true; }
    virtual void OnProgress(uint64_t /*done*/, uint64_t /*total*/) {}
    virtual bool StopRequested() { return false; }
};

enum class MergeRefusal {
    NONE,
    TOO_FEW_DUMPS,   // fewer than two
    TOO_MANY_DUMPS,  // more than MERGE_MAX_DUMPS
    OPENING,         // dump `dump` could not be opened: opening says why
    AUDIO_FILE,      // dump `dump` keeps audio in a WAVE, AIFF or FLAC file (`target`), not as raw sectors
    DIFFERENT,       // dump `dump`'s tracks do not agree with the first's: difference says where
    OUT_NAME,        // OUT ends in neither .cue nor .bin
    TARGET           // `target` may not be written: conflict says why
};

// How the writing ended, once it began.
enum class MergeEnd {
    COMPLETED,
    STOPPED,         // a stop request: nothing kept
    READ_FAILED,     // dump `dump` could not be read at `address`: nothing kept
    CREATE_FAILED,   // `target` could not be made (created): nothing kept
    WRITE_FAILED,    // `target` could not be written: nothing kept
    PLACE_FAILED     // `target` could not be given its name (placed); those before it were
};

struct MergeResult {
    MergeRefusal refusal = MergeRefusal::NONE;
    size_t dump = 0;
    DiscOpening opening;               // the last dump's opening (OPENING: the one refused)
    std::vector<DiscNote> notes;       // what opening the dumps noted, in order
    DumpDifference difference;
    std::string target;
    TargetConflict conflict;
    MergeEnd end = MergeEnd::COMPLETED;
    uint64_t address = 0;
    OpenFailure created = OPEN_OK;
    PlaceResult placed = PlaceResult::PLACED;
    std::vector<std::string> written;  // OUT's files, as placed
    std::array<uint64_t, MERGE_OUTCOMES> outcomes{};  // sectors per outcome
    std::vector<uint64_t> taken;       // per dump: sectors of rows whose bytes came from it
    std::set<std::string> whole;       // files of the disc that had rows and are whole now
    std::set<std::string> damaged;     // files that still hold lost or missing sectors
    std::map<int, uint64_t> unverified;  // by track number
    uint64_t Count(MergeOutcome o) const { return outcomes[static_cast<size_t>(o)]; }
    // Nothing lost, missing, unverified or in conflict (kept sectors may be on the disc on purpose).
    bool Clean() const;
};

MergeResult MergeDumps(const MergeRequest &request, MergeObserver &observer);

#endif
