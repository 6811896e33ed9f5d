// Where a sector lies in the image file, and the check that the file is a
// raw Mode 2 image at all.
#include "codec.h"
#include "engine.h"

#include <string.h>

int64_t SectorFileOffset(int64_t address)
{
    if (address < 150)
        return 0;
    return (address - 150) * CD_SECTOR_SIZE;
}

int IsRawMode2Image(ImageHandle file)
{
    // Only the first sector's sync pattern and mode byte are looked at; its
    // address, subheader and the file's length are not.
    uint8_t head[16];
    int result = 0;
    if (ReadImageFile(file, head, 12) == 12 && memcmp(head, SyncPattern, sizeof SyncPattern) == 0 &&
        ReadImageFile(file, head + 12, 4) == 4)
        result = head[15] == 2;
    SeekImageFile(file, 0);
    return result;
}
