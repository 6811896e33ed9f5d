// The merge's blocks: a run of addresses read from every dump and decided
// apart from any other block, so that several are decided at once.
#ifndef DRAVONIS_DISC_MERGE_BLOCKS_H
#define DRAVONIS_DISC_MERGE_BLOCKS_H

#include "disc/merge.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr size_t MERGE_BLOCK_SECTORS = 256;

struct MergeBlock {
    uint64_t first = 0;
    size_t count = 0;                          // at most MERGE_BLOCK_SECTORS
    std::vector<std::vector<uint8_t>> copies;  // each dump's sectors
    std::vector<std::vector<bool>> held;       // whether the dump has each
    std::vector<uint8_t> out;                  // what OUT gets
    std::vector<MergeRow> rows;                // the sectors that are not SAME, in order
    std::array<uint64_t, MERGE_OUTCOMES> outcomes{};
    bool readFailed = false;
    size_t failedDump = 0;
};

// Reads the block's addresses from every dump and decides each, placing
// the rows in map (the first dump's file system). Touches nothing but the
// block.
void DecideBlock(const std::vector<std::unique_ptr<Dump>> &dumps, const IsoMap &map, MergeBlock &block);

// DecideBlock for blocks[0..count), each on a thread of its own.
void DecideBlocks(const std::vector<std::unique_ptr<Dump>> &dumps, const IsoMap &map, std::vector<MergeBlock> &blocks,
                  size_t count);

#endif
