// The Scan command: walks the image from address 172 and lists every Form 1
// sector whose sync, header address, EDC or ECC differ from a rebuilt copy.
#include "codec.h"
#include "engine.h"
#include "pass_support.h"

#include <string.h>

namespace {

enum { PROGRESS_INTERVAL = 4096 };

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

// The walk ends at the first read that does not return a whole sector: the
// end of the file, a trailing partial sector (never examined), or an error.
WalkEnd WalkImage(EngineHost &host, ImageHandle file)
{
    const uint64_t endAddress = host.ScanEndAddress();
    const uint64_t total = SectorsToExamine(file, endAddress);
    uint8_t stored[CD_SECTOR_SIZE];
    uint8_t rebuilt[CD_SECTOR_SIZE];
    uint64_t examined = 0;
    WalkEnd end = WALK_END_OF_IMAGE;

    host.OnScanProgress(0, total);
    // Sector addresses are 32-bit: the walk goes no further.
    for (uint64_t address = SCAN_FIRST_ADDRESS; address < endAddress && address <= UINT32_MAX; ++address) {
        if (SeekImageFile(file, SectorFileOffset(static_cast<int64_t>(address))) != 0) {
            end = WALK_READ_ERROR;
            break;
        }
        const int count = ReadImageFile(file, stored, CD_SECTOR_SIZE);
        if (count != CD_SECTOR_SIZE) {
            if (count < 0)
                end = WALK_READ_ERROR;
            break;
        }
        // Only Form 1 sectors are ever listed, so only they are rebuilt:
        // audio, Form 2 and empty sectors cost no parity computation.
        if (IsForm1Sector(stored)) {
            memcpy(rebuilt, stored, CD_SECTOR_SIZE);
            RebuildForm1Sector(rebuilt, static_cast<int>(address));
            const unsigned damage = CompareRebuiltSector(stored, rebuilt);
            if (damage != 0) {
                host.OnSectorListed(static_cast<uint32_t>(address), damage);
                host.AddSectorListItem(static_cast<uint32_t>(address), TEXT_NEEDS_REGENERATION);
                host.RefreshSectorList();
            }
        }
        if (++examined % PROGRESS_INTERVAL == 0)
            host.OnScanProgress(examined, total);
    }
    host.OnScanProgress(examined, total);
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
