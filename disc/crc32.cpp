// The CRC-32 of backup.h, in a file of its own: the patch readers check
// their patches with it without the backup's file layer.
#include "disc/backup.h"

namespace {

struct CrcTable {
    uint32_t entries[256];
    CrcTable()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

} // namespace

uint32_t Crc32(const uint8_t *bytes, size_t count, uint32_t previous)
{
    static const CrcTable table;
    uint32_t crc = previous ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

