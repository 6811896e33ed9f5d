// The scan's walk: an image read in blocks of sectors, each checked by
// CheckSectorBlock (sector_check.cpp), the rows handed on in address order.
// The disc library's scan and the dialog's Scan both walk with it.
#include <dravonis/codec.h>
#include "engine/scan_walk.h"

#include <vector>

namespace {

enum { PROGRESS_INTERVAL = 4096 };

// Whole sectors from the layout's first address up to the end of the file
// or the layout's end, whichever comes first; 0 when the size is unknown.
uint64_t SectorsToExamine(ImageHandle file, const ImageLayout &layout)
{
    const int64_t size = ImageFileSize(file);
    if (size < 0)
        return 0;
    const uint64_t end = ExaminedEnd(layout, size);
    return end > layout.examineFrom ? end - layout.examineFrom : 0;
}

// The sectors the walk never looks at: those of the file before the
// layout's first address (150..171 of the default layout), and a partial
// sector where the examined range ends with the file.
void CountUnexamined(ImageHandle file, const ImageLayout &layout, ScanResult &result)
{
    const int64_t size = ImageFileSize(file);
    if (size < 0)
        return;
    const uint64_t fileEnd = layout.fileFirstAddress + static_cast<uint64_t>(size) / CD_SECTOR_SIZE;
    const uint64_t end = ExaminedEnd(layout, size);
    const uint64_t inFile = end > layout.fileFirstAddress ? end - layout.fileFirstAddress : 0;
    const uint64_t before = layout.examineFrom > layout.fileFirstAddress ? layout.examineFrom - layout.fileFirstAddress : 0;
    result.skipped = before < inFile ? before : inFile;
    if (layout.endAddress >= fileEnd)
        result.tailBytes = static_cast<uint32_t>(static_cast<uint64_t>(size) % CD_SECTOR_SIZE);
}

int ReadSectors(ImageHandle file, const ImageLayout &layout, uint64_t address, uint8_t *buffer, int count,
                BlockReads how);

// The sectors from layout.countedFrom up to its first examined address that
// a scan of them would list. A sector that cannot be read is not counted:
// the walk's own reads report read errors where they happen.
void CountSkippedDamage(ImageHandle file, const ImageLayout &layout, ScanResult &result)
{
    if (layout.countedFrom >= layout.examineFrom || layout.countedFrom < layout.fileFirstAddress)
        return;
    const uint64_t wanted = layout.examineFrom - layout.countedFrom;
    const int count = static_cast<int>(wanted < SCAN_BLOCK_SECTORS ? wanted : SCAN_BLOCK_SECTORS);
    std::vector<uint8_t> sectors(static_cast<size_t>(count) * CD_SECTOR_SIZE);
    const int whole = ReadSectors(file, layout, layout.countedFrom, sectors.data(), count, BlockReads::POSITIONED);
    if (whole <= 0)
        return;
    ImageLayout counted = layout;
    counted.examineFrom = layout.countedFrom;
    SectorRow rows[SCAN_BLOCK_SECTORS];
    result.skippedDamaged = static_cast<uint64_t>(
        CheckSectorBlock(sectors.data(), whole, static_cast<uint32_t>(layout.countedFrom), counted, rows));
}

// Reads up to count sectors from address on into buffer. Returns the whole
// sectors read (fewer than count only at the end of the file; a trailing
// partial sector is not counted), or -1 when the seek or the read failed.
int ReadSectors(ImageHandle file, const ImageLayout &layout, uint64_t address, uint8_t *buffer, int count,
                BlockReads how)
{
    const int64_t offset = SectorOffsetIn(layout.fileFirstAddress, address);
    if (how == BlockReads::POSITIONED) {
        const int bytes = ReadImageFileAt(file, offset, buffer, count * CD_SECTOR_SIZE);
        return bytes < 0 ? -1 : bytes / CD_SECTOR_SIZE;
    }
    if (SeekImageFile(file, offset) != 0)
        return -1;
    const int bytes = ReadImageFile(file, buffer, count * CD_SECTOR_SIZE);
    return bytes < 0 ? -1 : bytes / CD_SECTOR_SIZE;
}

} // namespace

uint64_t ExaminedEnd(const ImageLayout &layout, int64_t fileSize)
{
    const uint64_t fileEnd = layout.fileFirstAddress + static_cast<uint64_t>(fileSize < 0 ? 0 : fileSize) / CD_SECTOR_SIZE;
    return layout.endAddress < fileEnd ? layout.endAddress : fileEnd;
}

ImageLayout DefaultImageLayout()
{
    return ImageLayout{150, SCAN_FIRST_ADDRESS, UINT64_MAX, SECTOR_MODE2_FORM1};
}

void ReadBlock(ImageHandle file, const ImageLayout &layout, uint8_t *buffer, CheckedBlock &block, BlockReads how)
{
    const int count = block.count;
    const int read = ReadSectors(file, layout, block.address, buffer, count, how);
    block.failed = read < 0;
    block.whole = read;
    if (!block.failed)
        return;
    int whole = 0;
    while (whole < count) {
        const int one = ReadSectors(file, layout, block.address + whole, buffer + whole * CD_SECTOR_SIZE, 1, how);
        if (one != 1) {
            block.failed = one < 0;
            break;
        }
        ++whole;
    }
    if (whole == count)
        block.failed = false;
    block.whole = whole;
}

void CheckBlock(const uint8_t *buffer, const ImageLayout &layout, CheckedBlock &block)
{
    block.counts = SectorCounts{};
    block.listed =
        CheckSectorBlock(buffer, block.whole, static_cast<uint32_t>(block.address), layout, block.rows, &block.counts);
}

ScanWalk::ScanWalk(ImageHandle file, const ImageLayout &layout, ScanObserver &observer)
    : observer_(observer),
      first_(layout.examineFrom),
      // Sector addresses are 32-bit: the walk goes no further.
      limit_(layout.endAddress < uint64_t{UINT32_MAX} + 1 ? layout.endAddress : uint64_t{UINT32_MAX} + 1),
      nextProgress_(PROGRESS_INTERVAL)
{
    result_.total = SectorsToExamine(file, layout);
    CountUnexamined(file, layout, result_);
    CountSkippedDamage(file, layout, result_);
    observer_.OnProgress(0, result_.total);
}

int ScanWalk::BlockCount(uint64_t address) const
{
    if (address >= limit_)
        return 0;
    return limit_ - address < SCAN_BLOCK_SECTORS ? static_cast<int>(limit_ - address) : SCAN_BLOCK_SECTORS;
}

bool ScanWalk::StopRequested()
{
    if (!observer_.StopRequested())
        return false;
    result_.status = PASS_STOPPED;
    return true;
}

bool ScanWalk::Merge(const CheckedBlock &block)
{
    for (int i = 0; i < block.listed; ++i)
        observer_.OnRow(block.rows[i]);
    result_.examined += static_cast<uint64_t>(block.whole);
    result_.counts.Add(block.counts);
    if (result_.examined >= nextProgress_) {
        observer_.OnProgress(result_.examined, result_.total);
        nextProgress_ = (result_.examined / PROGRESS_INTERVAL + 1) * PROGRESS_INTERVAL;
    }
    if (block.failed) {
        result_.status = PASS_READ_ERROR;
        result_.errorAddress = block.address + static_cast<uint64_t>(block.whole);
    }
    return block.whole == block.count;
}

ScanResult ScanWalk::Finish()
{
    observer_.OnProgress(result_.examined, result_.total);
    // The file's size promised more whole sectors than the reads gave: a
    // read came back short in the middle (a failing medium, or the file cut
    // short under the walk), which must not pass for the end of the image.
    if (result_.status == PASS_COMPLETED && result_.examined < result_.total) {
        result_.status = PASS_READ_ERROR;
        result_.errorAddress = first_ + result_.examined;
    }
    return result_;
}

// The walk ends at the first read that does not return a whole sector: the
// end of the file, a trailing partial sector (never examined), or an error.
ScanResult ScanImageFile(ImageHandle file, const ImageLayout &layout, ScanObserver &observer)
{
    ScanWalk walk(file, layout, observer);
    return WalkOnThisThread(file, layout, walk);
}

ScanResult WalkOnThisThread(ImageHandle file, const ImageLayout &layout, ScanWalk &walk)
{
    uint8_t buffer[SCAN_BLOCK_SECTORS * CD_SECTOR_SIZE];
    CheckedBlock block;
    for (uint64_t address = walk.FirstAddress(); (block.count = walk.BlockCount(address)) > 0;
         address += static_cast<uint64_t>(block.count)) {
        if (walk.StopRequested())
            break;
        block.address = address;
        ReadBlock(file, layout, buffer, block, BlockReads::SEEK_AND_READ);
        CheckBlock(buffer, layout, block);
        if (!walk.Merge(block))
            break;
    }
    return walk.Finish();
}
