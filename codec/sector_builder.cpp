#include <dravonis/codec.h>
#include "codec/codec_reference.h"

#include <string.h>

namespace {

void StoreEdc(uint8_t *at, uint32_t edc)
{
    at[0] = static_cast<uint8_t>(edc);
    at[1] = static_cast<uint8_t>(edc >> 8);
    at[2] = static_cast<uint8_t>(edc >> 16);
    at[3] = static_cast<uint8_t>(edc >> 24);
}

// The EDC and ECC routines a builder runs on; the fast and the reference
// builder share every other step.
struct CodeRoutines {
    uint32_t (*edc)(const uint8_t *, int, int);
    int (*eccP)(uint8_t *);
    int (*eccQ)(uint8_t *);
};

constexpr CodeRoutines kFast = {ComputeEdc, ComputeEccP, ComputeEccQ};
constexpr CodeRoutines kReference = {ComputeEdcReference, ComputeEccPReference, ComputeEccQReference};

inline int Build(const CodeRoutines &codes, uint8_t *sector, int kind, uint32_t address)
{
    memcpy(sector, SyncPattern, sizeof SyncPattern);
    switch (kind) {
    case SECTOR_MODE0:
        memset(sector + CD_HEADER_OFFSET, 0, static_cast<size_t>(CD_SECTOR_SIZE) - CD_HEADER_OFFSET);
        WriteSectorHeader(sector, SECTOR_MODE0, address);
        return 0;
    case SECTOR_MODE1:
        // EDC and ECC both cover the header, so it goes in first.
        WriteSectorHeader(sector, SECTOR_MODE1, address);
        StoreEdc(sector + CD_MODE1_EDC_OFFSET, codes.edc(sector, 0, CD_MODE1_EDC_OFFSET - 1));
        memset(sector + CD_MODE1_ZERO_OFFSET, 0, CD_MODE1_ZERO_SIZE);
        codes.eccP(sector + CD_HEADER_OFFSET);
        codes.eccQ(sector + CD_HEADER_OFFSET);
        return 0;
    case SECTOR_MODE2_FORMLESS:
        WriteSectorHeader(sector, SECTOR_MODE2_FORMLESS, address);
        return 0;
    case SECTOR_MODE2_FORM1:
        // CD-ROM XA computes Form 1 parity over a zero header; the address
        // goes in only afterwards, so the parity does not depend on it.
        StoreEdc(sector + CD_FORM1_EDC_OFFSET, codes.edc(sector, CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1));
        memset(sector + CD_HEADER_OFFSET, 0, CD_HEADER_SIZE);
        codes.eccP(sector + CD_HEADER_OFFSET);
        codes.eccQ(sector + CD_HEADER_OFFSET);
        WriteSectorHeader(sector, SECTOR_MODE2_FORM1, address);
        return 0;
    case SECTOR_MODE2_FORM2:
        WriteSectorHeader(sector, SECTOR_MODE2_FORM2, address);
        StoreEdc(sector + CD_FORM2_EDC_OFFSET, codes.edc(sector, CD_SUBHEADER_OFFSET, CD_FORM2_EDC_OFFSET - 1));
        return 0;
    default:
        return -1;
    }
}

} // namespace

int BuildSector(uint8_t *sector, int kind, uint32_t address)
{
    return Build(kFast, sector, kind, address);
}

int RebuildForm1Sector(uint8_t *sector, uint32_t address)
{
    return BuildSector(sector, SECTOR_MODE2_FORM1, address);
}

int BuildSectorReference(uint8_t *sector, int kind, uint32_t address)
{
    return Build(kReference, sector, kind, address);
}

int RebuildForm1SectorReference(uint8_t *sector, uint32_t address)
{
    return BuildSectorReference(sector, SECTOR_MODE2_FORM1, address);
}
