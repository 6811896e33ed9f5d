// VerifyForm1Sector: does RebuildForm1Sector leave this sector unchanged?
// A rebuild writes the sync, the header address and mode 2, the EDC and the
// P and Q parity; the parity over a zero header. The sector passes exactly
// when each of those already holds what the rebuild would write, so the
// check computes the EDC and the parity into small buffers and compares,
// cheapest fields first, without copying or rebuilding the sector.
#include "codec_fast.h"
#include "codec_reference.h"

#include <string.h>

int VerifyForm1Sector(const uint8_t *sector, int address)
{
    if (memcmp(sector, SyncPattern, sizeof SyncPattern) != 0)
        return 0;
    uint8_t header[16];
    WriteSectorHeader(header, SECTOR_MODE2_FORM1, static_cast<uint32_t>(address));
    if (memcmp(sector + CD_HEADER_OFFSET, header + CD_HEADER_OFFSET, CD_HEADER_SIZE) != 0)
        return 0;
    const uint32_t edc = ComputeEdc(sector, CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1);
    const uint8_t *stored = sector + CD_FORM1_EDC_OFFSET;
    if (stored[0] != (edc & 0xFF) || stored[1] != ((edc >> 8) & 0xFF) || stored[2] != ((edc >> 16) & 0xFF) ||
        stored[3] != (edc >> 24))
        return 0;

    // Q covers the stored P parity; it equals the rebuilt one once P passed.
    const uint8_t *h = sector + CD_HEADER_OFFSET;
    const EccKernels &kernels = SelectedEccKernels();
    alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
    LoadEccRow0(row0, h, true);
    uint8_t parity[ECC_P_PARITY_BYTES];
    kernels.parityP(row0 + ECC_ROW0_PAD, h, parity);
    if (memcmp(parity, sector + CD_ECC_P_OFFSET, ECC_P_PARITY_BYTES) != 0)
        return 0;
    kernels.parityQ(row0 + ECC_ROW0_PAD, h, parity);
    return memcmp(parity, sector + CD_ECC_Q_OFFSET, ECC_Q_PARITY_BYTES) == 0;
}

int VerifyForm1SectorReference(const uint8_t *sector, int address)
{
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, sector, CD_SECTOR_SIZE);
    RebuildForm1SectorReference(rebuilt, address);
    return memcmp(rebuilt, sector, CD_SECTOR_SIZE) == 0;
}
