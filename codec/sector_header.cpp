#include "codec.h"

const uint8_t SyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

int ToBcd(uint32_t value)
{
    return static_cast<int>(((value / 10) * 16 + value % 10) & 0xFF);
}

int WriteSectorHeader(uint8_t *sector, int kind, uint32_t address)
{
    sector[12] = static_cast<uint8_t>(ToBcd(address / CD_SECTORS_PER_MINUTE));
    sector[13] = static_cast<uint8_t>(ToBcd((address / CD_SECTORS_PER_SECOND) % 60));
    sector[14] = static_cast<uint8_t>(ToBcd(address % CD_SECTORS_PER_SECOND));
    switch (kind) {
    case SECTOR_MODE0: sector[15] = 0; return 0;
    case SECTOR_MODE1: sector[15] = 1; return 0;
    case SECTOR_MODE2_FORMLESS:
    case SECTOR_MODE2_FORM1:
    case SECTOR_MODE2_FORM2: sector[15] = 2; return 0;
    default: return -1;
    }
}

int IsForm1Sector(const uint8_t *sector)
{
    return sector[15] == 2 && sector[16] == sector[20] && sector[17] == sector[21] && sector[18] == sector[22] &&
           sector[19] == sector[23] && (sector[18] & 0x20) == 0;
}
