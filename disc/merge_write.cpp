// OUT's files written: blocks of every dump decided on every core, the
// next batch while the last one is written, each file under a temporary
// name until every one is whole.
#include "disc/merge_write.h"

#include "disc/merge_blocks.h"

#include <algorithm>
#include <thread>

namespace {

// What the writing of OUT shares.
struct Merging {
    const Dumps &dumps;
    IsoMap map;  // the first dump's file system, which places the rows
    MergeObserver &observer;
    MergeResult &result;
    size_t jobs;  // blocks decided at once
};

// What the blocks in memory may take at once: two batches of a block a
// dump each.
constexpr size_t MERGE_MEMORY_BYTES = size_t{256} << 20;

// The blocks decided at once: jobs, or every core for 0; fewer where that
// many blocks of every dump would pass MERGE_MEMORY_BYTES.
size_t Jobs(int jobs, size_t dumps)
{
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t asked = static_cast<size_t>(jobs > 0 ? std::min(jobs, 64) : cores == 0 ? 1 : std::min(cores, 16u));
    const size_t room = MERGE_MEMORY_BYTES / (2 * dumps * MERGE_BLOCK_SECTORS * CD_SECTOR_SIZE);
    return std::max<size_t>(1, std::min(asked, room));
}

bool CreateOut(const std::string &path, const std::set<std::vector<std::string>> &planned, OutFile &file,
               MergeResult &result)
{
    std::string name;
    SplitFilePath(path, file.folder, name);
    file.path = path;
    file.target = {name};
    file.handle = CreateBeside(file.folder, file.target, planned, file.temporary, result.created);
    if (file.handle != INVALID_IMAGE_HANDLE)
        return true;
    result.end = MergeEnd::CREATE_FAILED;
    result.target = path;
    return false;
}

// The rows of a block told, counted by dump, track and file, in order.
bool TellRows(const MergeBlock &block, MergeObserver &observer, MergeResult &result)
{
    for (size_t o = 0; o < MERGE_OUTCOMES; ++o)
        result.outcomes[o] += block.outcomes[o];
    for (const MergeRow &row : block.rows) {
        for (size_t d = 0; d < result.taken.size(); ++d)
            if ((row.merge.from >> d & 1) != 0)
                ++result.taken[d];
        if (row.merge.outcome == MergeOutcome::UNVERIFIED)
            ++result.unverified[row.track];
        if (row.placed && IsoAreaHasPath(row.place.area)) {
            const bool lost = row.merge.outcome == MergeOutcome::LOST || row.merge.outcome == MergeOutcome::MISSING;
            (lost ? result.damaged : result.whole).insert(row.place.path);
        }
        if (!observer.OnRow(row))
            return false;
    }
    return true;
}

// A batch of decided blocks told and written in order.
bool WriteBatch(const std::vector<MergeBlock> &blocks, size_t count, const Merging &m, ImageHandle file)
{
    for (size_t b = 0; b < count; ++b) {
        const MergeBlock &block = blocks[b];
        if (block.readFailed) {
            m.result.end = MergeEnd::READ_FAILED;
            m.result.dump = block.failedDump;
            m.result.address = block.first;
            return false;
        }
        if (!TellRows(block, m.observer, m.result)) {
            m.result.end = MergeEnd::STOPPED;
            return false;
        }
        const int bytes = static_cast<int>(block.count * CD_SECTOR_SIZE);
        if (WriteImageFile(file, block.out.data(), bytes) != bytes) {
            m.result.end = MergeEnd::WRITE_FAILED;
            return false;
        }
    }
    return true;
}

// Where the next batch of an image starts: a segment, and an address in it.
struct Cursor {
    size_t segment = 0;
    uint64_t address = 0;
};

// The next blocks of image from cursor on, at most blocks.size(); how many.
size_t NextBatch(const OutImage &image, Cursor &cursor, std::vector<MergeBlock> &blocks)
{
    size_t count = 0;
    while (count < blocks.size() && cursor.segment < image.segments.size()) {
        const OutSegment &s = image.segments[cursor.segment];
        cursor.address = std::max(cursor.address, s.first);
        if (cursor.address >= s.first + s.sectors) {
            ++cursor.segment;
            continue;
        }
        MergeBlock &block = blocks[count++];
        block.first = cursor.address;
        block.count = static_cast<size_t>(std::min<uint64_t>(MERGE_BLOCK_SECTORS, s.first + s.sectors - cursor.address));
        cursor.address += block.count;
    }
    return count;
}

uint64_t SectorsIn(const std::vector<MergeBlock> &blocks, size_t count)
{
    uint64_t sectors = 0;
    for (size_t b = 0; b < count; ++b)
        sectors += blocks[b].count;
    return sectors;
}

uint64_t SectorsOf(const OutPlan &plan)
{
    uint64_t total = 0;
    for (const OutImage &image : plan.images)
        for (const OutSegment &s : image.segments)
            total += s.sectors;
    return total;
}

// Every address of image, a batch of blocks at a time: the next batch
// decided while the last one is written.
bool WriteImage(const Merging &m, const OutImage &image, ImageHandle file, uint64_t &done, uint64_t total)
{
    std::vector<MergeBlock> batches[2] = {std::vector<MergeBlock>(m.jobs), std::vector<MergeBlock>(m.jobs)};
    Cursor cursor;
    size_t count = NextBatch(image, cursor, batches[0]);
    DecideBlocks(m.dumps, m.map, batches[0], count);
    for (int k = 0; count > 0; k ^= 1) {
        if (m.observer.StopRequested()) {
            m.result.end = MergeEnd::STOPPED;
            return false;
        }
        std::vector<MergeBlock> &next = batches[k ^ 1];
        const size_t nextCount = NextBatch(image, cursor, next);
        std::thread deciding([&] { DecideBlocks(m.dumps, m.map, next, nextCount); });
        const bool written = WriteBatch(batches[k], count, m, file);
        deciding.join();
        if (!written)
            return false;
        done += SectorsIn(batches[k], count);
        m.observer.OnProgress(done, total);
        count = nextCount;
    }
    return true;
}

} // namespace

std::vector<std::string> TargetsOf(const OutPlan &plan)
{
    std::vector<std::string> targets;
    for (const OutImage &image : plan.images)
        targets.push_back(image.path);
    if (!plan.cuePath.empty())
        targets.push_back(plan.cuePath);
    return targets;
}

bool WriteOut(const OutPlan &plan, const Dumps &dumps, int jobs, MergeObserver &observer, MergeResult &result,
              std::vector<OutFile> &files)
{
    std::set<std::vector<std::string>> planned;
    for (const std::string &target : TargetsOf(plan)) {
        std::string folder, name;
        SplitFilePath(target, folder, name);
        planned.insert({SameNameKey(name)});
    }
    const Merging m{dumps, ReadDiscFiles(dumps.front()->disc), observer, result, Jobs(jobs, dumps.size())};
    uint64_t done = 0;
    for (const OutImage &image : plan.images) {
        files.emplace_back();
        if (!CreateOut(image.path, planned, files.back(), result))
            return false;
        result.target = image.path;
        if (!WriteImage(m, image, files.back().handle, done, SectorsOf(plan)))
            return false;
    }
    if (plan.cuePath.empty())
        return true;
    files.emplace_back();
    if (!CreateOut(plan.cuePath, planned, files.back(), result))
        return false;
    const uint8_t *text = reinterpret_cast<const uint8_t *>(plan.cueText.data());
    if (WriteOutFile(files.back().handle, text, plan.cueText.size()))
        return true;
    result.end = MergeEnd::WRITE_FAILED;
    result.target = plan.cuePath;
    return false;
}

void DiscardOut(std::vector<OutFile> &files)
{
    for (OutFile &f : files)
        if (f.handle != INVALID_IMAGE_HANDLE)
            DiscardOutFile(f.handle, f.folder, f.temporary);
}

// The images first, the cue sheet that names them last.
void PlaceOut(std::vector<OutFile> &files, bool overwrite, MergeResult &result)
{
    for (size_t i = 0; i < files.size(); ++i) {
        OutFile &f = files[i];
        result.placed = PlaceBeside(f.handle, f.folder, f.temporary, f.target, overwrite);
        f.handle = INVALID_IMAGE_HANDLE;
        if (result.placed != PlaceResult::PLACED) {
            result.end = MergeEnd::PLACE_FAILED;
            result.target = f.path;
            DiscardOut(files);
            return;
        }
        result.written.push_back(f.path);
    }
}

