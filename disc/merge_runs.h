// A sector that no copy and no vote proves: the copies' bytes chosen run by
// run where they differ, each combination checked by the codes; then the
// parity on the vote and on each copy, with the bytes where the copies
// differ as erasures (the only bytes that may be wrong, if one copy of each
// is right) and plainly.
#ifndef DRAVONIS_DISC_MERGE_RUNS_H
#define DRAVONIS_DISC_MERGE_RUNS_H

#include "disc/merge_sector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// copies: the readable copies (dumps[i] the dump of copies[i]); guess: their
// vote. True, with out and merge set (COMBINED, CORRECTED, or LOST where
// two results pass and the codes cannot tell which was recorded), when the
// codes decided; false when nothing passed.
bool MergeUnproven(uint32_t address, const std::vector<const uint8_t *> &copies, const std::vector<size_t> &dumps,
                   const uint8_t *guess, uint8_t *out, SectorMerge &merge);

#endif
