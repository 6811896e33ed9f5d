// The Regenerate command: rewrites each ticked row's sector in place with a
// correct sync, header, EDC and ECC.
#include "codec.h"
#include "engine.h"
#include "pass_support.h"

#include <string.h>

namespace {

// Rebuilds the sector of address in place. Nothing is written unless the
// whole sector was read from that place and is still a Form 1 sector: the
// rows carry no file name, so the file may have changed or be another one,
// and Form 1 parity over a Form 2 or Mode 1 sector would destroy it. A
// sector read whole lies wholly inside the file, so the write never extends
// it. Returns 1 when the whole sector was written back.
int RegenerateSector(ImageHandle file, uint32_t address)
{
    // Below 150 there is no sector: offset 0 belongs to address 150.
    if (address < 150)
        return 0;
    const int64_t offset = SectorFileOffset(address);
    uint8_t original[CD_SECTOR_SIZE];
    if (SeekImageFile(file, offset) != 0 || ReadImageFile(file, original, CD_SECTOR_SIZE) != CD_SECTOR_SIZE)
        return 0;
    if (!IsForm1Sector(original))
        return 0;
    uint8_t sector[CD_SECTOR_SIZE];
    memcpy(sector, original, CD_SECTOR_SIZE);
    RebuildForm1Sector(sector, static_cast<int>(address));
    if (SeekImageFile(file, offset) != 0)
        return 0;
    if (WriteImageFile(file, sector, CD_SECTOR_SIZE) == CD_SECTOR_SIZE)
        return 1;
    // A write that stopped part-way (disk full, a failing medium) leaves a
    // sector half old, half new, which is worse than either: put back the
    // bytes that were read. Where even that fails, nothing more can be done.
    if (SeekImageFile(file, offset) == 0)
        WriteImageFile(file, original, CD_SECTOR_SIZE);
    return 0;
}

} // namespace

void RegenerateSectors(EngineHost &host)
{
    if (host.GetSectorListCount() == 0)
        return;
    const ImageHandle file = OpenImageOfHost(host);
    if (file == INVALID_IMAGE_HANDLE)
        return;

    host.BeginWaitCursor();
    int failures = 0;
    for (int row = 0; row < host.GetSectorListCount(); ++row) {
        if (!host.IsSectorListItemChecked(row))
            continue;
        if (RegenerateSector(file, host.GetSectorListItemAddress(row))) {
            host.SetSectorListItemInfo(row, TEXT_REGENERATED);
        } else {
            host.SetSectorListItemInfo(row, TEXT_REGENERATION_FAILED);
            ++failures;
        }
    }
    host.EndWaitCursor();

    // A successful pass ends silently; a failed row must not go unnoticed.
    if (failures > 0) {
        char text[64];
        FormatRegenerationFailures(text, sizeof text, failures);
        host.ShowMessage(text, CAPTION_ERROR, MESSAGE_STOP);
    }
    CloseImageFile(file);
}
