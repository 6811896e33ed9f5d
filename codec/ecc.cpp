// ComputeEccP and ComputeEccQ on the widest parity kernels this CPU runs
// (ecc_kernels.h), chosen once; ecc_reference.cpp keeps the per-byte table
// method they are tested against.
#include "codec/codec_fast.h"

#include <string.h>

namespace {

const EccKernels *const kEccTiers[] = {
    &EccKernelsPortable,
#ifdef DRAVONIS_ECC_X86
    &EccKernelsSse2,
    &EccKernelsAvx2,
#endif
};

} // namespace

void LoadEccRow0(uint8_t *buffer, const uint8_t *h, bool zeroHeader)
{
    memset(buffer, 0, ECC_ROW0_BUFFER);
    memcpy(buffer + ECC_ROW0_PAD, h, 86);
    if (zeroHeader)
        memset(buffer + ECC_ROW0_PAD, 0, 4);
}

int AvailableEccKernels(const EccKernels *list[], int capacity)
{
    return AvailableTiers(kEccTiers, list, capacity);
}

const EccKernels &SelectedEccKernels()
{
    static const EccKernels &selected = WidestTier(kEccTiers);
    return selected;
}

int ComputeEccP(uint8_t *h)
{
    alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
    LoadEccRow0(row0, h, false);
    SelectedEccKernels().parityP(row0 + ECC_ROW0_PAD, h, h + 2064);
    return 0;
}

int ComputeEccQ(uint8_t *h)
{
    alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
    LoadEccRow0(row0, h, false);
    SelectedEccKernels().parityQ(row0 + ECC_ROW0_PAD, h, h + 2236);
    return 0;
}
