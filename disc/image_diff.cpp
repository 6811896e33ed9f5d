// Two images compared block by block, each differing sector classified by
// the bytes that differ.
#include "disc/image_diff.h"
#include "disc/patch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Byte 18 is the submode, the third byte of the Mode 2 subheader; its bit 0x20 marks Form 2.
enum { BLOCK_SECTORS = 64, SUBMODE_AT = 18, SUBMODE_FORM2 = 0x20 };

// Where a sector's data lies: [first, end) of its bytes.
void DataRange(const uint8_t *sector, bool dataTrack, size_t &first, size_t &end)
{
    // The whole sector is the default, kept for audio, a missing sync and modes other than 1 and
    // 2, so a difference there is never put down to codes.
    first = 0;
    end = CD_SECTOR_SIZE;
    if (!dataTrack || std::memcmp(sector, SyncPattern, sizeof SyncPattern) != 0)
        return;
    if (sector[CD_MODE_OFFSET] == 1) {
        first = CD_MODE1_DATA_OFFSET;
        end = CD_MODE1_EDC_OFFSET;
    } else if (sector[CD_MODE_OFFSET] == 2) {
        // The range starts at the subheader, so a changed submode counts as data, not as codes.
        first = CD_SUBHEADER_OFFSET;
        end = sector[SUBMODE_AT] & SUBMODE_FORM2 ? CD_FORM2_EDC_OFFSET : CD_FORM1_EDC_OFFSET;
    }
}

// Each differing sector of a block read from both images at offset.
void TellBlock(const Disc &disc, const IsoMap &map, uint64_t offset, const uint8_t *a, const uint8_t *b, size_t count,
               const std::function<bool(const DifferingSector &)> &onSector, ImageDiff &diff)
{
    const size_t file = disc.tracks.front().file;
    for (size_t at = 0; at < count && !diff.stopped; at += CD_SECTOR_SIZE) {
        // The image's last piece can be shorter than a sector, so the comparison stops at the
        // bytes that were read.
        if (std::memcmp(a + at, b + at, std::min<size_t>(CD_SECTOR_SIZE, count - at)) == 0)
            continue;
        const uint64_t index = (offset + at) / CD_SECTOR_SIZE;
        const DiscTrack *track = TrackOfFileSector(disc, file, index);
        // A sector that belongs to no track borrows the first track's base and is classified as a
        // non-data sector. With base 150, index 10 becomes address 160.
        const uint32_t base = (track ? *track : disc.tracks.front()).layout.fileFirstAddress;
        const uint32_t address = static_cast<uint32_t>(base + index);
        const SectorDifference kind = DifferenceOf(a + at, b + at, track != nullptr);
        ++(kind == SectorDifference::CODES ? diff.codes : kind == SectorDifference::DATA ? diff.data : diff.both);
        // The sector is counted before onSector is asked, so the one that stops the run is still
        // in the totals.
        diff.stopped = !onSector({address, kind, map.Locate(address)});
    }
}

} // namespace

SectorDifference DifferenceOf(const uint8_t *a, const uint8_t *b, bool dataTrack)
{
    size_t first = 0, end = 0;
    // Only a's header sets the range, so swapping the images can change the answer when their
    // modes or forms differ.
    DataRange(a, dataTrack, first, end);
    bool data = false, codes = false;
    for (size_t i = 0; i < CD_SECTOR_SIZE; ++i)
        if (a[i] != b[i])
            (i >= first && i < end ? data : codes) = true;
    // Expects at least one differing byte: equal sectors would come out as CODES, which is why
    // TellBlock skips them first.
    return data && codes ? SectorDifference::BOTH : data ? SectorDifference::DATA : SectorDifference::CODES;
}

ImageDiff DiffImages(const Disc &disc, const std::string &other,
                     const std::function<bool(const DifferingSector &)> &onSector, const std::function<bool()> &stop)
{
    ImageDiff diff;
    const size_t file = disc.tracks.front().file;
    const ImageHandle a = disc.files[file]->Handle();
    const ImageHandle b = OpenExistingFile(other.c_str(), FILE_READ_SHARED, &diff.open);
    if (b == INVALID_IMAGE_HANDLE) {
        diff.refusal = DiffRefusal::OTHER_OPEN;
        return diff;
    }
    const int64_t sizeA = ImageFileSize(a), sizeB = ImageFileSize(b);
    diff.sizeA = sizeA < 0 ? 0 : uint64_t(sizeA);
    diff.sizeB = sizeB < 0 ? 0 : uint64_t(sizeB);
    const IsoMap map = ReadDiscFiles(disc);
    // Bytes past the shorter image are not compared; sizeA and sizeB let the caller see that the
    // lengths differ.
    const uint64_t common = std::min(diff.sizeA, diff.sizeB);
    // A block is 64 * 2352 = 150528 bytes, a whole number of sectors, so each offset falls on a
    // sector boundary.
    std::vector<uint8_t> blockA(size_t{BLOCK_SECTORS} * CD_SECTOR_SIZE), blockB(blockA.size());
    for (uint64_t offset = 0; offset < common && !diff.stopped; offset += blockA.size()) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(blockA.size(), common - offset));
        // DifferenceOf looks at 2352 bytes even when the last read ends inside a sector; zeros in
        // both blocks make the remainder equal instead of leaving the previous block's bytes
        // there.
        std::fill(blockA.begin(), blockA.end(), 0);
        std::fill(blockB.begin(), blockB.end(), 0);
        if (sizeA < 0 || sizeB < 0 || ReadImageFileAt(a, int64_t(offset), blockA.data(), int(count)) != int(count) ||
            ReadImageFileAt(b, int64_t(offset), blockB.data(), int(count)) != int(count)) {
            diff.refusal = DiffRefusal::READ;
            diff.address = offset / CD_SECTOR_SIZE;
            break;
        }
        TellBlock(disc, map, offset, blockA.data(), blockB.data(), count, onSector, diff);
        diff.stopped = diff.stopped || stop();
    }
    // Only b was opened here; a is the disc's own handle and stays open.
    CloseImageFile(b);
    return diff;
}
