// The scan on a pool of threads. Each worker takes the next block, reads it
// at its own offset (positioned reads, so the copies out of the page cache
// run on every core at once rather than one after another), checks it and
// leaves it in a slot for the calling thread, which merges the blocks in
// address order and alone talks to the observer. Reading and checking on
// the same core keeps the block in that core's cache.
#include "engine/scan.h"
#include "engine/scan_walk.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Checked blocks that may wait for the merge, per worker: enough that a
// worker rarely waits for a slow merge (the observer prints), few enough
// that memory stays small (a block's rows are 384 bytes; its sectors stay
// in the worker's one buffer).
enum { SLOTS_PER_WORKER = 4 };

class ScanPool {
public:
    ScanPool(ImageHandle file, const ImageLayout &layout, const ScanWalk &walk, int workers)
        : file_(file), layout_(layout), walk_(walk), nextAddress_(walk.FirstAddress()),
          slots_(static_cast<size_t>(workers) * SLOTS_PER_WORKER)
    {
        // As many as the system gives: a thread that cannot be made (a
        // limit on threads, no memory for its stack) is one worker less.
        threads_.reserve(static_cast<size_t>(workers));
        try {
            for (int i = 0; i < workers; ++i)
                threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error &) {
        }
    }
    size_t Workers() const { return threads_.size(); }
    ~ScanPool()
    {
        {
            std::lock_guard<std::mutex> lock(state_);
            ended_ = true;
        }
        space_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }

    // Waits for the block of that index (0 for the first); returns how
    // many blocks from it on are ready, one at least.
    uint64_t WaitReady(uint64_t index)
    {
        std::unique_lock<std::mutex> lock(state_);
        if (slots_[index % slots_.size()].index != index) {
            waitingFor_ = index;
            ready_.wait(lock, [&] { return slots_[index % slots_.size()].index == index; });
            waitingFor_ = NOBODY;
        }
        uint64_t ready = 1;
        while (ready < slots_.size() && slots_[(index + ready) % slots_.size()].index == index + ready)
            ++ready;
        return ready;
    }
    // A block WaitReady counted. It stays in place, unchanged, until
    // Release frees its slot (a worker fills a slot only once the merge has
    // released it), so the merge reads it without the lock.
    const CheckedBlock &Block(uint64_t index) const { return slots_[index % slots_.size()].block; }
    // Frees the slots of the blocks merged since the last call: up to the
    // block of index end (not included).
    void Release(uint64_t end)
    {
        std::unique_lock<std::mutex> lock(state_);
        const uint64_t freed = end - merged_;
        for (uint64_t i = merged_; i < end; ++i)
            slots_[i % slots_.size()].index = NOBODY;
        merged_ = end;
        lock.unlock();
        // Each freed slot lets one more block be taken: wake no more
        // workers than can go on.
        if (freed == 1)
            space_.notify_one();
        else if (freed > 1)
            space_.notify_all();
    }

private:
    static constexpr uint64_t NOBODY = UINT64_MAX;
    struct Slot {
        uint64_t index = NOBODY;  // the block it holds, NOBODY when free
        CheckedBlock block;
    };

    void Work()
    {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[SCAN_BLOCK_SECTORS * CD_SECTOR_SIZE]);
        CheckedBlock block;
        std::unique_lock<std::mutex> lock(state_);
        for (;;) {
            // A block is taken only when its slot is free: at most the
            // slots' worth of blocks past the merge.
            space_.wait(lock, [&] { return ended_ || readsEnded_ || nextIndex_ < merged_ + slots_.size(); });
            if (ended_ || readsEnded_)
                return;
            block.address = nextAddress_;
            block.count = walk_.BlockCount(block.address);
            if (block.count == 0) {
                readsEnded_ = true;
                space_.notify_all();
                return;
            }
            const uint64_t index = nextIndex_++;
            nextAddress_ += static_cast<uint64_t>(block.count);
            lock.unlock();

            ReadBlock(file_, layout_, buffer.get(), block, BlockReads::POSITIONED);
            CheckBlock(buffer.get(), layout_, block);

            lock.lock();
            // The walk ends with this block: none after it is taken (those
            // taken already are read for nothing and never merged).
            if (block.whole < block.count) {
                readsEnded_ = true;
                space_.notify_all();
            }
            Slot &slot = slots_[index % slots_.size()];
            slot.block = block;
            slot.index = index;
            if (waitingFor_ == index)
                ready_.notify_one();
        }
    }

    const ImageHandle file_;
    const ImageLayout layout_;
    const ScanWalk &walk_;  // only its BlockCount, which never changes

    std::mutex state_;
    // The next block to take.
    uint64_t nextAddress_;
    uint64_t nextIndex_ = 0;
    bool readsEnded_ = false;
    // Checked blocks on their way to the merge.
    std::condition_variable ready_;  // a slot was filled
    std::condition_variable space_;  // a slot was freed, or the walk ended
    std::vector<Slot> slots_;
    uint64_t merged_ = 0;
    uint64_t waitingFor_ = NOBODY;
    bool ended_ = false;

    std::vector<std::thread> threads_;
};

} // namespace

int DefaultScanJobs()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, MAX_SCAN_JOBS));
}

ScanResult ScanImageFileParallel(ImageHandle file, const ImageLayout &layout, ScanObserver &observer, int jobs)
{
    if (jobs <= 1)
        return ScanImageFile(file, layout, observer);
    ScanWalk walk(file, layout, observer);
    // The merge takes blocks in the order ScanImageFile reads them, and
    // asks the observer the same questions between them.
    if (walk.BlockCount(walk.FirstAddress()) == 0)
        return walk.Finish();
    ScanPool pool(file, layout, walk, std::min(jobs, static_cast<int>(MAX_SCAN_JOBS)));
    if (pool.Workers() == 0)
        return WalkOnThisThread(file, layout, walk);
    uint64_t index = 0, ready = 0;
    for (uint64_t address = walk.FirstAddress(); walk.BlockCount(address) > 0;) {
        if (walk.StopRequested())
            break;
        if (ready == 0)
            ready = pool.WaitReady(index);
        const CheckedBlock &block = pool.Block(index);
        if (!walk.Merge(block))
            break;
        address += static_cast<uint64_t>(block.count);
        ++index;
        // The ready blocks merged, their slots go back to the workers.
        if (--ready == 0)
            pool.Release(index);
    }
    return walk.Finish();
}
