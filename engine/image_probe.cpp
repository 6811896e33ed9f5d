// Where a sector lies in the image file, and the check that the file is a
// raw Mode 2 image at all.
#include <dravonis/codec.h>
#include "engine/image_file.h"

#include <string.h>

#include <algorithm>

int64_t SectorFileOffset(int64_t address)
{
    if (address < 150)
        return 0;
    return (address - 150) * CD_SECTOR_SIZE;
}

namespace {

enum { SUBCHANNEL_SECTOR_SIZE = CD_SECTOR_SIZE + 96, SYNC_PLACES = 16, SYNC_MAJORITY = SYNC_PLACES / 2 };

bool SyncAt(ImageHandle file, int64_t offset, int64_t size)
{
    uint8_t head[sizeof SyncPattern];
    return offset + CD_SECTOR_SIZE <= size && ReadImageFileAt(file, offset, head, sizeof head) == sizeof head &&
           memcmp(head, SyncPattern, sizeof SyncPattern) == 0;
}

} // namespace

int HasSubchannelSectors(ImageHandle file)
{
    const int64_t size = ImageFileSize(file);
    if (size < SUBCHANNEL_SECTOR_SIZE || !SyncAt(file, 0, size))
        return 0;
    int every2448 = 0, every2352 = 0;
    for (int64_t k = 1; k < SYNC_PLACES; ++k) {
        every2448 += SyncAt(file, k * SUBCHANNEL_SECTOR_SIZE, size);
        every2352 += SyncAt(file, k * CD_SECTOR_SIZE, size);
    }
    // Most of the places of one spacing: the sectors are that long. A few
    // patterns either way (data then audio, or audio bytes that happen to
    // look like sync) say nothing: the size decides.
    if (std::max(every2448, every2352) >= SYNC_MAJORITY)
        return every2448 > every2352;
    return size % SUBCHANNEL_SECTOR_SIZE == 0 && size % CD_SECTOR_SIZE != 0;
}

ProbeResult ProbeImageFile(ImageHandle file)
{
    // Only the first sector's sync pattern and mode byte are looked at (and
    // where the next sync patterns lie, so that 2448-byte sectors are not
    // taken for 2352); its address, subheader and the file's length are not. A file too short
    // for them is no raw Mode 2 image; a failed or short read of a longer
    // file says nothing about it.
    uint8_t head[CD_SUBHEADER_OFFSET];
    ProbeResult result = PROBE_NOT_RAW_MODE2;
    // From the start, whatever read came before: a read at an offset may
    // have moved the file position (an OVERLAPPED ReadFile does).
    const int n = SeekImageFile(file, 0) == 0 ? ReadImageFile(file, head, sizeof head) : -1;
    if (n < 0 || (n < static_cast<int>(sizeof head) && ImageFileSize(file) >= static_cast<int64_t>(sizeof head)))
        result = PROBE_READ_ERROR;
    else if (n == sizeof head && memcmp(head, SyncPattern, sizeof SyncPattern) == 0 && head[CD_MODE_OFFSET] == 2 &&
             !HasSubchannelSectors(file))
        result = PROBE_RAW_MODE2;
    SeekImageFile(file, 0);
    return result;
}

int IsRawMode2Image(ImageHandle file)
{
    return ProbeImageFile(file) == PROBE_RAW_MODE2;
}
