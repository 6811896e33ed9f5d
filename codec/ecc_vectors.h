// The vector policies the parity and check kernels are written over: byte
// lanes that XOR, mask and multiply by alpha all at once. Word64 exists for
// every target; Sse2 and Avx2 only in the files that codec/CMakeLists.txt
// compiles for those instruction sets. Internal linkage throughout.
#ifndef DRAVONIS_ECC_VECTORS_H
#define DRAVONIS_ECC_VECTORS_H

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__) || defined(__AVX2__)
#include <immintrin.h>
#endif

namespace {

// Plain 64-bit words, eight byte lanes each.
struct Word64 {
    using T = uint64_t;
    static constexpr int kBytes = 8;
    static T Load(const uint8_t *p)
    {
        T v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(uint8_t *p, T v) { memcpy(p, &v, sizeof v); }
    static T Zero() { return 0; }
    static T Xor(T a, T b) { return a ^ b; }
    static T Or(T a, T b) { return a | b; }
    static T And(T a, T b) { return a & b; }
    static T Select(T m, T a, T b) { return (m & a) | (~m & b); }
    static T MulAlpha(T x)
    {
        const T carries = (x >> 7) & 0x0101010101010101u;
        return ((x & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ (carries * 0x1D);
    }
};

#ifdef __SSE2__
// Sixteen byte lanes.
struct Sse2 {
    using T = __m128i;
    static constexpr int kBytes = 16;
    static T Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static void Store(uint8_t *p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Select(T m, T a, T b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static T MulAlpha(T x)
    {
        const T carries = _mm_cmpgt_epi8(_mm_setzero_si128(), x);
        return _mm_xor_si128(_mm_add_epi8(x, x), _mm_and_si128(carries, _mm_set1_epi8(0x1D)));
    }
};
#endif

#ifdef __AVX2__
// Thirty-two byte lanes.
struct Avx2 {
    using T = __m256i;
    static constexpr int kBytes = 32;
    static T Load(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
    static void Store(uint8_t *p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Select(T m, T a, T b) { return _mm256_blendv_epi8(b, a, m); }
    static T MulAlpha(T x)
    {
        const T reduce = _mm256_blendv_epi8(_mm256_setzero_si256(), _mm256_set1_epi8(0x1D), x);
        return _mm256_xor_si256(_mm256_add_epi8(x, x), reduce);
    }
};
#endif

} // namespace

#endif
