// The patch workflow: the patch read whole and its base checked, the
// sectors it changes planned (classified before, their codes after), then
// the backup and the writes in place, or the new file written and placed.
#include "disc/patch.h"
#include "disc/disc_scan.h"
#include "disc/repair_rules.h"
#include "disc/patch_vcdiff.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The EDC is the last field of a raw sector: 2348 + 4 is 2352. COPY_SECTORS sets the block size
// for both the checksum pass and the copy to a new file.
enum { FORM2_EDC_AT = 2348, EDC_BYTES = 4, COPY_SECTORS = 64 };

// One sector to write: its index in the file, what it held and what it gets.
struct PlannedSector {
    uint64_t index;
    PatchedSector shown;
    // original is compared with the file again just before an in-place write; final is the patched
    // sector with its codes already settled.
    std::vector<uint8_t> original, final;
};

// Returns false whatever the refusal, so a failing step can record its reason and leave in one
// statement.
bool Refuse(PatchResult &result, PatchRefusal refusal)
{
    result.refusal = refusal;
    return false;
}

// The patch file's bytes, never one of the disc's own files.
bool ReadPatch(const Disc &disc, const std::string &path, std::vector<uint8_t> &bytes, PatchResult &result)
{
    for (const auto &file : disc.files)
        if (file->IsFileAt(path))
            return Refuse(result, PatchRefusal::PATCH_IS_IMAGE);
    const ImageHandle in = OpenExistingFile(path.c_str(), FILE_READ_SHARED, &result.open);
    if (in == INVALID_IMAGE_HANDLE)
        return Refuse(result, PatchRefusal::PATCH_OPEN);
    const int64_t size = ImageFileSize(in);
    // The read below takes its count as an int, so a larger file is refused here, as is a size
    // that couldn't be read (negative).
    bool read = size >= 0 && size <= INT32_MAX;
    if (read) {
        bytes.resize(static_cast<size_t>(size));
        read = ReadImageFileAt(in, 0, bytes.data(), static_cast<int>(size)) == size;
    }
    // Closed before the verdict, so neither outcome leaves the handle open.
    CloseImageFile(in);
    return read || Refuse(result, PatchRefusal::PATCH_READ);
}

// Wraps a handle as a reader that counts a short read as failure. The handle is borrowed: it must
// stay open as long as the reader is used, and count must fit an int.
ImageReader ReaderOf(ImageHandle file)
{
    return [file](uint64_t offset, uint8_t *data, size_t count) {
        return ReadImageFileAt(file, static_cast<int64_t>(offset), data, static_cast<int>(count)) ==
               static_cast<int>(count);
    };
}

// A run's bytes over the part of the file from offset of size count.
void OverlayRun(const PatchRun &run, uint64_t offset, uint8_t *data, size_t count)
{
    // Clips the run to the span asked for. A run of 10 bytes at 4700 laid over the sector at 2352
    // gives from 4700 and to 4704, so 4 bytes land at data + 2348. Over the next sector, at 4704,
    // the other 6 land at data + 0. A run that doesn't touch the span copies nothing.
    const uint64_t from = std::max(offset, run.offset);
    const uint64_t to = std::min<uint64_t>(offset + count, run.offset + run.bytes.size());
    if (from < to)
        std::memcpy(data + (from - offset), run.bytes.data() + (from - run.offset), static_cast<size_t>(to - from));
}

// The target as far as it is built: the image with the runs over it
// (runs in increasing order, apart, as a target's differences are found).
ImageReader PatchedReader(ImageHandle image, uint64_t imageSize, const std::vector<PatchRun> &runs)
{
    // runs is held by reference on purpose: a decoder adds runs while it builds, and later reads
    // through this reader must see them. The vector has to outlive the reader.
    return [image, imageSize, &runs](uint64_t offset, uint8_t *data, size_t count) {
        // Clearing first makes bytes past the image's end that no run covers read as zeros.
        std::memset(data, 0, count);
        const uint64_t held = offset < imageSize ? std::min<uint64_t>(count, imageSize - offset) : 0;
        if (held > 0 && !ReaderOf(image)(offset, data, static_cast<size_t>(held)))
            return false;
        // Finds the first run that ends after offset by binary search, which is right only while
        // the runs are in increasing order and apart. The loop then stops at the first run that
        // begins past the span.
        auto run = std::partition_point(runs.begin(), runs.end(),
                                        [offset](const PatchRun &r) { return r.offset + r.bytes.size() <= offset; });
        for (; run != runs.end() && run->offset < offset + count; ++run)
            OverlayRun(*run, offset, data, count);
        return true;
    };
}

// Where a window of the target differs from the image, as runs.
void AddWindowRuns(ImageHandle image, uint64_t imageSize, uint64_t offset, const std::vector<uint8_t> &window,
                   std::vector<PatchRun> &runs)
{
    // Holds only what the image has under the window: shorter than the window where the image ends
    // inside it, and empty when the window lies wholly past the end.
    std::vector<uint8_t> base(offset < imageSize ? static_cast<size_t>(std::min<uint64_t>(window.size(), imageSize - offset)) : 0);
    if (!base.empty())
        ReaderOf(image)(offset, base.data(), base.size());
    for (PatchRun &run : RunsBetween(base, window)) {
        // The runs found count from the window's start; adding the window's offset makes them
        // positions in the file.
        run.offset += offset;
        runs.push_back(std::move(run));
    }
}

// xdelta: every window decoded and checked before anything is written,
// only where it differs from the image kept.
bool VcdiffRuns(const std::vector<uint8_t> &bytes, ImageHandle image, PatchResult &result, std::vector<PatchRun> &runs)
{
    // Ends up as the end of the last window delivered, which becomes the new file's size.
    uint64_t built = 0;
    const VcdiffInput input{result.imageSize, ReaderOf(image), PatchedReader(image, result.imageSize, runs)};
    // The callback and the second reader share runs: what one window adds is part of the target
    // that later windows can copy from.
    const VcdiffDecoding decoding = DecodeVcdiff(bytes, input, [&](uint64_t offset, const std::vector<uint8_t> &window) {
        AddWindowRuns(image, result.imageSize, offset, window, runs);
        built = offset + window.size();
    });
    result.compressor = decoding.compressor;
    result.problem = decoding.problem;
    result.problemAt = decoding.at;
    if (decoding.problem != PatchProblem::NONE)
        return Refuse(result, PatchRefusal::UNREADABLE);
    // Decoded without a problem, yet a window's checksum disagreed: reported as another base
    // rather than as an unreadable patch.
    if (decoding.windowChecksum) {
        result.mismatch = BaseMismatch::WINDOW;
        return Refuse(result, PatchRefusal::OTHER_BASE);
    }
    // Counts as checked only when there was at least one window and each of them carried a
    // checksum; one window without it leaves the result unchecked.
    result.checked = decoding.checkedWindows > 0 && decoding.checkedWindows == decoding.windows;
    result.newSize = built;
    return true;
}

// The CRC-32 of the whole image, read a part at a time.
bool ImageCrc(ImageHandle image, uint64_t size, uint32_t &crc)
{
    std::vector<uint8_t> part(size_t{COPY_SECTORS} * CD_SECTOR_SIZE);
    crc = 0;
    for (uint64_t offset = 0; offset < size; offset += part.size()) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(part.size(), size - offset));
        if (!ReaderOf(image)(offset, part.data(), count))
            return false;
        // The CRC so far is passed back in, so the parts must be read in order and without gaps to
        // give the CRC of the whole.
        crc = Crc32(part.data(), count, crc);
    }
    return true;
}

// BPS: the source's CRC-32 checked, then the target built a part at a
// time, only its differences from the image kept, and its CRC-32 checked.
bool BpsRuns(const ParsedPatch &patch, ImageHandle image, PatchResult &result, std::vector<PatchRun> &runs)
{
    uint32_t crc = 0;
    // The whole source is checked before any of the target is built, so a wrong image is refused
    // at the cost of one read through it.
    if (!ImageCrc(image, result.imageSize, crc))
        return Refuse(result, PatchRefusal::IMAGE_READ);
    if (crc != patch.sourceCrc) {
        result.mismatch = BaseMismatch::SOURCE_CRC;
        return Refuse(result, PatchRefusal::OTHER_BASE);
    }
    uint32_t targetCrc = 0;
    const bool built = BuildBpsTarget(patch, ReaderOf(image), PatchedReader(image, result.imageSize, runs),
                                      [&](uint64_t offset, const std::vector<uint8_t> &part) {
                                          AddWindowRuns(image, result.imageSize, offset, part, runs);
                                          // Runs over each part as it is delivered, since the
                                          // whole target is never held in memory; only its
                                          // differences are kept.
                                          targetCrc = Crc32(part.data(), part.size(), targetCrc);
                                      });
    if (!built)
        return Refuse(result, PatchRefusal::IMAGE_READ);
    if (targetCrc != patch.targetCrc) {
        // The differences were gathered before the target's CRC was known, so they are dropped
        // once it disagrees.
        runs.clear();
        result.mismatch = BaseMismatch::TARGET_CRC;
        return Refuse(result, PatchRefusal::OTHER_BASE);
    }
    result.newSize = patch.targetSize;
    return true;
}

// The patch read and checked against the image: its runs and the new size.
bool PatchRuns(const std::vector<uint8_t> &bytes, ImageHandle image, PatchResult &result, std::vector<PatchRun> &runs)
{
    const ParsedPatch patch = ParsePatch(bytes);
    result.format = patch.format;
    result.problem = patch.problem;
    result.problemAt = patch.at;
    if (!patch.Read())
        return Refuse(result, PatchRefusal::UNREADABLE);
    // Leaves before the base check below, as this format is decoded from the raw bytes and has its
    // windows checked during decoding.
    if (patch.format == PatchFormat::VCDIFF)
        return VcdiffRuns(bytes, image, result, runs);
    result.mismatch = CheckPatchBase(patch, result.imageSize, ReaderOf(image));
    if (result.mismatch != BaseMismatch::NONE)
        return Refuse(result, PatchRefusal::OTHER_BASE);
    result.checked = ChecksBase(patch);
    if (patch.format == PatchFormat::BPS)
        return BpsRuns(patch, image, result, runs);
    // The remaining formats carry their runs directly. The size never shrinks through a run but
    // grows to the furthest end: an image of 1000 bytes with 16 bytes at 1200 becomes 1216, and
    // the gap from 1000 to 1199 is zeros.
    runs = patch.runs;
    result.newSize = result.imageSize;
    for (const PatchRun &run : runs)
        result.newSize = std::max<uint64_t>(result.newSize, run.offset + run.bytes.size());
    // A size given by the patch replaces the one worked out from the runs, even when runs reach
    // beyond it; PlanSector then leaves out the bytes past it.
    if (patch.truncateTo)
        result.newSize = *patch.truncateTo;
    return true;
}

// What the scan's check of the one sector says of its codes, before the patch.
enum class CodesBefore { OF_KIND, FORM2_MATCHING, FORM2_ZERO, FAILED, NO_DATA };
// Runs the sector checker over a single sector and reads the kind off its counters. The failure
// test comes first, so a sector with any failed check is never taken for one whose codes may be
// renewed. One that raises none of the counters tested here counts as FAILED too.
CodesBefore ClassifyBefore(const uint8_t *sector, uint32_t address, const ImageLayout &layout)
{
    SectorRow row{};
    SectorCounts counts;
    if (CheckSectorBlock(sector, 1, address, layout, &row, &counts) > 0)
        return CodesBefore::FAILED;
    if (counts.form1 + counts.mode1 > 0)
        return CodesBefore::OF_KIND;
    if (counts.form2EdcCorrect > 0)
        return CodesBefore::FORM2_MATCHING;
    if (counts.form2EdcZero > 0)
        return CodesBefore::FORM2_ZERO;
    return counts.noSync > 0 ? CodesBefore::NO_DATA : CodesBefore::FAILED;
}

// Byte 15 is the mode, and bytes 16 to 19 are the subheader, repeated in 20 to 23. Both copies
// must agree before bit 0x20 of the submode byte is believed to mark Form 2.
bool IsForm2(const uint8_t *sector)
{
    return sector[15] == 2 && std::memcmp(sector + 16, sector + 20, 4) == 0 && (sector[18] & 0x20) != 0;
}

// A Form 2 sector's EDC as the builder computes it over its data.
void RecomputeForm2Edc(uint8_t *sector, uint32_t address)
{
    // The sector is built in a copy and only its four EDC bytes are taken back, so nothing else
    // BuildSector may write replaces what the patch put there.
    uint8_t built[CD_SECTOR_SIZE];
    std::memcpy(built, sector, CD_SECTOR_SIZE);
    BuildSector(built, SECTOR_MODE2_FORM2, address);
    std::memcpy(sector + FORM2_EDC_AT, built + FORM2_EDC_AT, EDC_BYTES);
}

// The codes a patched sector gets, as its codes before say.
PatchedOutcome GiveCodes(CodesBefore before, uint8_t *sector, uint32_t address, const ImageLayout &layout,
                         SectorExpectation expect)
{
    // A snapshot of the sector as the patch left it. Comparing against it at the end tells codes
    // that the patch had already brought from codes that had to be changed.
    uint8_t patched[CD_SECTOR_SIZE];
    std::memcpy(patched, sector, CD_SECTOR_SIZE);
    switch (before) {
    case CodesBefore::OF_KIND:
        // A sector that can't be prepared as its expected kind is reported as LEFT, and planning
        // goes on with the next one.
        if (!PrepareRewrite(sector, layout, address, REWRITE_REGENERATE, expect))
            return PatchedOutcome::LEFT;
        break;
    case CodesBefore::FORM2_MATCHING:
        // The class was taken from the original, but the patch may have altered the mode or
        // subheader; without this test an EDC would be written into a sector that is no longer
        // Form 2.
        if (!IsForm2(sector))
            return PatchedOutcome::LEFT;
        RecomputeForm2Edc(sector, address);
        break;
    case CodesBefore::FORM2_ZERO:
        if (!IsForm2(sector))
            return PatchedOutcome::LEFT;
        // Keeps the disc's own habit: a sector that had no EDC gets none, even if the patch put
        // bytes there.
        std::memset(sector + FORM2_EDC_AT, 0, EDC_BYTES);
        break;
    // Codes that were already wrong before the patch are not renewed; the patched bytes stay
    // exactly as they came.
    case CodesBefore::FAILED: return PatchedOutcome::LEFT;
    case CodesBefore::NO_DATA: return PatchedOutcome::AUDIO;
    }
    return std::memcmp(patched, sector, CD_SECTOR_SIZE) == 0 ? PatchedOutcome::MATCHING : PatchedOutcome::REGENERATED;
}

// The sectors the patch changes, each read, patched and given its codes.
class Planner {
public:
    // Reads the disc's file map once, so that each sector can be traced to the file it belongs to.
    // runs and result are only referenced and must outlive the planner.
    Planner(const Disc &disc, size_t file, const std::vector<PatchRun> &runs, PatchResult &result)
        : disc_(disc), file_(file), runs_(runs), result_(result), map_(ReadDiscFiles(disc)),
          expected_(ExpectedRunsOf(map_))
    {
    }

    // Each run laid over the sectors it reaches, in the patch's order (a
    // later run wins), then each of those sectors planned in file order.
    bool Plan(std::vector<PlannedSector> &plan)
    {
        // Keyed by sector index, so the plan comes out in increasing order; CopyPatched depends on
        // that for its single pass.
        std::map<uint64_t, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> sectors;  // original, patched
        // A run of 10 bytes at 4700 reaches sectors 4700 / 2352 = 1 to 4709 / 2352 = 2. The test
        // for an empty run keeps size - 1 from wrapping round to a huge last index.
        for (const PatchRun &run : runs_)
            for (uint64_t i = run.offset / CD_SECTOR_SIZE;
                 !run.bytes.empty() && i <= (run.offset + run.bytes.size() - 1) / CD_SECTOR_SIZE; ++i) {
                auto [at, added] = sectors.try_emplace(i);
                // Read only when a sector is first met. Reading it again for a second run would
                // lose what the first one laid over it.
                if (added && !ReadOriginal(i, at->second.first))
                    return Refuse(result_, PatchRefusal::IMAGE_READ);
                if (added)
                    at->second.second = at->second.first;
                OverlayRun(run, i * CD_SECTOR_SIZE, at->second.second.data(), CD_SECTOR_SIZE);
            }
        for (auto &[index, bytes] : sectors)
            PlanSector(index, bytes.first, bytes.second, plan);
        return true;
    }

private:
    // The sector of index as the image holds it, zeros past its end.
    bool ReadOriginal(uint64_t index, std::vector<uint8_t> &original) const
    {
        const uint64_t offset = index * CD_SECTOR_SIZE;
        original.assign(CD_SECTOR_SIZE, 0);
        const uint64_t held = result_.imageSize > offset ? std::min<uint64_t>(CD_SECTOR_SIZE, result_.imageSize - offset) : 0;
        // With nothing held no read is made, and the sector stays all zeros.
        return held == 0 || ReaderOf(disc_.files[file_]->Handle())(offset, original.data(), static_cast<size_t>(held));
    }

    void PlanSector(uint64_t index, const std::vector<uint8_t> &original, std::vector<uint8_t> &patched,
                    std::vector<PlannedSector> &plan)
    {
        // held is how much of the sector the image has, kept how much the new file will have. For
        // an image of 3000 bytes growing to 3500, sector 1 starts at 2352, with 648 held and 1148
        // kept; the 500 bytes between count as changed even where they are zero.
        const uint64_t offset = index * CD_SECTOR_SIZE;
        const uint64_t held = result_.imageSize > offset ? std::min<uint64_t>(CD_SECTOR_SIZE, result_.imageSize - offset) : 0;
        const uint64_t kept = std::min<uint64_t>(CD_SECTOR_SIZE, result_.newSize > offset ? result_.newSize - offset : 0);
        // Counted before Shown settles the codes, so the total covers the patch's own changes and
        // not regenerated codes.
        for (uint64_t i = 0; i < kept; ++i)
            result_.bytesChanged += i >= held || patched[i] != original[i];
        // Nothing to write: the sector is cut off whole, or its kept bytes all lie in the image
        // and are the same there.
        if (kept == 0 || (kept <= held && std::equal(patched.begin(), patched.begin() + static_cast<ptrdiff_t>(kept), original.begin())))
            return;
        // The order inside the braces matters. Initializers run from left to right, so Shown has
        // already put the codes into patched when it is copied into final.
        PlannedSector sector{index, Shown(index, held == CD_SECTOR_SIZE, original.data(), patched.data()), original, patched};
        Count(sector.shown);
        plan.push_back(std::move(sector));
    }

    // Finds the sector's disc address and track, then gives it codes where it can. patched is
    // changed in place, while original is only used to classify.
    PatchedSector Shown(uint64_t index, bool whole, const uint8_t *original, uint8_t *patched) const
    {
        const DiscTrack *track = TrackOfFileSector(disc_, file_, index);
        const uint32_t base = track ? track->layout.fileFirstAddress : FileBase();
        PatchedSector shown{static_cast<uint32_t>(base + index), PatchedOutcome::ADDED, map_.Locate(static_cast<uint32_t>(base + index))};
        // A sector the image doesn't hold in full had no codes to go by, so it stays ADDED with
        // the patch's bytes untouched.
        if (!whole)
            return shown;
        // Outside every track there is no layout to check against, so the sector is counted with
        // the audio and gets no codes.
        if (!track) {
            shown.outcome = PatchedOutcome::AUDIO;
            return shown;
        }
        ImageLayout layout = track->layout;
        // Set on a local copy of the layout, which points into expected_; the disc's own track is
        // not altered.
        layout.expected = ExpectedSectors{expected_.data(), expected_.size()};
        const SectorExpectation expect = layout.expected.At(shown.address);
        shown.outcome = GiveCodes(ClassifyBefore(original, shown.address, layout), patched, shown.address, layout, expect);
        return shown;
    }

    // For a sector outside every track, the address is counted from the first track stored in the
    // same file; 150 is used only when no track is.
    uint32_t FileBase() const
    {
        for (const DiscTrack &track : disc_.tracks)
            if (track.file == file_)
                return track.layout.fileFirstAddress;
        return 150;
    }

    void Count(const PatchedSector &shown)
    {
        result_.sectors.push_back(shown);
        // The conditional picks one of the counters itself, not its value, so the increment
        // reaches result_. Each planned sector is counted in exactly one.
        ++(shown.outcome == PatchedOutcome::REGENERATED ? result_.regenerated
           : shown.outcome == PatchedOutcome::MATCHING  ? result_.matching
           : shown.outcome == PatchedOutcome::LEFT      ? result_.left
           : shown.outcome == PatchedOutcome::AUDIO     ? result_.audio
                                                        : result_.added);
        if (IsoAreaHasPath(shown.where.area) && shown.where.area == IsoArea::FILE)
            result_.files.insert(shown.where.path);
    }

    const Disc &disc_;
    const size_t file_;
    const std::vector<PatchRun> &runs_;
    PatchResult &result_;
    // Must stay declared before expected_: members are initialized in this order, and expected_ is
    // worked out from map_.
    const IsoMap map_;
    const std::vector<ExpectedRun> expected_;
};

} // namespace

const DiscTrack *TrackOfFileSector(const Disc &disc, size_t file, uint64_t index)
{
    for (const DiscTrack &track : disc.tracks) {
        // fileFirstAddress is the disc address of the file's first sector, so adding the index
        // gives this sector's. Several tracks can share a file, hence the test of both file and
        // range. Null means that no track covers the sector.
        const uint64_t address = track.layout.fileFirstAddress + index;
        if (track.file == file && address >= std::max<uint64_t>(track.firstAddress, track.layout.fileFirstAddress) &&
            address < track.layout.endAddress)
            return &track;
    }
    return nullptr;
}

namespace {

// The backup of every planned sector, which restore puts back: each must
// lie in an examined track of the image.
bool BackUp(const Disc &disc, size_t file, const std::vector<PlannedSector> &plan, const std::string &path,
            PatchObserver &observer, PatchResult &result)
{
    std::vector<PlannedWrite> writes;
    for (const PlannedSector &sector : plan) {
        const DiscTrack *track = TrackOfFileSector(disc, file, sector.index);
        // The address must lead back to the very byte offset that will be written; otherwise a
        // restore by address would put the sector somewhere else. The first planned sector that
        // fails this refuses the whole backup.
        if (!track || OffsetOnDisc(disc, sector.shown.address) != static_cast<int64_t>(sector.index * CD_SECTOR_SIZE)) {
            result.address = sector.shown.address;
            return Refuse(result, PatchRefusal::BACKUP_OUTSIDE);
        }
        // The CRC is that of the final bytes, codes included, so the backup records what the
        // sector will hold after the patch.
        writes.push_back({sector.shown.address, track->layout.sectorKind, REWRITE_REGENERATE, true,
                          Crc32(sector.final.data(), CD_SECTOR_SIZE)});
    }
    // The address of the file's first sector, from any planned one: address 166 at index 16 gives
    // 150.
    const uint32_t base = plan.empty() ? 0 : plan.front().shown.address - static_cast<uint32_t>(plan.front().index);
    if (WriteBackup(disc.files[file]->Handle(), base, writes, path, [&] { return observer.StopRequested(); },
                    result.backup))
        return true;
    return Refuse(result, result.backup.problem == BackupProblem::STOPPED ? PatchRefusal::STOPPED : PatchRefusal::BACKUP);
}

// Each planned sector written in place, checked to hold what was planned over.
void WriteInPlace(Disc &disc, size_t file, const std::vector<PlannedSector> &plan, PatchObserver &observer,
                  PatchResult &result)
{
    const ImageHandle image = disc.files[file]->Handle();
    for (const PlannedSector &sector : plan) {
        // Set before each step, so an early return leaves the address of the sector where the work
        // halted. Only a complete pass clears it, at the end.
        result.address = sector.shown.address;
        if (observer.StopRequested()) {
            result.end = PatchEnd::STOPPED;
            return;
        }
        // Read again because time has passed since planning, in which the backup may have been
        // made. If the bytes are no longer those planned over, writing stops before this sector;
        // earlier ones stay written.
        std::vector<uint8_t> now(CD_SECTOR_SIZE);
        if (!ReaderOf(image)(sector.index * CD_SECTOR_SIZE, now.data(), now.size())) {
            result.end = PatchEnd::READ_FAILED;
            return;
        }
        if (now != sector.original) {
            result.end = PatchEnd::CHANGED;
            return;
        }
        if (!WriteSectorInPlace(image, static_cast<int64_t>(sector.index * CD_SECTOR_SIZE), sector.final.data(),
                                now.data())) {
            result.end = PatchEnd::WRITE_FAILED;
            return;
        }
        // Counted before the observer is asked, so a sector already written is included even when
        // the answer is to stop.
        ++result.written;
        result.filesWritten[file] = true;
        if (!observer.OnPatched(sector.shown)) {
            result.end = PatchEnd::STOPPED;
            return;
        }
    }
    result.address = 0;
}

// The new file's bytes, block by block: the image's, the planned sectors
// over them.
bool CopyPatched(ImageHandle image, ImageHandle out, const std::vector<PlannedSector> &plan, PatchObserver &observer, PatchResult &result)
{
    std::vector<uint8_t> block(size_t{COPY_SECTORS} * CD_SECTOR_SIZE);
    // Never goes back: the plan is in increasing order and a block is a whole number of sectors,
    // so no planned sector straddles two blocks.
    size_t next = 0;
    for (uint64_t offset = 0; offset < result.newSize; offset += block.size()) {
        if (observer.StopRequested()) {
            result.end = PatchEnd::STOPPED;
            return false;
        }
        const size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), result.newSize - offset));
        const size_t held = static_cast<size_t>(result.imageSize > offset ? std::min<uint64_t>(count, result.imageSize - offset) : 0);
        // Past the image's end, bytes without a planned sector must be zeros and not left over
        // from the block before.
        std::fill(block.begin(), block.end(), 0);
        if (held > 0 && !ReaderOf(image)(offset, block.data(), held)) {
            result.end = PatchEnd::READ_FAILED;
            return false;
        }
        // Every sector the runs change is planned: its bytes are the plan's.
        for (; next < plan.size() && plan[next].index * CD_SECTOR_SIZE < offset + count; ++next) {
            // With blocks of 64 sectors, index 70 falls in the second one at (70 - 64) * 2352 =
            // 14112. The copy is cut at count for a last sector that the new size ends inside: a
            // size of 5000 takes only 296 bytes of sector 2.
            const uint64_t at = plan[next].index * CD_SECTOR_SIZE - offset;
            std::memcpy(block.data() + at, plan[next].final.data(), static_cast<size_t>(std::min<uint64_t>(CD_SECTOR_SIZE, count - at)));
        }
        if (WriteImageFile(out, block.data(), static_cast<int>(count)) != static_cast<int>(count)) {
            result.end = PatchEnd::WRITE_FAILED;
            return false;
        }
    }
    return true;
}

// The new file, checked, written under a temporary name and placed.
bool WriteNewFile(const Disc &disc, size_t file, const std::string &out, const std::vector<PlannedSector> &plan, PatchObserver &observer, PatchResult &result)
{
    std::string folder, name;
    if (!SplitFilePath(out, folder, name))
        return Refuse(result, PatchRefusal::OUT_NAMES_FOLDER);
    // The target is checked before anything is created, with the disc's file identities passed
    // along, so a refusal here leaves no new file behind.
    if (!CheckTarget(folder, {name}, false, false, disc.identities, result.conflict))
        return Refuse(result, PatchRefusal::TARGET);
    const ImageHandle image = disc.files[file]->Handle();
    NewFile written;
    result.open = CreateNewFileFor(out, image, written);
    if (result.open != OPEN_OK)
        return Refuse(result, PatchRefusal::OUT_CREATE);
    // CopyPatched has already set why it ended; what is left to do is to drop the partial file.
    if (!CopyPatched(image, written.handle, plan, observer, result)) {
        DiscardNewFileFor(written);
        return false;
    }
    result.placed = PlaceNewFile(written);
    // Both of these results mean that the file is in place; any other ends as NOT_PLACED, with
    // nothing counted as written.
    if (result.placed != PlaceResult::PLACED && result.placed != PlaceResult::PLACED_TWICE) {
        result.end = PatchEnd::NOT_PLACED;
        return false;
    }
    result.written = plan.size();
    // Reported only once the file is placed. The answers are ignored, as there is nothing left to
    // stop. filesWritten stays false, since the disc's own files weren't touched.
    for (const PlannedSector &sector : plan)
        observer.OnPatched(sector.shown);
    return true;
}

// The index of the image's file among the disc's, or none.
bool ImageFile(const Disc &disc, const std::string &image, size_t &file)
{
    // The file of the first track is the default when no image is named, so the disc must have at
    // least one track.
    file = disc.tracks.front().file;
    if (image.empty())
        return true;
    for (size_t i = 0; i < disc.files.size(); ++i)
        if (disc.files[i]->IsFileAt(image)) {
            file = i;
            return true;
        }
    return false;
}

} // namespace

// Everything is read, checked and planned before the first write, so a refusal leaves the image as
// it was. A refusal means that the work never began; end tells how far a begun one got.
PatchResult PatchDisc(Disc &disc, const PatchRequest &request, PatchObserver &observer)
{
    PatchResult result;
    result.filesWritten.assign(disc.files.size(), false);
    size_t file = 0;
    if (!ImageFile(disc, request.image, file)) {
        result.refusal = PatchRefusal::NOT_DISC_FILE;
        return result;
    }
    const ImageHandle image = disc.files[file]->Handle();
    const int64_t size = ImageFileSize(image);
    std::vector<uint8_t> bytes;
    std::vector<PatchRun> runs;
    if (size < 0) {
        result.refusal = PatchRefusal::IMAGE_READ;
        return result;
    }
    result.imageSize = static_cast<uint64_t>(size);
    std::vector<PlannedSector> plan;
    // Each step needs what the one before filled in and runs only if that succeeded. The planner,
    // which reads the disc's files when constructed, is therefore made only for a patch that fits.
    if (!ReadPatch(disc, request.patch, bytes, result) || !PatchRuns(bytes, image, result, runs) ||
        !Planner(disc, file, runs, result).Plan(plan))
        return result;
    // In-place writing handles whole sectors and must not change the file's length. The test of
    // added is needed besides the sizes: a change inside a partial last sector keeps the size the
    // same, yet writing that sector whole would lengthen the file.
    if (!request.out && (result.newSize != result.imageSize || result.added > 0)) {
        result.refusal = PatchRefusal::PAST_END;
        return result;
    }
    // The image is only read on this path, so a backup path given along with it is not used.
    if (request.out) {
        WriteNewFile(disc, file, *request.out, plan, observer, result);
        return result;
    }
    // The backup has to be complete before the first sector is overwritten; if it fails or is
    // stopped, nothing is written.
    if (request.backupPath && !BackUp(disc, file, plan, *request.backupPath, observer, result))
        return result;
    WriteInPlace(disc, file, plan, observer, result);
    return result;
}
