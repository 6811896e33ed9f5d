// EDC steps shared by ComputeEdc's tiers (edc.cpp, edc_x86_pclmul.cpp) and
// the sector checks (sector_check_kernels.h). Internal linkage throughout, so
// each file that includes this keeps copies built for its own instruction
// sets.
//
// Sliced: sixteen bytes per step. The register after 16 bytes is the XOR of
// what each byte, followed by the zero bytes that come after it, leaves in a
// register that starts from 0, with the old register folded into the first
// four bytes; EdcSliceTable[k] holds those remainders for k trailing zero
// bytes.
//
// Carry-less folding (PCLMULQDQ, VPCLMULQDQ): the EDC register after a
// message M is M(x) x^32 mod P, with the message's first bit as its highest
// power. Read as 16-byte chunks (bit k of a chunk is x^(127-k)), M = sum of
// chunk_i x^(128 (n-1-i)), and any 128-bit X congruent to M mod P has the
// same EDC as M, which one sliced step computes from X's 16 bytes. Folding
// keeps such an X: X x^F + next chunk, where X x^F = Xh x^(64+F) + Xl x^F is
// two 64 x 32-bit carry-less products with the constants of EdcFoldConstants
// (tools/gen_codec_tables.cpp derives them). Four chunks (or four pairs)
// fold side by side over long strides, then merge.
#ifndef DRAVONIS_EDC_KERNELS_H
#define DRAVONIS_EDC_KERNELS_H

#include "codec/codec_fast.h"

#include <stdint.h>
#include <string.h>

#ifdef DRAVONIS_ECC_X86
#include <immintrin.h>
#endif

namespace {

inline uint32_t EdcLoad32(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The register after p[0..15], from edc.
inline uint32_t EdcStep16(uint32_t edc, const uint8_t *p)
{
    const uint32_t a = EdcLoad32(p) ^ edc, b = EdcLoad32(p + 4), c = EdcLoad32(p + 8), d = EdcLoad32(p + 12);
    const uint32_t(*t)[256] = EdcSliceTable; // t[k - 1]: k zero bytes follow
    return t[14][a & 0xFF] ^ t[13][(a >> 8) & 0xFF] ^ t[12][(a >> 16) & 0xFF] ^ t[11][a >> 24] ^
           t[10][b & 0xFF] ^ t[9][(b >> 8) & 0xFF] ^ t[8][(b >> 16) & 0xFF] ^ t[7][b >> 24] ^
           t[6][c & 0xFF] ^ t[5][(c >> 8) & 0xFF] ^ t[4][(c >> 16) & 0xFF] ^ t[3][c >> 24] ^
           t[2][d & 0xFF] ^ t[1][(d >> 8) & 0xFF] ^ t[0][(d >> 16) & 0xFF] ^ EdcTable[d >> 24];
}

inline uint32_t EdcStep1(uint32_t edc, uint8_t byte)
{
    return EdcTable[(edc ^ byte) & 0xFF] ^ (edc >> 8);
}

// Fold policies for a message of whole chunks whose first block the caller
// hands in separately (the Form 1 and Mode 1 checks start their message
// with zero bytes that the sector does not hold): Begin with that block,
// Step for each next block of kBlock bytes, End with the chunks that remain;
// End returns the register.
struct EdcSliced {
    static constexpr int kBlock = 16;
    uint32_t edc;
    void Begin(const uint8_t *block) { edc = EdcStep16(0, block); }
    void Step(const uint8_t *p) { edc = EdcStep16(edc, p); }
    uint32_t End(const uint8_t *p, int chunks)
    {
        for (int i = 0; i < chunks; ++i)
            edc = EdcStep16(edc, p + 16 * i);
        return edc;
    }
};

#ifdef DRAVONIS_ECC_X86

#define EDC_PCLMUL __attribute__((target("pclmul,sse2")))
#define EDC_VPCLMUL __attribute__((target("vpclmulqdq,pclmul,avx2")))

// Constants in lanes: the high lane for Xh, the low lane for Xl.
EDC_PCLMUL inline __m128i EdcFoldBy(int row)
{
    return _mm_set_epi64x(static_cast<long long>(EdcFoldConstants[row][0]),
                          static_cast<long long>(EdcFoldConstants[row][1]));
}

EDC_PCLMUL inline __m128i EdcFold(__m128i x, __m128i constants, __m128i next)
{
    // Low lane of x (Xh) times the high constant, high lane (Xl) times the low one.
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x10);
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x01);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

EDC_PCLMUL inline __m128i EdcLoad128(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The register of the message whose fold is x and which goes on with the
// whole chunks p[0..16 * chunks - 1]: one sliced step over x's 16 bytes.
EDC_PCLMUL inline uint32_t EdcFinish(__m128i x, const uint8_t *p, int chunks)
{
    const __m128i by128 = EdcFoldBy(0);
    for (int i = 0; i < chunks; ++i)
        x = EdcFold(x, by128, EdcLoad128(p + 16 * i));
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), x);
    return EdcStep16(0, bytes);
}

// Four chunks in a row, folded into one.
EDC_PCLMUL inline __m128i EdcMerge(__m128i a0, __m128i a1, __m128i a2, __m128i a3)
{
    const __m128i by128 = EdcFoldBy(0);
    return EdcFold(EdcFold(EdcFold(a0, by128, a1), by128, a2), by128, a3);
}

// Four chunks side by side, 64 bytes a step.
struct EdcPclmul {
    static constexpr int kBlock = 64;
    __m128i a0, a1, a2, a3;
    EDC_PCLMUL void Begin(const uint8_t *block)
    {
        a0 = EdcLoad128(block);
        a1 = EdcLoad128(block + 16);
        a2 = EdcLoad128(block + 32);
        a3 = EdcLoad128(block + 48);
    }
    EDC_PCLMUL void Step(const uint8_t *p)
    {
        const __m128i by512 = EdcFoldBy(2);
        a0 = EdcFold(a0, by512, EdcLoad128(p));
        a1 = EdcFold(a1, by512, EdcLoad128(p + 16));
        a2 = EdcFold(a2, by512, EdcLoad128(p + 32));
        a3 = EdcFold(a3, by512, EdcLoad128(p + 48));
    }
    EDC_PCLMUL uint32_t End(const uint8_t *p, int chunks) { return EdcFinish(EdcMerge(a0, a1, a2, a3), p, chunks); }
};

EDC_VPCLMUL inline __m256i EdcFold(__m256i x, __m256i constants, __m256i next)
{
    const __m256i high = _mm256_clmulepi64_epi128(x, constants, 0x10);
    const __m256i low = _mm256_clmulepi64_epi128(x, constants, 0x01);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

EDC_VPCLMUL inline __m256i EdcLoad256(const uint8_t *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Four pairs of chunks in a row (eight chunks), folded into one.
EDC_VPCLMUL inline __m128i EdcMerge(__m256i a0, __m256i a1, __m256i a2, __m256i a3)
{
    const __m256i by256 = _mm256_broadcastsi128_si256(EdcFoldBy(1));
    const __m256i y = EdcFold(EdcFold(EdcFold(a0, by256, a1), by256, a2), by256, a3);
    return EdcFold(_mm256_castsi256_si128(y), EdcFoldBy(0), _mm256_extracti128_si256(y, 1));
}

// Four pairs of chunks side by side, 128 bytes a step.
struct EdcVpclmul {
    static constexpr int kBlock = 128;
    __m256i a0, a1, a2, a3;
    EDC_VPCLMUL void Begin(const uint8_t *block)
    {
        a0 = EdcLoad256(block);
        a1 = EdcLoad256(block + 32);
        a2 = EdcLoad256(block + 64);
        a3 = EdcLoad256(block + 96);
    }
    EDC_VPCLMUL void Step(const uint8_t *p)
    {
        const __m256i by1024 = _mm256_broadcastsi128_si256(EdcFoldBy(3));
        a0 = EdcFold(a0, by1024, EdcLoad256(p));
        a1 = EdcFold(a1, by1024, EdcLoad256(p + 32));
        a2 = EdcFold(a2, by1024, EdcLoad256(p + 64));
        a3 = EdcFold(a3, by1024, EdcLoad256(p + 96));
    }
    EDC_VPCLMUL uint32_t End(const uint8_t *p, int chunks) { return EdcFinish(EdcMerge(a0, a1, a2, a3), p, chunks); }
};

#endif

} // namespace

#endif
