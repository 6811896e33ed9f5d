// ComputeEdc: the widest routine this CPU runs, chosen once. edc_reference.cpp
// keeps the byte-at-a-time form these are tested against; edc_kernels.h has
// the steps.
#include "codec/edc_kernels.h"

namespace {

const EdcRoutine *const kEdcTiers[] = {
    &EdcRoutineSliced,
#ifdef DRAVONIS_ECC_X86
    &EdcRoutinePclmul,
    &EdcRoutineVpclmul,
#endif
};

} // namespace

uint32_t ComputeEdcSliced(const uint8_t *buffer, int first, int last)
{
    const uint8_t *p = buffer + first;
    int count = last - first + 1;
    uint32_t edc = 0;
    for (; count >= 16; count -= 16, p += 16)
        edc = EdcStep16(edc, p);
    for (; count > 0; --count, ++p)
        edc = EdcStep1(edc, *p);
    return edc;
}

const EdcRoutine EdcRoutineSliced = {"sliced", 0, ComputeEdcSliced};

int AvailableEdcRoutines(const EdcRoutine *list[], int capacity)
{
    return AvailableTiers(kEdcTiers, list, capacity);
}

const EdcRoutine &SelectedEdcRoutine()
{
    static const EdcRoutine &selected = WidestTier(kEdcTiers);
    return selected;
}

uint32_t ComputeEdc(const uint8_t *buffer, int first, int last)
{
    static const auto edc = SelectedEdcRoutine().edc;
    return edc(buffer, first, last);
}
