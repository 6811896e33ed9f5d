// The kernels of VerifyForm1Sector and VerifyMode1Sector, written once over
// a vector policy V (ecc_vectors.h) and an EDC fold policy (edc_kernels.h),
// compiled once per instruction set (sector_check_*.cpp). Internal linkage
// throughout.
//
// A rebuild leaves a sector's EDC and parity unchanged exactly when they
// already satisfy their checks, so nothing is re-encoded:
// - EDC: the register over bytes 16..2071 followed by the stored EDC is 0
//   exactly when the stored EDC is the computed one (four more bytes leave
//   a register at 0 only when they equal it, least significant first). Zero
//   bytes ahead of a register at 0 change nothing, so the range may start
//   at h[0] with the header read as zero: h[0..2063], 129 whole chunks, no
//   byte-at-a-time tail. Mode 1's EDC covers bytes 0..2063: with 12 zero
//   bytes ahead, bytes 0..2067 are 130 whole chunks.
// - P and Q: a codeword carries the parity the encoder writes exactly when
//   both check equations hold over the whole codeword, parity included
//   (the two parity bytes are the unique solution for the data), so the
//   kernels run Horner's rule on through the stored parity and test the sums
//   S = sum v_i and T = sum alpha^(n-1-i) v_i for zero.
// The EDC and the P sums read the same 2064 bytes, so one loop does both:
// eight rounds of 256 EDC bytes and three P rows (258 bytes), which keeps
// the two dependency chains side by side (a few percent faster with AVX2
// than one after the other, no slower elsewhere). Q runs after P has
// passed: folded into the same loop it ran slower, its sums and the EDC
// and P chains together need more registers than there are.
#ifndef DRAVONIS_SECTOR_CHECK_KERNELS_H
#define DRAVONIS_SECTOR_CHECK_KERNELS_H

#include "codec/ecc_kernels.h"
#include "codec/edc_kernels.h"

namespace {

inline bool AllZero(const uint8_t *bytes, int count)
{
    uint64_t any = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        memcpy(&word, bytes + i, sizeof word);
        any |= word;
    }
    for (; i < count; ++i)
        any |= bytes[i];
    return any == 0;
}

// Both sums zero in the first lanes bytes of n registers.
template <class V, int n>
inline bool SumsZero(const typename V::T (&s)[n], const typename V::T (&t)[n], int lanes)
{
    alignas(32) uint8_t bytes[n * V::kBytes];
    for (int i = 0; i < n; ++i)
        V::Store(bytes + i * V::kBytes, V::Or(s[i], t[i]));
    return AllZero(bytes, lanes);
}

// The EDC register over a message of 2048 bytes and tailChunks chunks is 0
// and all 86 P codewords (rows 0..25) are valid, in one loop. The message's
// first block is firstBlock (a copy), its byte Edc::kBlock is rest[0].
template <class V, class Edc>
bool EdcAndPCorrect(const uint8_t *row0, const uint8_t *h, const uint8_t *firstBlock, const uint8_t *rest,
                    int tailChunks)
{
    using T = typename V::T;
    constexpr int n = kPVectors<V>;
    constexpr int kRounds = 8, kRoundBytes = 256, kRoundRows = 3;
    static_assert(kRounds * kRoundRows == kPDataRows && kRoundBytes % Edc::kBlock == 0, "rounds cover rows 0..23");
    Edc edc;
    edc.Begin(firstBlock);
    T s[n], t[n];
    for (int i = 0; i < n; ++i)
        s[i] = t[i] = V::Load(row0 + i * V::kBytes);
    for (int round = 0; round < kRounds; ++round) {
        for (int at = round == 0 ? Edc::kBlock : 0; at < kRoundBytes; at += Edc::kBlock)
            edc.Step(rest + round * kRoundBytes + at - Edc::kBlock);
        for (int r = round == 0 ? 1 : 0; r < kRoundRows; ++r)
            HornerRow<V, n>(s, t, h + (round * kRoundRows + r) * kRowBytes);
    }
    const uint32_t residue = edc.End(rest + kRounds * kRoundBytes - Edc::kBlock, tailChunks);
    HornerRow<V, n>(s, t, h + 24 * kRowBytes);
    HornerRow<V, n>(s, t, h + 25 * kRowBytes);
    return residue == 0 && SumsZero<V, n>(s, t, kRowBytes);
}

// All 52 Q codewords valid: the diagonals' sums run on through their two
// stored parity bytes, h[2236 + 2d + b] and h[2288 + 2d + b].
template <class V>
bool QCorrect(const uint8_t *row0, const uint8_t *h)
{
    using T = typename V::T;
    constexpr int n = QSums<V>::n;
    QSums<V> q(row0, h);
    q.Run();
    // The stored parity in lane order (reverse diagonal order).
    alignas(32) uint8_t first[n * V::kBytes] = {}, second[n * V::kBytes] = {};
    for (int d = 0; d < 26; ++d) {
        memcpy(first + 2 * (25 - d), h + 2236 + 2 * d, 2);
        memcpy(second + 2 * (25 - d), h + 2236 + kQDiagonalBytes + 2 * d, 2);
    }
    for (int i = 0; i < n; ++i) {
        const T p0 = V::Load(first + i * V::kBytes), p1 = V::Load(second + i * V::kBytes);
        q.s[i] = V::Xor(V::Xor(q.s[i], p0), p1);
        q.t[i] = V::Xor(V::MulAlpha(V::Xor(V::MulAlpha(q.t[i]), p0)), p1);
    }
    return SumsZero<V, n>(q.s, q.t, kQDiagonalBytes);
}

template <class V, class Edc>
int VerifyForm1(const uint8_t *sector, uint32_t address)
{
    if (!SyncAndHeaderMatch(sector, SECTOR_MODE2_FORM1, address))
        return 0;
    const uint8_t *h = sector + 12;
    alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
    LoadEccRow0(row0, h, true);
    // The EDC message h[0..2063], header as zero: bytes 16..2075.
    alignas(32) uint8_t first[Edc::kBlock];
    memcpy(first, h, Edc::kBlock);
    memset(first, 0, 4);
    return EdcAndPCorrect<V, Edc>(row0 + ECC_ROW0_PAD, h, first, h + Edc::kBlock, 1) &&
           QCorrect<V>(row0 + ECC_ROW0_PAD, h);
}

// Mode 1: the EDC covers bytes 0..2063 and is followed by 8 zero bytes; P
// and Q cover the real header.
template <class V, class Edc>
int VerifyMode1(const uint8_t *sector, uint32_t address)
{
    static const uint8_t zeros[8] = {};
    if (!SyncAndHeaderMatch(sector, SECTOR_MODE1, address) || memcmp(sector + 2068, zeros, sizeof zeros) != 0)
        return 0;
    const uint8_t *h = sector + 12;
    alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
    LoadEccRow0(row0, h, false);
    // The EDC message: 12 zero bytes, then bytes 0..2067 (130 chunks).
    alignas(32) uint8_t first[Edc::kBlock];
    memset(first, 0, 12);
    memcpy(first + 12, sector, Edc::kBlock - 12);
    return EdcAndPCorrect<V, Edc>(row0 + ECC_ROW0_PAD, h, first, sector + Edc::kBlock - 12, 2) &&
           QCorrect<V>(row0 + ECC_ROW0_PAD, h);
}

} // namespace

#endif
