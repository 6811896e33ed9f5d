// ComputeEdc by carry-less multiplication, on PCLMULQDQ (16-byte registers)
// or VPCLMULQDQ (32-byte registers); edc.cpp picks one at run time, so only
// the functions here are compiled for those instruction sets (edc_kernels.h
// explains the folding). Bytes past the last whole chunk go through the
// table.
#include "codec/edc_kernels.h"

#ifdef DRAVONIS_ECC_X86

namespace {

// The register of the message whose fold is x and which goes on with p..end.
EDC_PCLMUL inline uint32_t FinishAt(__m128i x, const uint8_t *p, const uint8_t *end)
{
    const int chunks = static_cast<int>((end - p) / 16);
    uint32_t edc = EdcFinish(x, p, chunks);
    for (p += 16 * chunks; p < end; ++p)
        edc = EdcStep1(edc, *p);
    return edc;
}

// 32-bit Windows promises only 4-byte stack alignment on entry.
__attribute__((force_align_arg_pointer)) EDC_PCLMUL uint32_t ComputeEdcPclmul(const uint8_t *buffer, int first,
                                                                             int last)
{
    const int count = last - first + 1;
    if (count < 64)
        return ComputeEdcSliced(buffer, first, last);
    const uint8_t *p = buffer + first;
    const uint8_t *end = p + count;
    const __m128i by512 = EdcFoldBy(2);
    __m128i a0 = EdcLoad128(p), a1 = EdcLoad128(p + 16), a2 = EdcLoad128(p + 32), a3 = EdcLoad128(p + 48);
    for (p += 64; end - p >= 64; p += 64) {
        a0 = EdcFold(a0, by512, EdcLoad128(p));
        a1 = EdcFold(a1, by512, EdcLoad128(p + 16));
        a2 = EdcFold(a2, by512, EdcLoad128(p + 32));
        a3 = EdcFold(a3, by512, EdcLoad128(p + 48));
    }
    return FinishAt(EdcMerge(a0, a1, a2, a3), p, end);
}

// Four registers of two chunks each: 128 bytes per step.
__attribute__((force_align_arg_pointer)) EDC_VPCLMUL uint32_t ComputeEdcVpclmul(const uint8_t *buffer, int first,
                                                                               int last)
{
    const int count = last - first + 1;
    if (count < 128)
        return ComputeEdcPclmul(buffer, first, last);
    const uint8_t *p = buffer + first;
    const uint8_t *end = p + count;
    const __m256i by1024 = _mm256_broadcastsi128_si256(EdcFoldBy(3));
    __m256i a0 = EdcLoad256(p), a1 = EdcLoad256(p + 32), a2 = EdcLoad256(p + 64), a3 = EdcLoad256(p + 96);
    for (p += 128; end - p >= 128; p += 128) {
        a0 = EdcFold(a0, by1024, EdcLoad256(p));
        a1 = EdcFold(a1, by1024, EdcLoad256(p + 32));
        a2 = EdcFold(a2, by1024, EdcLoad256(p + 64));
        a3 = EdcFold(a3, by1024, EdcLoad256(p + 96));
    }
    return FinishAt(EdcMerge(a0, a1, a2, a3), p, end);
}

} // namespace

const EdcRoutine EdcRoutinePclmul = {"pclmul", CPU_SSE2 | CPU_PCLMUL, ComputeEdcPclmul};
const EdcRoutine EdcRoutineVpclmul = {"vpclmul", CPU_SSE2 | CPU_PCLMUL | CPU_AVX2 | CPU_VPCLMUL, ComputeEdcVpclmul};

#endif
