// A dump checked against a preservation datafile, track by track: each
// track's bytes as a per-track dump holds them, hashed and looked up, and
// where they do not match, looked up again as `repair --correct` would
// leave them (the codes rebuilt where the data is intact, the data
// restored from parity where it can be, nothing else). The cue sheet is
// compared too. Nothing is written.
#ifndef DRAVONIS_DISC_VERIFY_H
#define DRAVONIS_DISC_VERIFY_H

#include "disc/datafile.h"
#include "disc/disc.h"
#include "disc/disc_scan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class VerifyOutcome {
    MATCH,       // an entry has these bytes
    REPAIRABLE,  // an entry has them once the repair is made (repaired names the sectors)
    DIFFERS,     // the game is known, and this track is not its entry, as it is nor repaired
    UNKNOWN      // no game of the datafile holds it
};

struct TrackVerdict {
    int number = 1;         // as the cue sheet numbers it (1 for a bare image)
    std::string file;       // the image file that holds it
    bool audio = false;
    uint64_t offset = 0, bytes = 0;  // where its bytes lie in the file
    FileHashes hashes;      // of its bytes as they are
    VerifyOutcome outcome = VerifyOutcome::UNKNOWN;
    // MATCH and REPAIRABLE: the entry matched; DIFFERS: the game's entry at
    // its track number, compared with (none when the game has fewer).
    std::optional<DatEntry> entry;
    uint64_t failing = 0;            // its sectors that fail their codes (the scan's rows)
    std::vector<uint32_t> repaired;  // REPAIRABLE: the sectors the repair rewrites
    // REPAIRABLE with a sector below where a repair starts by default
    // (172): the repair needs --from fromTrack=fromAddress (fromTrack 0:
    // the disc's one examined track).
    bool needsFrom = false;
    int fromTrack = 0;
    uint64_t fromAddress = 0;
    // REPAIRABLE with sectors of it whose data nothing confirms (left as
    // they are, where a repair of every listed sector would regenerate
    // them): the repair must name its sectors (--sector).
    bool namesSectors = false;
};

// How the image's cue sheet compares with the game's.
enum class CueOutcome {
    NONE,      // a bare image: no cue sheet
    NO_ENTRY,  // the game is unknown, or the datafile gives it no cue sheet
    MATCH,     // its bytes are the entry's
    DIFFERS    // they are not; `differences` undone make them so, when any does
};
enum CueDifference : unsigned {
    CUE_LINE_ENDS = 1,   // CRLF or LF
    CUE_REM_LINES = 2,   // REM lines the entry has not
    CUE_FILE_NAMES = 4,  // the FILE names are not the entry's track names
    CUE_LAYOUT = 8       // one FILE for tracks the entry keeps in a file each
};
struct CueVerdict {
    CueOutcome outcome = CueOutcome::NONE;
    std::optional<DatEntry> entry;  // the game's cue sheet entry
    unsigned differences = 0;       // CueDifference bits; 0 with DIFFERS: it differs otherwise
};

// Why a disc could not be verified.
enum class VerifyRefusal {
    NONE,
    CUE_SHEET,    // its cue sheet could not be read again: cue says why
    SCAN,         // the scan did not complete: scan.status says how
    OPEN_FAILED,  // a track's file could not be opened: file names it, open says why
    READ_ERROR,   // reading a track's file failed at byte `offset` of file
    STOPPED       // a stop request while the tracks were hashed
};

struct Verification {
    VerifyRefusal refusal = VerifyRefusal::NONE;
    CueRefusal cue;
    DiscScan scan;
    std::string file;
    OpenFailure open = OPEN_OK;
    uint64_t offset = 0;
    std::vector<TrackVerdict> tracks;  // in disc order
    std::optional<size_t> game;        // the game the tracks (or the cue sheet) belong to
    CueVerdict sheet;
    size_t Count(VerifyOutcome outcome) const;
    // Every track matches as it is.
    bool Matches() const { return refusal == VerifyRefusal::NONE && Count(VerifyOutcome::MATCH) == tracks.size(); }
};

// Verifies disc (opened from argument, a .bin or a .cue, for reading)
// against datafile: scans every data track from its first sector (the
// sectors before 172 and the pregaps too, as a per-track dump holds them)
// on jobs threads, then reads each track's bytes once and hashes them, and
// the repaired bytes of a track whose sectors the scan listed. The
// observer is told of the scan, and asked between blocks of the hashing
// whether to stop. The disc's tracks keep the layouts they were opened with.
Verification VerifyDisc(Disc &disc, const std::string &argument, const Datafile &datafile, DiscObserver &observer,
                        int jobs);

#endif
