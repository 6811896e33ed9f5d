// Parity kernels on SSE2, sixteen byte lanes per register. Selected at run
// time (ecc.cpp), so this file alone is compiled for SSE2.
#include "codec_fast.h"

#ifdef DRAVONIS_ECC_X86

#include <emmintrin.h>
#include <string.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "ecc_kernels.h"

namespace {

struct Sse2 {
    using T = __m128i;
    static constexpr int kBytes = 16;
    static T Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static void Store(uint8_t *p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Select(T m, T a, T b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static T MulAlpha(T x)
    {
        const T carries = _mm_cmpgt_epi8(_mm_setzero_si128(), x);
        return _mm_xor_si128(_mm_add_epi8(x, x), _mm_and_si128(carries, _mm_set1_epi8(0x1D)));
    }
};

// 32-bit Windows promises only 4-byte stack alignment on entry.
__attribute__((force_align_arg_pointer)) void P(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    ParityP<Sse2>(row0, h, parity);
}

__attribute__((force_align_arg_pointer)) void Q(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    ParityQ<Sse2>(row0, h, parity);
}

} // namespace

#pragma GCC pop_options

const EccKernels EccKernelsSse2 = {"sse2", P, Q};

#endif
