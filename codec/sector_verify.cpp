// VerifyForm1Sector: does RebuildForm1Sector leave this sector unchanged?
// A rebuild writes the sync, the header address and mode 2, the EDC and the
// P and Q parity; the parity over a zero header. The sector passes exactly
// when each of those already holds what the rebuild would write. The sync
// and the header are compared here, cheapest first; the codes are checked
// by the widest Form 1 check this CPU runs (form1_check_kernels.h), chosen
// once, without copying or rebuilding the sector.
#include "codec_fast.h"
#include "codec_reference.h"

#include <string.h>

namespace {

const Form1Verifier *const kForm1Tiers[] = {
    &Form1VerifierPortable,
#ifdef DRAVONIS_ECC_X86
    &Form1VerifierSse2,
    &Form1VerifierAvx2,
    &Form1VerifierAvx2Vpclmul,
#endif
};

} // namespace

int Form1SyncAndHeaderMatch(const uint8_t *sector, int address)
{
    if (memcmp(sector, SyncPattern, sizeof SyncPattern) != 0)
        return 0;
    uint8_t header[16];
    WriteSectorHeader(header, SECTOR_MODE2_FORM1, static_cast<uint32_t>(address));
    return memcmp(sector + 12, header + 12, 4) == 0;
}

int AvailableForm1Verifiers(const Form1Verifier *list[], int capacity)
{
    return AvailableTiers(kForm1Tiers, list, capacity);
}

const Form1Verifier &SelectedForm1Verifier()
{
    static const Form1Verifier &selected = WidestTier(kForm1Tiers);
    return selected;
}

int VerifyForm1Sector(const uint8_t *sector, int address)
{
    static const auto verify = SelectedForm1Verifier().verify;
    return verify(sector, address);
}

int VerifyForm1SectorReference(const uint8_t *sector, int address)
{
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, sector, CD_SECTOR_SIZE);
    RebuildForm1SectorReference(rebuilt, address);
    return memcmp(rebuilt, sector, CD_SECTOR_SIZE) == 0;
}
