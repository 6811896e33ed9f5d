/*
 * Writes a sector's BCD address and mode byte, and recognises Form 1 from the mode and subheader;
 * address 0 becomes 00:00:00, no offset being added here.
 */
#include <dravonis/codec.h>

const uint8_t SyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

int ToBcd(uint32_t value)
{
    // 59 gives 5 * 16 + 9 = 0x59; 100 already leaves BCD, giving 0xA0.
    return static_cast<int>(((value / 10) * 16 + value % 10) & 0xFF);
}

int WriteSectorHeader(uint8_t *sector, int kind, uint32_t address)
{
    uint8_t *header = sector + CD_HEADER_OFFSET;
    header[0] = static_cast<uint8_t>(ToBcd(address / CD_SECTORS_PER_MINUTE));
    header[1] = static_cast<uint8_t>(ToBcd((address / CD_SECTORS_PER_SECOND) % 60));
    header[2] = static_cast<uint8_t>(ToBcd(address % CD_SECTORS_PER_SECOND));
    switch (kind) {
    case SECTOR_MODE0: sector[CD_MODE_OFFSET] = 0; return 0;
    case SECTOR_MODE1: sector[CD_MODE_OFFSET] = 1; return 0;
    case SECTOR_MODE2_FORMLESS:
    case SECTOR_MODE2_FORM1:
    case SECTOR_MODE2_FORM2: sector[CD_MODE_OFFSET] = 2; return 0;
    // An unknown kind fails with the three address bytes already overwritten.
    default: return -1;
    }
}

int IsForm1Sector(const uint8_t *sector)
{
    // Submode (the third subheader byte) bit 0x20: Form 2.
    const uint8_t *sub = sector + CD_SUBHEADER_OFFSET;
    // The subheader is stored twice; copies that differ give 0 whatever the Form 2 bit says.
    return sector[CD_MODE_OFFSET] == 2 && sub[0] == sub[4] && sub[1] == sub[5] && sub[2] == sub[6] &&
           sub[3] == sub[7] && (sub[2] & 0x20) == 0;
}
