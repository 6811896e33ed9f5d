// The Scan command: walks the image from address 172 and lists every Form 1
// sector whose sync, header address, EDC or ECC differ from a rebuilt copy.
#include "codec.h"
#include "engine.h"
#include "pass_support.h"

#include <string.h>

namespace {

enum { PROGRESS_INTERVAL = 4096 };

// Sectors read at once: 110 KiB, few enough calls to cost next to nothing,
// and small enough to stay in the CPU's cache while the sectors are checked
// (and on the stack of the dialog's thread).
constexpr int SCAN_BLOCK_SECTORS = 48;

enum WalkEnd { WALK_END_OF_IMAGE, WALK_READ_ERROR };

// Whole sectors from SCAN_FIRST_ADDRESS up to the end of the file or the
// host's end address, whichever comes first; 0 when the size is unknown.
uint64_t SectorsToExamine(ImageHandle file, uint64_t endAddress)
{
    const int64_t size = ImageFileSize(file);
    if (size < 0)
        return 0;
    const uint64_t lastEnd = 150 + static_cast<uint64_t>(size) / CD_SECTOR_SIZE;
    const uint64_t end = endAddress < lastEnd ? endAddress : lastEnd;
    return end > SCAN_FIRST_ADDRESS ? end - SCAN_FIRST_ADDRESS : 0;
}

// Reads up to count sectors from address on into buffer. Returns the whole
// sectors read (fewer than count only at the end of the file; a trailing
// partial sector is not counted), or -1 when the seek or the read failed.
int ReadSectors(ImageHandle file, uint64_t address, uint8_t *buffer, int count)
{
    if (SeekImageFile(file, SectorFileOffset(static_cast<int64_t>(address))) != 0)
        return -1;
    const int bytes = ReadImageFile(file, buffer, count * CD_SECTOR_SIZE);
    return bytes < 0 ? -1 : bytes / CD_SECTOR_SIZE;
}

// Reads a block; when that fails, reads it again one sector at a time up to
// the sector that fails, so that a read error ends the walk exactly where
// reading sector by sector would end it. Sets failed accordingly.
int ReadBlock(ImageHandle file, uint64_t address, uint8_t *buffer, int count, bool &failed)
{
    const int read = ReadSectors(file, address, buffer, count);
    failed = read < 0;
    if (!failed)
        return read;
    int whole = 0;
    while (whole < count) {
        const int one = ReadSectors(file, address + whole, buffer + whole * CD_SECTOR_SIZE, 1);
        if (one != 1) {
            failed = one < 0;
            break;
        }
        ++whole;
    }
    if (whole == count)
        failed = false;
    return whole;
}

// Lists the sector when it is a Form 1 sector that differs from its rebuilt
// copy. Only Form 1 sectors are ever listed, so only they are checked, and
// a sector that passes the check equals its rebuilt copy: only a failing one
// is rebuilt, to learn which fields differ.
void ExamineSector(EngineHost &host, const uint8_t *stored, uint32_t address)
{
    if (!IsForm1Sector(stored) || VerifyForm1Sector(stored, static_cast<int>(address)))
        return;
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, stored, CD_SECTOR_SIZE);
    RebuildForm1Sector(rebuilt, static_cast<int>(address));
    const unsigned damage = CompareRebuiltSector(stored, rebuilt);
    if (damage != 0) {
        host.OnSectorListed(address, damage);
        host.AddSectorListItem(address, TEXT_NEEDS_REGENERATION);
        host.RefreshSectorList();
    }
}

// The walk ends at the first read that does not return a whole sector: the
// end of the file, a trailing partial sector (never examined), or an error.
WalkEnd WalkImage(EngineHost &host, ImageHandle file)
{
    const uint64_t endAddress = host.ScanEndAddress();
    const uint64_t total = SectorsToExamine(file, endAddress);
    // Sector addresses are 32-bit: the walk goes no further.
    const uint64_t limit = endAddress < uint64_t{UINT32_MAX} + 1 ? endAddress : uint64_t{UINT32_MAX} + 1;
    uint8_t block[SCAN_BLOCK_SECTORS * CD_SECTOR_SIZE];
    uint64_t examined = 0;
    WalkEnd end = WALK_END_OF_IMAGE;

    host.OnScanProgress(0, total);
    for (uint64_t address = SCAN_FIRST_ADDRESS; address < limit;) {
        const int count = limit - address < SCAN_BLOCK_SECTORS ? static_cast<int>(limit - address) : SCAN_BLOCK_SECTORS;
        bool failed;
        const int whole = ReadBlock(file, address, block, count, failed);
        for (int i = 0; i < whole; ++i) {
            ExamineSector(host, block + i * CD_SECTOR_SIZE, static_cast<uint32_t>(address + i));
            if (++examined % PROGRESS_INTERVAL == 0)
                host.OnScanProgress(examined, total);
        }
        if (failed)
            end = WALK_READ_ERROR;
        if (whole < count)
            break;
        address += static_cast<uint64_t>(count);
    }
    host.OnScanProgress(examined, total);
    // The file's size promised more whole sectors than the reads gave: a
    // read came back short in the middle (a failing medium, or the file cut
    // short under the walk), which must not pass for the end of the image.
    if (end == WALK_END_OF_IMAGE && examined < total)
        end = WALK_READ_ERROR;
    return end;
}

} // namespace

void ScanImage(EngineHost &host)
{
    const ImageHandle file = OpenImageOfHost(host);
    if (file == INVALID_IMAGE_HANDLE)
        return;

    if (!IsRawMode2Image(file)) {
        // The list keeps the rows of the previous scan.
        host.ShowMessage(TEXT_NOT_RAW_MODE2, CAPTION_ERROR, MESSAGE_PLAIN);
        host.ShowMessage(TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO);
        CloseImageFile(file);
        return;
    }

    host.ClearSectorList();
    host.RefreshSectorList();
    host.BeginWaitCursor();
    const WalkEnd end = WalkImage(host, file);
    host.EndWaitCursor();

    // A failed read must not pass for the end of the image: the rows found
    // so far stay, but the user learns that the rest was not examined.
    if (end == WALK_READ_ERROR)
        host.ShowMessage(TEXT_ERROR_READING, CAPTION_ERROR, MESSAGE_STOP);
    host.ShowMessage(TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO);
    // Closed only now, so the file stays closed to others while the boxes show.
    CloseImageFile(file);
}
