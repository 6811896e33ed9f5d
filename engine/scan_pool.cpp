// The scan on a pool of threads. Each worker reads the next block itself,
// in turn with the others (one reader at a time, so the file is read in
// order, exactly as the single-threaded walk reads it), checks it while the
// next worker reads, and hands the checked block to the calling thread,
// which merges blocks in address order and alone talks to the observer.
// Reading and checking on the same core keeps the block in that core's
// cache; a reader thread of its own would have every block cross cores.
#include "engine.h"
#include "scan_walk.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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
    ScanPool(ImageHandle file, const ImageLayout &layout, ScanWalk &walk, int workers)
        : file_(file), layout_(layout), walk_(walk), nextAddress_(walk.FirstAddress()),
          slots_(static_cast<size_t>(workers) * SLOTS_PER_WORKER)
    {
        threads_.reserve(static_cast<size_t>(workers));
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Work(); });
    }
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

    // Waits for the block of that index (0 for the first) and copies it out.
    void Take(uint64_t index, CheckedBlock &block)
    {
        Slot &slot = slots_[index % slots_.size()];
        std::unique_lock<std::mutex> lock(state_);
        waitingFor_ = index;
        ready_.wait(lock, [&] { return slot.index == index; });
        waitingFor_ = NOBODY;
        block = slot.block;
        slot.index = NOBODY;
        ++merged_;
        lock.unlock();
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
        for (;;) {
            uint64_t index;
            {
                std::lock_guard<std::mutex> lock(reading_);
                if (readsEnded_)
                    return;
                block.address = nextAddress_;
                block.count = walk_.BlockCount(block.address);
                if (block.count == 0) {
                    readsEnded_ = true;
                    return;
                }
                index = nextIndex_++;
                nextAddress_ += static_cast<uint64_t>(block.count);
                ReadBlock(file_, layout_, buffer.get(), block);
                // The walk ends with this block: nothing after it is read.
                if (block.whole < block.count)
                    readsEnded_ = true;
            }
            CheckBlock(buffer.get(), layout_, block);

            Slot &slot = slots_[index % slots_.size()];
            std::unique_lock<std::mutex> lock(state_);
            space_.wait(lock, [&] { return ended_ || index < merged_ + slots_.size(); });
            if (ended_)
                return;
            slot.block = block;
            slot.index = index;
            const bool wake = waitingFor_ == index;
            lock.unlock();
            if (wake)
                ready_.notify_one();
        }
    }

    const ImageHandle file_;
    const ImageLayout layout_;
    ScanWalk &walk_;  // only BlockCount, which is constant

    // Reading: one worker at a time, blocks in order.
    std::mutex reading_;
    uint64_t nextAddress_;
    uint64_t nextIndex_ = 0;
    bool readsEnded_ = false;

    // Checked blocks on their way to the merge.
    std::mutex state_;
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
    // The merge asks for blocks in the order ScanImageFile reads them, and
    // asks the observer the same questions between them.
    CheckedBlock block;
    if (walk.BlockCount(walk.FirstAddress()) > 0) {
        ScanPool pool(file, layout, walk, std::min(jobs, static_cast<int>(MAX_SCAN_JOBS)));
        for (uint64_t index = 0, address = walk.FirstAddress(); walk.BlockCount(address) > 0; ++index) {
            if (walk.StopRequested())
                break;
            pool.Take(index, block);
            if (!walk.Merge(block))
                break;
            address += static_cast<uint64_t>(block.count);
        }
    }
    return walk.Finish();
}
