// ComputeEdc by carry-less multiplication, on PCLMULQDQ (16-byte registers)
// or VPCLMULQDQ (32-byte registers); edc.cpp picks one at run time, so only
// the functions here are compiled for those instruction sets.
//
// The EDC register after a message M is M(x) x^32 mod P, with the message's
// first bit as its highest power. Read as 16-byte chunks (bit k of a chunk is
// x^(127-k)), M = sum of chunk_i x^(128 (n-1-i)), and any 128-bit X congruent
// to M mod P has the same EDC as M, which the table step computes from X's
// 16 bytes. Folding keeps such an X: X x^F + next chunk, where X x^F =
// Xh x^(64+F) + Xl x^F is two 64 x 32-bit carry-less products with the
// constants of EdcFoldConstants (tools/gen_codec_tables.cpp derives them).
// Several chunks fold side by side over long strides, then merge; bytes past
// the last whole chunk go through the table.
#include "codec_fast.h"

#ifdef DRAVONIS_ECC_X86

#include <immintrin.h>
#include <string.h>

namespace {

#define EDC_PCLMUL __attribute__((target("pclmul,sse2")))
#define EDC_VPCLMUL __attribute__((target("vpclmulqdq,pclmul,avx2")))

// Constants in lanes: the high lane for Xh, the low lane for Xl.
EDC_PCLMUL inline __m128i FoldConstants(int row)
{
    return _mm_set_epi64x(static_cast<long long>(EdcFoldConstants[row][0]),
                          static_cast<long long>(EdcFoldConstants[row][1]));
}

EDC_PCLMUL inline __m128i Fold(__m128i x, __m128i constants, __m128i next)
{
    // Low lane of x (Xh) times the high constant, high lane (Xl) times the low one.
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x10);
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x01);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

EDC_PCLMUL inline __m128i Load(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The EDC of the message whose fold is x and which goes on with p..end.
EDC_PCLMUL inline uint32_t Finish(__m128i x, const uint8_t *p, const uint8_t *end)
{
    const __m128i by128 = FoldConstants(0);
    for (; end - p >= 16; p += 16)
        x = Fold(x, by128, Load(p));
    alignas(16) uint8_t chunk[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(chunk), x);
    uint32_t edc = 0;
    for (int i = 0; i < 16; ++i)
        edc = EdcTable[(edc ^ chunk[i]) & 0xFF] ^ (edc >> 8);
    for (; p < end; ++p)
        edc = EdcTable[(edc ^ *p) & 0xFF] ^ (edc >> 8);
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
    const __m128i by512 = FoldConstants(2), by128 = FoldConstants(0);
    __m128i a0 = Load(p), a1 = Load(p + 16), a2 = Load(p + 32), a3 = Load(p + 48);
    for (p += 64; end - p >= 64; p += 64) {
        a0 = Fold(a0, by512, Load(p));
        a1 = Fold(a1, by512, Load(p + 16));
        a2 = Fold(a2, by512, Load(p + 32));
        a3 = Fold(a3, by512, Load(p + 48));
    }
    return Finish(Fold(Fold(Fold(a0, by128, a1), by128, a2), by128, a3), p, end);
}

EDC_VPCLMUL inline __m256i Fold(__m256i x, __m256i constants, __m256i next)
{
    const __m256i high = _mm256_clmulepi64_epi128(x, constants, 0x10);
    const __m256i low = _mm256_clmulepi64_epi128(x, constants, 0x01);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

EDC_VPCLMUL inline __m256i Load256(const uint8_t *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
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
    const __m256i by1024 = _mm256_broadcastsi128_si256(FoldConstants(3));
    const __m256i by256 = _mm256_broadcastsi128_si256(FoldConstants(1));
    __m256i a0 = Load256(p), a1 = Load256(p + 32), a2 = Load256(p + 64), a3 = Load256(p + 96);
    for (p += 128; end - p >= 128; p += 128) {
        a0 = Fold(a0, by1024, Load256(p));
        a1 = Fold(a1, by1024, Load256(p + 32));
        a2 = Fold(a2, by1024, Load256(p + 64));
        a3 = Fold(a3, by1024, Load256(p + 96));
    }
    const __m256i y = Fold(Fold(Fold(a0, by256, a1), by256, a2), by256, a3);
    const __m128i x = Fold(_mm256_castsi256_si128(y), FoldConstants(0), _mm256_extracti128_si256(y, 1));
    return Finish(x, p, end);
}

} // namespace

const EdcRoutine EdcRoutinePclmul = {"pclmul", ComputeEdcPclmul};
const EdcRoutine EdcRoutineVpclmul = {"vpclmul", ComputeEdcVpclmul};

#endif
