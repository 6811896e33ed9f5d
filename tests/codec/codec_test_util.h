// Helpers shared by the codec suites: field arithmetic done bit by bit (so
// the tests never lean on the tables they check) and sector fixtures.
#pragma once

#include <dravonis/codec.h>
#include "codec/codec_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using Sector = std::array<uint8_t, CD_SECTOR_SIZE>;

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1, shift and add.
inline uint8_t GfMulBitwise(uint8_t a, uint8_t b)
{
    unsigned product = 0, x = a;
    for (; b; b >>= 1) {
        if (b & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

inline uint8_t GfPowBitwise(int n)
{
    uint8_t v = 1;
    for (int i = 0; i < n; ++i)
        v = GfMulBitwise(v, 2);
    return v;
}

// The bytes of P codeword (column c, plane b) and of Q codeword (diagonal d,
// plane b) of the ECC area h (sector byte 12 on), data first, then parity.
inline std::vector<uint8_t> PCodeword(const uint8_t *h, int c, int b)
{
    std::vector<uint8_t> v;
    for (int r = 0; r < 24; ++r)
        v.push_back(h[86 * r + 2 * c + b]);
    v.push_back(h[2064 + 2 * c + b]);
    v.push_back(h[2150 + 2 * c + b]);
    return v;
}

inline std::vector<uint8_t> QCodeword(const uint8_t *h, int d, int b)
{
    std::vector<uint8_t> v;
    for (int j = 0; j < 43; ++j)
        v.push_back(h[(86 * d + 88 * j + b) % 2236]);
    v.push_back(h[2236 + 2 * d + b]);
    v.push_back(h[2288 + 2 * d + b]);
    return v;
}

// Both check sums of one codeword: s0 = sum v_i, s1 = sum alpha^(n-1-i) v_i.
struct CodewordSyndromes {
    uint8_t s0, s1;
};

inline CodewordSyndromes SyndromesBitwise(const std::vector<uint8_t> &v)
{
    const int n = static_cast<int>(v.size());
    CodewordSyndromes s = {0, 0};
    for (int i = 0; i < n; ++i) {
        s.s0 ^= v[i];
        s.s1 ^= GfMulBitwise(GfPowBitwise(n - 1 - i), v[i]);
    }
    return s;
}

inline Sector RandomSector(std::mt19937 &rng)
{
    Sector s;
    for (auto &b : s)
        b = static_cast<uint8_t>(rng());
    return s;
}

// A Form 1 sector: random subheader (form bit clear, copies equal) and data.
inline Sector RandomForm1Content(std::mt19937 &rng)
{
    Sector s = RandomSector(rng);
    s[18] &= static_cast<uint8_t>(~0x20);
    for (int i = 0; i < 4; ++i)
        s[20 + i] = s[16 + i];
    return s;
}

// Bytes of 16..2351 in which two sectors differ: what a correction reports
// as changed.
inline int ChangedBytes(const Sector &a, const Sector &b)
{
    int n = 0;
    for (int i = 16; i < CD_SECTOR_SIZE; ++i)
        n += a[i] != b[i];
    return n;
}

// The codec's EDC, ECC and builder routines as one set: the fast ones of
// codec.h and the reference ones of codec_reference.h. Suites that check the
// codec's behaviour run over both.
struct CodecRoutines {
    const char *name;
    uint32_t (*edc)(const uint8_t *, int, int);
    int (*eccP)(uint8_t *);
    int (*eccQ)(uint8_t *);
    int (*build)(uint8_t *, int, uint32_t);
    int (*rebuild)(uint8_t *, uint32_t);
};

inline const CodecRoutines kCodecRoutines[] = {
    {"fast", ComputeEdc, ComputeEccP, ComputeEccQ, BuildSector, RebuildForm1Sector},
    {"reference", ComputeEdcReference, ComputeEccPReference, ComputeEccQReference, BuildSectorReference,
     RebuildForm1SectorReference},
};

inline void PrintTo(const CodecRoutines &routines, std::ostream *os)
{
    *os << routines.name;
}

class CodecTest : public ::testing::TestWithParam<CodecRoutines> {};

inline std::string CodecRoutinesName(const ::testing::TestParamInfo<CodecRoutines> &info)
{
    return info.param.name;
}

#define INSTANTIATE_FOR_FAST_AND_REFERENCE(suite) \
    INSTANTIATE_TEST_SUITE_P(Codec, suite, ::testing::ValuesIn(kCodecRoutines), CodecRoutinesName)
