// Parity kernels on AVX2, thirty-two byte lanes per register. Selected at run
// time (ecc.cpp), so this file alone is compiled for AVX2.
#include "codec_fast.h"

#ifdef DRAVONIS_ECC_X86

#include <immintrin.h>
#include <string.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "ecc_kernels.h"

namespace {

struct Avx2 {
    using T = __m256i;
    static constexpr int kBytes = 32;
    static T Load(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
    static void Store(uint8_t *p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Select(T m, T a, T b) { return _mm256_blendv_epi8(b, a, m); }
    static T MulAlpha(T x)
    {
        const T carries = _mm256_cmpgt_epi8(_mm256_setzero_si256(), x);
        return _mm256_xor_si256(_mm256_add_epi8(x, x), _mm256_and_si256(carries, _mm256_set1_epi8(0x1D)));
    }
};

// 32-bit Windows promises only 4-byte stack alignment on entry.
__attribute__((force_align_arg_pointer)) void P(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    ParityP<Avx2>(row0, h, parity);
}

__attribute__((force_align_arg_pointer)) void Q(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    ParityQ<Avx2>(row0, h, parity);
}

} // namespace

#pragma GCC pop_options

const EccKernels EccKernelsAvx2 = {"avx2", P, Q};

#endif
