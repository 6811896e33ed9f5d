// P and Q parity by the log/antilog tables, one data byte at a time: the
// plain definition that the fast ComputeEccP/ComputeEccQ (ecc.cpp) are tested
// against.
#include "codec/codec_reference.h"

#include <string.h>

namespace {

// Offsets from h (sector byte 12) of the P and Q areas.
constexpr int P_PARITY0 = 2064;      // first P parity byte of each column/plane
constexpr int P_PARITY1 = 2150;      // second P parity byte
constexpr int Q_AREA_BYTES = 2236;   // data and P parity, read along diagonals
constexpr int Q_PARITY0 = 2236;
constexpr int Q_PARITY1 = 2288;

// Adds the contributions of data byte x to two parity bytes whose weights
// have the logarithms c0 and c1.
inline void Accumulate(uint8_t x, uint8_t c0, uint8_t c1, uint8_t &parity0, uint8_t &parity1)
{
    if (x == 0)
        return;
    const int log = GfLog256[x];
    int s0 = log + c0;
    int s1 = log + c1;
    if (s0 >= 255)
        s0 -= 255;
    if (s1 >= 255)
        s1 -= 255;
    parity0 ^= GfExp256[s0];
    parity1 ^= GfExp256[s1];
}

} // namespace

int ComputeEccPReference(uint8_t *h)
{
    memset(h + P_PARITY0, 0, 172);
    for (int c = 0; c < 43; ++c)
        for (int r = 0; r < 24; ++r)
            for (int b = 0; b < 2; ++b)
                Accumulate(h[86 * r + 2 * c + b], EccPCoeff0[r], EccPCoeff1[r], h[P_PARITY0 + 2 * c + b],
                           h[P_PARITY1 + 2 * c + b]);
    return 0;
}

int ComputeEccQReference(uint8_t *h)
{
    memset(h + Q_PARITY0, 0, 104);
    for (int d = 0; d < 26; ++d)
        for (int j = 0; j < 43; ++j)
            for (int b = 0; b < 2; ++b)
                Accumulate(h[(86 * d + 88 * j + b) % Q_AREA_BYTES], EccQCoeff0[j], EccQCoeff1[j],
                           h[Q_PARITY0 + 2 * d + b], h[Q_PARITY1 + 2 * d + b]);
    return 0;
}
