// VerifyForm1Sector: does RebuildForm1Sector leave this sector unchanged?
// (VerifyMode1Sector asks the same of BuildSector for a Mode 1 sector.)
// A rebuild writes the sync, the header address and mode 2, the EDC and the
// P and Q parity; the parity over a zero header. The sector passes exactly
// when each of those already holds what the rebuild would write. The sync
// and the header are compared here, cheapest first; the codes are checked
// by the widest check this CPU runs (sector_check_kernels.h), chosen
// once, without copying or rebuilding the sector.
#include "codec/codec_fast.h"
#include "codec/codec_reference.h"

#include <string.h>

namespace {

const SectorVerifier *const kForm1Tiers[] = {
    &SectorVerifierPortable,
#ifdef DRAVONIS_ECC_X86
    &SectorVerifierSse2,
    &SectorVerifierAvx2,
    &SectorVerifierAvx2Vpclmul,
#endif
};

} // namespace

int SyncAndHeaderMatch(const uint8_t *sector, int kind, uint32_t address)
{
    if (memcmp(sector, SyncPattern, sizeof SyncPattern) != 0)
        return 0;
    uint8_t header[16];
    WriteSectorHeader(header, kind, address);
    return memcmp(sector + CD_HEADER_OFFSET, header + CD_HEADER_OFFSET, CD_HEADER_SIZE) == 0;
}

int AvailableSectorVerifiers(const SectorVerifier *list[], int capacity)
{
    return AvailableTiers(kForm1Tiers, list, capacity);
}

const SectorVerifier &SelectedSectorVerifier()
{
    static const SectorVerifier &selected = WidestTier(kForm1Tiers);
    return selected;
}

int VerifyForm1Sector(const uint8_t *sector, uint32_t address)
{
    static const auto verify = SelectedSectorVerifier().form1;
    return verify(sector, address);
}

int VerifyMode1Sector(const uint8_t *sector, uint32_t address)
{
    static const auto verify = SelectedSectorVerifier().mode1;
    return verify(sector, address);
}

namespace {

int RebuildLeavesUnchanged(const uint8_t *sector, int kind, uint32_t address)
{
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, sector, CD_SECTOR_SIZE);
    BuildSectorReference(rebuilt, kind, address);
    return memcmp(rebuilt, sector, CD_SECTOR_SIZE) == 0;
}

} // namespace

int VerifyForm1SectorReference(const uint8_t *sector, uint32_t address)
{
    return RebuildLeavesUnchanged(sector, SECTOR_MODE2_FORM1, address);
}

int VerifyMode1SectorReference(const uint8_t *sector, uint32_t address)
{
    return RebuildLeavesUnchanged(sector, SECTOR_MODE1, address);
}
