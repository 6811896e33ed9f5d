// Where a sector lies in the image file, and the check that the file is a
// raw Mode 2 image at all.
#include <dravonis/codec.h>
#include "image_file.h"

#include <string.h>

int64_t SectorFileOffset(int64_t address)
{
    if (address < 150)
        return 0;
    return (address - 150) * CD_SECTOR_SIZE;
}

ProbeResult ProbeImageFile(ImageHandle file)
{
    // Only the first sector's sync pattern and mode byte are looked at; its
    // address, subheader and the file's length are not. A file too short
    // for them is no raw Mode 2 image; a failed or short read of a longer
    // file says nothing about it.
    uint8_t head[CD_SUBHEADER_OFFSET];
    ProbeResult result = PROBE_NOT_RAW_MODE2;
    // The file is at its start: it was just opened, or is left so.
    const int n = ReadImageFile(file, head, sizeof head);
    if (n < 0 || (n < static_cast<int>(sizeof head) && ImageFileSize(file) >= static_cast<int64_t>(sizeof head)))
        result = PROBE_READ_ERROR;
    else if (n == sizeof head && memcmp(head, SyncPattern, sizeof SyncPattern) == 0 && head[CD_MODE_OFFSET] == 2)
        result = PROBE_RAW_MODE2;
    SeekImageFile(file, 0);
    return result;
}

int IsRawMode2Image(ImageHandle file)
{
    return ProbeImageFile(file) == PROBE_RAW_MODE2;
}
