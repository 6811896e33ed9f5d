// The merge workflow: the dumps opened and compared, OUT's files checked,
// then every address of the first dump's files decided block by block
// (memory: a block of each dump) and written under temporary names, which
// become OUT's names only once every file is whole.
#include "disc/merge.h"

#include "disc/cue_files.h"
#include "disc/merge_out.h"

#include <algorithm>
#include <memory>

namespace {

constexpr size_t MERGE_BLOCK_SECTORS = 256;
constexpr size_t MERGE_BLOCK_BYTES = MERGE_BLOCK_SECTORS * CD_SECTOR_SIZE;

using Dumps = std::vector<std::unique_ptr<Dump>>;

bool OpenDumps(const MergeRequest &request, Dumps &dumps, MergeResult &result)
{
    for (size_t d = 0; d < request.dumps.size(); ++d) {
        dumps.push_back(std::make_unique<Dump>());
        result.opening = OpenDump(request.dumps[d], request.bases, *dumps.back());
        if (result.opening.refusal != DiscRefusal::NONE) {
            result.refusal = MergeRefusal::OPENING;
            result.dump = d;
            return false;
        }
    }
    for (size_t d = 1; d < dumps.size(); ++d) {
        result.difference = CompareDumps(*dumps.front(), *dumps[d]);
        if (result.difference.kind != DumpDifferenceKind::NONE) {
            result.refusal = MergeRefusal::DIFFERENT;
            result.dump = d;
            return false;
        }
    }
    return true;
}

std::vector<std::string> TargetsOf(const OutPlan &plan)
{
    std::vector<std::string> targets;
    for (const OutImage &image : plan.images)
        targets.push_back(image.path);
    if (!plan.cuePath.empty())
        targets.push_back(plan.cuePath);
    return targets;
}

// Every file OUT writes, checked before a byte is written: never a file of
// any dump, by whatever name; an existing file only with overwrite.
bool CheckOutTargets(const OutPlan &plan, const Dumps &dumps, bool overwrite, MergeResult &result)
{
    std::vector<FileIdentity> identities;
    for (const auto &dump : dumps)
        identities.insert(identities.end(), dump->disc.identities.begin(), dump->disc.identities.end());
    for (const std::string &target : TargetsOf(plan)) {
        std::string folder, name;
        SplitFilePath(target, folder, name);
        if (!CheckTarget(folder, {name}, false, overwrite, identities, result.conflict)) {
            result.refusal = MergeRefusal::TARGET;
            result.target = target;
            return false;
        }
    }
    return true;
}

// One file of OUT, being written under its temporary name.
struct OutFile {
    std::string path, folder;
    std::vector<std::string> target, temporary;
    ImageHandle handle = INVALID_IMAGE_HANDLE;
};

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

// A block of every dump, read at once, and what OUT gets for it.
class BlockMerger {
public:
    BlockMerger(const Dumps &dumps, MergeObserver &observer, MergeResult &result)
        : dumps_(dumps), observer_(observer), result_(result), map_(ReadDiscFiles(dumps.front()->disc)),
          blocks_(dumps.size(), std::vector<uint8_t>(MERGE_BLOCK_BYTES)), held_(dumps.size()),
          copies_(dumps.size()), out_(MERGE_BLOCK_BYTES)
    {
    }

    // Addresses first.. (count of them, at most a block) decided and
    // written to file; false, with result_.end, when that failed or stopped.
    bool Merge(uint64_t first, size_t count, ImageHandle file)
    {
        for (size_t d = 0; d < dumps_.size(); ++d)
            if (!ReadDumpSectors(*dumps_[d], first, count, blocks_[d].data(), held_[d])) {
                result_.end = MergeEnd::READ_FAILED;
                result_.dump = d;
                result_.address = first;
                return false;
            }
        for (size_t i = 0; i < count; ++i)
            if (!Decide(first + i, i)) {
                result_.end = MergeEnd::STOPPED;
                return false;
            }
        const int bytes = static_cast<int>(count * CD_SECTOR_SIZE);
        if (WriteImageFile(file, out_.data(), bytes) == bytes)
            return true;
        result_.end = MergeEnd::WRITE_FAILED;
        return false;
    }

private:
    bool Decide(uint64_t address, size_t i);
    void Tally(const MergeRow &row);

    const Dumps &dumps_;
    MergeObserver &observer_;
    MergeResult &result_;
    IsoMap map_;
    std::vector<std::vector<uint8_t>> blocks_;
    std::vector<std::vector<bool>> held_;
    std::vector<const uint8_t *> copies_;
    std::vector<uint8_t> out_;
};

bool BlockMerger::Decide(uint64_t address, size_t i)
{
    for (size_t d = 0; d < dumps_.size(); ++d)
        copies_[d] = held_[d][i] ? blocks_[d].data() + i * CD_SECTOR_SIZE : nullptr;
    const Dump &first = *dumps_.front();
    const SectorCopies copies{copies_.data(), copies_.size(), static_cast<uint32_t>(address),
                              IsAudioAddress(first, address)};
    MergeRow row;
    row.merge = MergeSector(copies, out_.data() + i * CD_SECTOR_SIZE);
    ++result_.outcomes[static_cast<size_t>(row.merge.outcome)];
    if (row.merge.outcome == MergeOutcome::SAME)
        return true;
    row.address = static_cast<uint32_t>(address);
    row.track = TrackOfAddress(first, address);
    row.placed = !copies.audio && map_.Found();
    if (row.placed)
        row.place = map_.Locate(row.address);
    Tally(row);
    return observer_.OnRow(row);
}

void BlockMerger::Tally(const MergeRow &row)
{
    for (size_t d = 0; d < dumps_.size(); ++d)
        if ((row.merge.from >> d & 1) != 0)
            ++result_.taken[d];
    if (row.merge.outcome == MergeOutcome::UNVERIFIED)
        ++result_.unverified[row.track];
    if (!IsoAreaHasPath(row.place.area))
        return;
    const bool damaged = row.merge.outcome == MergeOutcome::LOST || row.merge.outcome == MergeOutcome::MISSING;
    (damaged ? result_.damaged : result_.whole).insert(row.place.path);
}

uint64_t SectorsOf(const OutPlan &plan)
{
    uint64_t total = 0;
    for (const OutImage &image : plan.images)
        for (const OutSegment &s : image.segments)
            total += s.sectors;
    return total;
}

bool WriteImage(BlockMerger &merger, const OutImage &image, ImageHandle file, MergeObserver &observer,
                MergeResult &result, uint64_t &done, uint64_t total)
{
    for (const OutSegment &s : image.segments)
        for (uint64_t a = s.first; a < s.first + s.sectors; a += MERGE_BLOCK_SECTORS) {
            if (observer.StopRequested()) {
                result.end = MergeEnd::STOPPED;
                return false;
            }
            const size_t count = static_cast<size_t>(std::min<uint64_t>(MERGE_BLOCK_SECTORS, s.first + s.sectors - a));
            if (!merger.Merge(a, count, file))
                return false;
            done += count;
            observer.OnProgress(done, total);
        }
    return true;
}

bool WriteOut(const OutPlan &plan, const Dumps &dumps, MergeObserver &observer, MergeResult &result,
              std::vector<OutFile> &files)
{
    std::set<std::vector<std::string>> planned;
    for (const std::string &target : TargetsOf(plan)) {
        std::string folder, name;
        SplitFilePath(target, folder, name);
        planned.insert({SameNameKey(name)});
    }
    BlockMerger merger(dumps, observer, result);
    uint64_t done = 0;
    for (const OutImage &image : plan.images) {
        files.emplace_back();
        if (!CreateOut(image.path, planned, files.back(), result))
            return false;
        result.target = image.path;
        if (!WriteImage(merger, image, files.back().handle, observer, result, done, SectorsOf(plan)))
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

} // namespace

bool MergeResult::Clean() const
{
    return refusal == MergeRefusal::NONE && end == MergeEnd::COMPLETED && Count(MergeOutcome::LOST) == 0 &&
           Count(MergeOutcome::MISSING) == 0 && Count(MergeOutcome::UNVERIFIED) == 0 &&
           Count(MergeOutcome::CONFLICT) == 0;
}

MergeResult MergeDumps(const MergeRequest &request, MergeObserver &observer)
{
    MergeResult result;
    if (request.dumps.size() < 2 || request.dumps.size() > MERGE_MAX_DUMPS) {
        result.refusal = request.dumps.size() < 2 ? MergeRefusal::TOO_FEW_DUMPS : MergeRefusal::TOO_MANY_DUMPS;
        return result;
    }
    Dumps dumps;
    if (!OpenDumps(request, dumps, result))
        return result;
    OutPlan plan;
    if (!PlanMergeOut(request.out, *dumps.front(), plan)) {
        result.refusal = MergeRefusal::OUT_NAME;
        return result;
    }
    if (!CheckOutTargets(plan, dumps, request.overwrite, result))
        return result;
    result.taken.assign(dumps.size(), 0);
    std::vector<OutFile> files;
    if (WriteOut(plan, dumps, observer, result, files))
        PlaceOut(files, request.overwrite, result);
    else
        DiscardOut(files);
    for (const std::string &path : result.damaged)
        result.whole.erase(path);
    return result;
}
