// The pass over a disc's tracks, and what its file system places where.
#ifndef DRAVONIS_DISC_DISC_SCAN_H
#define DRAVONIS_DISC_DISC_SCAN_H

#include "disc/disc.h"

#include <cstdint>
#include <string>
#include <vector>

// Told of each row, in disc order, and asked whether to stop.
class DiscObserver {
public:
    virtual ~DiscObserver() = default;
    // False ends the walk, as a stop request does.
    virtual bool OnRow(size_t track, const SectorRow &row) = 0;
    virtual void OnProgress(uint64_t /*examined*/, uint64_t /*total*/) {}
    virtual bool StopRequested() { return false; }
};

struct DiscScan {
    PassStatus status = PASS_COMPLETED;  // of the last track walked
    std::vector<ScanResult> tracks;      // one per track walked, in order
    ScanResult total{};                  // all of them added up (each sector of a file not examined once)
    // What the summary says of the disc beyond the counts: the kind every
    // track examines (-1 when they differ), whether any track has a file
    // system, a bare image's sectors after its data tracks' file systems.
    int sectorKind = SECTOR_MODE2_FORM1;
    bool fileSystem = false;
    uint64_t afterFileSystem = 0;
};

// Walks every track of disc in order, each on jobs threads, reading each
// track's ISO 9660 file system just before its walk (the first track's
// names sectors up to the disc's end). Ends at the first track whose walk
// does not complete.
DiscScan ScanDisc(Disc &disc, DiscObserver &observer, int jobs);

// The file system that places the sectors of a track after its scan: its
// own, or the first track's when it has none.
const IsoMap &FileSystemOfTrack(const Disc &disc, size_t track);

// What map places where, for the walk: the data sectors of every file and
// directory of both trees (an extended attribute record and the gaps of an
// interleaved file are none of them), Form 1 for a Form 1 file or a
// directory, Form 2 or mixed by the file's XA attributes; CD-DA files are
// left out. Sorted and disjoint, runs in a row of one expectation joined:
// where extents overlap, the one that starts first keeps the sectors.
// Empty when no file system was found.
std::vector<ExpectedRun> ExpectedRunsOf(const IsoMap &map);

#endif
