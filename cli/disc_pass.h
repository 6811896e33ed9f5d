// The scan of a whole disc: its examined tracks one after another, each
// over its own file and addresses, and the lines that report it.
#ifndef DRAVONIS_CLI_DISC_PASS_H
#define DRAVONIS_CLI_DISC_PASS_H

#include "disc_layout.h"

#include <functional>
#include <string>
#include <vector>

struct DiscScan {
    PassStatus status = PASS_COMPLETED;  // of the last track walked
    std::vector<ScanResult> tracks;      // one per track walked, in order
    uint64_t examined = 0, listed = 0;   // over all of them
    ScanResult total{};                  // all of them added up: counts, not examined, status
};

// Walks every track of disc in order, handing each row with the index of
// its track (into disc.tracks) to onRow, which returns false to stop; each
// track's sectors are checked on jobs threads. Ends at the first track whose
// walk does not complete. Reads each track's ISO 9660 file system
// (DiscTrack::files) just before its walk; the first track's names sectors
// up to the end of the last track.
DiscScan ScanDisc(Disc &disc, const std::function<bool(size_t track, const SectorRow &)> &onRow, int jobs);

// A sector's output line (output.h's SectorLine) with its place in the
// track's file system (the first track's, when the track has none of its
// own), and the track's number and file in JSON.
std::string TrackSectorLine(const Disc &disc, size_t track, const SectorRow &row, const std::string &outcome,
                            bool json);

// The summary on standard error: a line per track when the disc has
// several, "no file system found" when it applies (NoteMissingFileSystem),
// then "N sectors examined, M listed" (after "interrupted: " when the walk
// was stopped) and, unless brief, the kinds of sector met and the
// sectors not examined (output.h's SummaryText).
void PrintScanSummary(const std::string &shown, const Disc &disc, const DiscScan &scan, bool brief = false);

// The scan's summary object for --json (output.h's SummaryJson).
std::string ScanSummaryJson(const Disc &disc, const DiscScan &scan);

// Says "no file system found" once when rows were listed but no track's
// file system places them.
void NoteMissingFileSystem(const std::string &shown, const Disc &disc, const DiscScan &scan);

#endif
