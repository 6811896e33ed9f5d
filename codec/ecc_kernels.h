// P and Q parity kernels, written once over a vector policy V and compiled
// once per instruction set (ecc_portable.cpp, ecc_x86_sse2.cpp,
// ecc_x86_avx2.cpp). Everything here has internal linkage, so each of those
// files keeps its own copy built for its own instruction set.
//
// Both codes use the same arithmetic. A codeword v_0..v_(n-1) of k = n - 2
// data bytes must satisfy sum v_i = 0 and sum alpha^(n-1-i) v_i = 0. With
//   S = sum over the data of v_i  and  T = sum over the data of alpha^(k-1-i) v_i
// (T by Horner's rule: T = alpha*T + v_i for each data byte in order) the
// parity is
//   v_k = (S + alpha^2 T) / (1 + alpha),  v_(k+1) = S + v_k,
// the same bytes that the per-byte weights of EccPCoeff0/1 and EccQCoeff0/1
// give, since the two check equations fix them. Multiplying by alpha is a
// shift and a conditional XOR of 0x1D in every byte lane at once, so a whole
// row of codewords advances per step.
//
// P: codeword (column c, plane b) takes row r's byte 2c + b, so the 86
// codewords are the 86 byte lanes of the rows: Horner over rows 0..23.
//
// Q: position j of diagonal d is row (d + j) mod 26, column j. The kernel
// keeps one lane per diagonal and plane, 26 words in lane order M = 25 - d,
// and walks steps t = 0..67: at step t lane M takes column t - 25 + M of row
// t mod 26, which is one contiguous load, and does its Horner step only
// while that column lies in 0..42 (mask kQLaneMask). Each diagonal so sees
// its 43 positions in order and stays untouched before and after. Each
// register of lanes runs only the steps where some of its lanes work
// (QSchedule).
#ifndef DRAVONIS_ECC_KERNELS_H
#define DRAVONIS_ECC_KERNELS_H

#include "codec/codec_fast.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr int kRowBytes = 86;       // 43 words of two planes
constexpr int kPDataRows = 24;
constexpr int kQDiagonalBytes = 52; // 26 diagonals of two planes
constexpr int kQSteps = 68;         // 26 + 43 - 1
constexpr int kQLead = 25;          // lane M at step t reads column t - 25 + M

// Byte 2 * kQLead + k is FF for k in 0..85 (one row), every other byte 0.
// Loaded at 2t beside the data of step t, it keeps the lanes whose column
// lies in 0..42.
struct QLaneMask {
    uint8_t bytes[2 * kQSteps + 64];
    constexpr QLaneMask() : bytes()
    {
        for (int i = 0; i < static_cast<int>(sizeof bytes); ++i)
            bytes[i] = (i >= 2 * kQLead && i < 2 * kQLead + kRowBytes) ? 0xFF : 0x00;
    }
};
constexpr QLaneMask kQLaneMask;

template <class V>
inline typename V::T MulConst(typename V::T x, uint8_t c)
{
    typename V::T product = V::Zero();
    for (; c; c >>= 1) {
        if (c & 1)
            product = V::Xor(product, x);
        x = V::MulAlpha(x);
    }
    return product;
}

// The first and second parity bytes of n registers of lanes from their S and
// T, into first[] and second[] (n * kBytes each).
template <class V, int n>
inline void FinishParity(const typename V::T (&s)[n], const typename V::T (&t)[n], uint8_t *first, uint8_t *second)
{
    const uint8_t invOnePlusAlpha = GfExp256[255 - GfLog256[1 ^ 2]];
    for (int i = 0; i < n; ++i) {
        const typename V::T p0 = MulConst<V>(V::Xor(s[i], V::MulAlpha(V::MulAlpha(t[i]))), invOnePlusAlpha);
        V::Store(first + i * V::kBytes, p0);
        V::Store(second + i * V::kBytes, V::Xor(s[i], p0));
    }
}

// One Horner step of n registers of lanes over one P row: S += d, T = alpha T + d.
template <class V, int n>
inline void HornerRow(typename V::T (&s)[n], typename V::T (&t)[n], const uint8_t *row)
{
    for (int i = 0; i < n; ++i) {
        const typename V::T d = V::Load(row + i * V::kBytes);
        s[i] = V::Xor(s[i], d);
        t[i] = V::Xor(V::MulAlpha(t[i]), d);
    }
}

// Registers of lanes that cover one P row.
template <class V>
constexpr int kPVectors = (kRowBytes + V::kBytes - 1) / V::kBytes;

template <class V>
void ParityP(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    using T = typename V::T;
    constexpr int n = kPVectors<V>;
    T s[n], t[n];
    for (int i = 0; i < n; ++i)
        s[i] = t[i] = V::Load(row0 + i * V::kBytes);
    for (int r = 1; r < kPDataRows; ++r)
        HornerRow<V, n>(s, t, h + r * kRowBytes);
    alignas(32) uint8_t first[n * V::kBytes], second[n * V::kBytes];
    FinishParity<V, n>(s, t, first, second);
    memcpy(parity, first, kRowBytes);
    memcpy(parity + kRowBytes, second, kRowBytes);
}

// Which steps each register of Q lanes works in. Register i holds lanes
// M = low..high (26 and up are spare), which start at step 25 - M and end at
// step 67 - M. Register i runs its steps begin(i) + k for k = 0..length - 1,
// all registers side by side (independent chains hide each other's
// latency). For k in fullFrom..fullTo every lane of every register is at
// work; outside, the mask keeps the data of lanes not started out (their
// sums stay zero) and holds the sums of lanes that have ended.
template <int lanesPerVector>
struct QSchedule {
    static constexpr int kVectors = (kQDiagonalBytes / 2 + lanesPerVector - 1) / lanesPerVector;
    static constexpr int Low(int i) { return i * lanesPerVector; }
    static constexpr int High(int i) { return Low(i) + lanesPerVector - 1 < 25 ? Low(i) + lanesPerVector - 1 : 25; }
    static constexpr int Begin(int i) { return kQLead - High(i) > 0 ? kQLead - High(i) : 0; }
    static constexpr int End(int i) { return kQSteps - 1 - Low(i); }
    static constexpr int Length()
    {
        int length = 0;
        for (int i = 0; i < kVectors; ++i)
            length = End(i) - Begin(i) + 1 > length ? End(i) - Begin(i) + 1 : length;
        return length;
    }
    static constexpr int FullFrom()
    {
        int from = 0;
        for (int i = 0; i < kVectors; ++i)
            from = kQLead - Low(i) - Begin(i) > from ? kQLead - Low(i) - Begin(i) : from;
        return from;
    }
    static constexpr int FullTo()
    {
        int to = kQSteps;
        for (int i = 0; i < kVectors; ++i)
            to = kQSteps - 1 - High(i) - Begin(i) < to ? kQSteps - 1 - High(i) - Begin(i) : to;
        return to;
    }
};

// Row of the P matrix read at each Q step.
struct QStepRows {
    uint8_t row[kQSteps];
    constexpr QStepRows() : row()
    {
        for (int t = 0; t < kQSteps; ++t)
            row[t] = static_cast<uint8_t>(t % 26);
    }
};
constexpr QStepRows kQStepRows;

// S and T of the 26 Q diagonals over their 43 data positions, lanes in
// reverse diagonal order (lane pair 2M, 2M + 1 is diagonal 25 - M).
template <class V>
struct QSums {
    using T = typename V::T;
    using Plan = QSchedule<V::kBytes / 2>;
    static constexpr int n = Plan::kVectors;
    static constexpr int kLength = Plan::Length();
    static_assert(Plan::FullFrom() <= Plan::FullTo() + 1, "lanes of one register span at most 43 steps");

    // Every step t (with Plan::Begin(i) + k <= 67 always) reads
    // rows[t mod 26] + 2 (t - 25) + i * kBytes: row0[-50..] or h[38..2297].
    const uint8_t *rows[26];
    T s[n], t[n];

    QSums(const uint8_t *row0, const uint8_t *h)
    {
        rows[0] = row0;
        for (int r = 1; r < 26; ++r)
            rows[r] = h + r * kRowBytes;
        for (int i = 0; i < n; ++i)
            s[i] = t[i] = V::Zero();
    }

    // Every step of every register, in order.
    void Run()
    {
        int k = 0;
        for (; k < Plan::FullFrom(); ++k)
            MaskedStep(k);
        for (; k <= Plan::FullTo(); ++k)
            for (int i = 0; i < n; ++i) {
                const int step = Plan::Begin(i) + k;
                const T d = V::Load(rows[kQStepRows.row[step]] + 2 * (step - kQLead) + i * V::kBytes);
                s[i] = V::Xor(s[i], d);
                t[i] = V::Xor(V::MulAlpha(t[i]), d);
            }
        for (; k < kLength; ++k)
            MaskedStep(k);
    }

    // Step k where some lanes have not started or have ended.
    void MaskedStep(int k)
    {
        for (int i = 0; i < n; ++i) {
            const int step = Plan::Begin(i) + k;
            const T d = V::Load(rows[kQStepRows.row[step]] + 2 * (step - kQLead) + i * V::kBytes);
            const T m = V::Load(kQLaneMask.bytes + 2 * step + i * V::kBytes);
            s[i] = V::Xor(s[i], V::And(m, d));
            t[i] = V::Select(m, V::Xor(V::MulAlpha(t[i]), d), t[i]);
        }
    }
};

template <class V>
void ParityQ(const uint8_t *row0, const uint8_t *h, uint8_t *parity)
{
    QSums<V> q(row0, h);
    q.Run();
    constexpr int n = QSums<V>::n;
    alignas(32) uint8_t first[n * V::kBytes], second[n * V::kBytes];
    FinishParity<V, n>(q.s, q.t, first, second);
    // Lanes run in reverse diagonal order.
    for (int d = 0; d < 26; ++d) {
        const int lane = 2 * (25 - d);
        parity[2 * d] = first[lane];
        parity[2 * d + 1] = first[lane + 1];
        parity[kQDiagonalBytes + 2 * d] = second[lane];
        parity[kQDiagonalBytes + 2 * d + 1] = second[lane + 1];
    }
}

} // namespace

#endif
