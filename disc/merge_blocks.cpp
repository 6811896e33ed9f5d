// Blocks read and decided, several at once.
#include "disc/merge_blocks.h"

#include <thread>

namespace {

// Decides sector i of the block. copies is scratch space that DecideBlock sizes to one pointer per
// dump and passes again for each sector, so every entry must be set anew here.
void DecideSector(const std::vector<std::unique_ptr<Dump>> &dumps, const IsoMap &map, MergeBlock &block, size_t i,
                  std::vector<const uint8_t *> &copies)
{
    // A null pointer marks a dump without this sector. MergeSector skips it, so what the buffer
    // holds there, perhaps from an earlier use of the block, is not read.
    for (size_t d = 0; d < dumps.size(); ++d)
        copies[d] = block.held[d][i] ? block.copies[d].data() + i * CD_SECTOR_SIZE : nullptr;
    // The first dump alone settles audio or data and the track number; dumps must not be empty.
    const Dump &first = *dumps.front();
    const uint64_t address = block.first + i;
    const SectorCopies sector{copies.data(), copies.size(), static_cast<uint32_t>(address),
                              IsAudioAddress(first, address)};
    MergeRow row;
    row.merge = MergeSector(sector, block.out.data() + i * CD_SECTOR_SIZE);
    ++block.outcomes[static_cast<size_t>(row.merge.outcome)];
    if (row.merge.outcome == MergeOutcome::SAME)
        return;
    row.address = static_cast<uint32_t>(address);
    row.track = TrackOfAddress(first, address);
    row.placed = !sector.audio && map.Found();
    if (row.placed)
        row.place = map.Locate(row.address);
    block.rows.push_back(row);
}

} // namespace

void DecideBlock(const std::vector<std::unique_ptr<Dump>> &dumps, const IsoMap &map, MergeBlock &block)
{
    // A block can be used again: the buffers keep their size, while rows, counts and the failure
    // flag start afresh.
    block.copies.resize(dumps.size());
    block.held.resize(dumps.size());
    block.out.resize(MERGE_BLOCK_SECTORS * size_t{CD_SECTOR_SIZE});
    block.rows.clear();
    block.outcomes = {};
    block.readFailed = false;
    for (size_t d = 0; d < dumps.size(); ++d) {
        block.copies[d].resize(MERGE_BLOCK_SECTORS * size_t{CD_SECTOR_SIZE});
        // After a failure no sector is decided and rows stay empty, so readFailed must be looked
        // at before the results.
        if (!ReadDumpSectors(*dumps[d], block.first, block.count, block.copies[d].data(), block.held[d])) {
            block.readFailed = true;
            block.failedDump = d;
            return;
        }
    }
    std::vector<const uint8_t *> copies(dumps.size());
    for (size_t i = 0; i < block.count; ++i)
        DecideSector(dumps, map, block, i, copies);
}

void DecideBlocks(const std::vector<std::unique_ptr<Dump>> &dumps, const IsoMap &map, std::vector<MergeBlock> &blocks,
                  size_t count)
{
    std::vector<std::thread> threads;
    for (size_t b = 1; b < count; ++b)
        threads.emplace_back([&, b] { DecideBlock(dumps, map, blocks[b]); });
    // The calling thread takes block 0 itself: four blocks start three threads.
    if (count > 0)
        DecideBlock(dumps, map, blocks[0]);
    for (std::thread &t : threads)
        t.join();
}
