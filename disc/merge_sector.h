// What a merge writes for one sector address, from the copies the dumps
// hold of it: the sector's own codes decide, never a drive's report. A pure
// function over the caller's buffers.
#ifndef DRAVONIS_DISC_MERGE_SECTOR_H
#define DRAVONIS_DISC_MERGE_SECTOR_H

#include <cstddef>
#include <cstdint>

enum class MergeOutcome {
    SAME,        // every dump holds the same sector, passing its codes or without any: no row
    COPIED,      // a copy that passes its codes
    VOTED,       // a vote per byte across three or more copies (checked, where there are codes)
    COMBINED,    // a choice per run of differing bytes that passes the codes
    CORRECTED,   // the parity put a copy, or the vote, right
    LOST,        // nothing passes: the vote written as the best guess
    MISSING,     // every dump left it unread (fill sectors)
    CONFLICT,    // copies that pass their codes differ: the one most dumps hold
    KEPT,        // every dump holds it alike and its codes fail: written as it is
    UNVERIFIED   // no code to check and two copies that differ: the first dump's
};
enum { MERGE_OUTCOMES = 10 };

enum {
    MERGE_MAX_DUMPS = 64,            // `from` is one bit a dump
    MERGE_MAX_COMBINATIONS = 4096    // choices per run tried for one sector
};

struct SectorCopies {
    const uint8_t *const *copies;  // count raw sectors, in dump order; null for a dump that does not hold it
    size_t count;
    uint32_t address;
    bool audio;                    // an audio track's: no codes
};

struct SectorMerge {
    MergeOutcome outcome = MergeOutcome::SAME;
    uint64_t from = 0;  // bit d set: dump d's bytes were taken
};

// The sector to write for copies, into out (2352 bytes), and how it was found.
SectorMerge MergeSector(const SectorCopies &copies, uint8_t *out);

#endif
