// The scan's walk in two halves, private to the engine: the work on one
// block (read it, check it), which any thread may do, and the merge of
// checked blocks in address order, which one thread does for the observer.
// ScanImageFile does both on the calling thread; ScanImageFileParallel
// hands the first half to a pool.
#ifndef DRAVONIS_SCAN_WALK_H
#define DRAVONIS_SCAN_WALK_H

#include "engine/scan.h"

// What the work on one block found. A new per-block fact is a field here,
// filled in CheckBlock and added up in ScanWalk::Merge.
struct CheckedBlock {
    uint64_t address = 0;  // its first sector
    int count = 0;         // sectors asked for
    int whole = 0;         // whole sectors read (fewer than count: the walk ends here)
    bool failed = false;   // the read failed at sector address + whole
    int listed = 0;        // rows[0..listed)
    SectorRow rows[SCAN_BLOCK_SECTORS];
    SectorCounts counts{};  // its sectors by kind, its rows by diagnosis
};

// Reads block.count sectors from block.address into buffer (room for
// SCAN_BLOCK_SECTORS sectors) and sets whole and failed: a failed read is
// read again sector by sector, so that the walk ends exactly where reading
// one sector at a time would end it. Seeks and reads (the file position
// moves), or with positioned reads at offsets (ReadImageFileAt), which
// several threads may do at once.
enum class BlockReads { SEEK_AND_READ, POSITIONED };
void ReadBlock(ImageHandle file, const ImageLayout &layout, uint8_t *buffer, CheckedBlock &block, BlockReads how);
// Checks the block's whole sectors in buffer and sets its rows. Touches
// nothing else.
void CheckBlock(const uint8_t *buffer, const ImageLayout &layout, CheckedBlock &block);

// The walk's account: which block comes next, the observer's rows,
// progress and stop requests, and the result. Used on one thread.
class ScanWalk {
public:
    // Tells the observer of progress 0.
    ScanWalk(ImageHandle file, const ImageLayout &layout, ScanObserver &observer);

    // The sectors of the block from address on, 0 past the walk's last.
    // Blocks are SCAN_BLOCK_SECTORS long from the layout's first address.
    int BlockCount(uint64_t address) const;
    uint64_t FirstAddress() const { return first_; }
    // Asks the observer, between blocks; true ends the walk (PASS_STOPPED).
    bool StopRequested();
    // Hands the block's rows to the observer and counts it; false when the
    // walk ends with this block (a read error, the end of the file).
    bool Merge(const CheckedBlock &block);
    // Final progress, and a read error for a file that ended before its
    // size said.
    ScanResult Finish();

private:
    ScanObserver &observer_;
    ScanResult result_;
    uint64_t first_, limit_;
    uint64_t nextProgress_;
};

// The whole walk on the calling thread: each block read, checked and
// merged in turn. Returns walk.Finish().
ScanResult WalkOnThisThread(ImageHandle file, const ImageLayout &layout, ScanWalk &walk);

#endif
