// The kinds of damage a read of a scratched or worn disc leaves in a raw
// sector, as random generators: the correction suites check every result of
// each, and bench/restore_rates measures how often each is restored. Each
// generator damages a built sector in place (never bytes 0..15, which the
// correction rewrites from the address anyway).
#pragma once

#include <dravonis/codec.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace damage {

// The two kinds of sector the decoder corrects, as the suites and the
// benchmarks call it.
struct SectorCodes {
    const char *name;
    int kind;
    int (*correct)(uint8_t *, uint32_t);
    int (*diagnose)(const uint8_t *, uint32_t, int *, int *);
    int edcFirst, edcLast; // what the EDC covers
};

inline const SectorCodes kForm1Codes = {"Form 1", SECTOR_MODE2_FORM1, CorrectForm1Sector,
                                        DiagnoseForm1SectorAmbiguity, 16, 2071};
inline const SectorCodes kMode1Codes = {"Mode 1", SECTOR_MODE1, CorrectMode1Sector, DiagnoseMode1SectorAmbiguity,
                                        0, 2063};

// Sector byte of P-area word (row r, column c), plane b: the P codeword of
// index 2c + b holds rows 0..25 of it.
inline int PAreaByte(int r, int c, int b)
{
    return 12 + 86 * r + 2 * c + b;
}

// Sector byte at position i (0..25) of P codeword k (0..85).
inline int PCodewordByte(int k, int i)
{
    return 12 + 86 * i + k;
}

// Sector byte at position j (0..44) of Q codeword m (0..51): the diagonal,
// then the two Q parity bytes.
inline int QCodewordByte(int m, int j)
{
    if (j < 43)
        return 12 + (86 * (m >> 1) + 88 * j + (m & 1)) % 2236;
    return (j == 43 ? CD_ECC_Q_OFFSET : CD_ECC_Q_OFFSET + 52) + m;
}

inline int Uniform(std::mt19937 &rng, int first, int last)
{
    return std::uniform_int_distribution<int>(first, last)(rng);
}

// A random nonzero error value.
inline uint8_t ErrorValue(std::mt19937 &rng)
{
    return static_cast<uint8_t>(Uniform(rng, 1, 255));
}

// A run of length bytes, each hit by a nonzero error, starting anywhere in
// 16..2351 where it fits.
inline void Burst(uint8_t *s, std::mt19937 &rng, int length)
{
    const int first = Uniform(rng, 16, CD_SECTOR_SIZE - length);
    for (int i = first; i < first + length; ++i)
        s[i] ^= ErrorValue(rng);
}

// A damaged codeword: read as zeros (a dropout) or as garbage, every byte.
inline void DamageCodeword(uint8_t *s, std::mt19937 &rng, bool isP, int index, bool zeroed)
{
    const int n = isP ? 26 : 45;
    for (int i = 0; i < n; ++i) {
        const int at = isP ? PCodewordByte(index, i) : QCodewordByte(index, i);
        if (at >= 16)
            s[at] = zeroed ? 0 : static_cast<uint8_t>(s[at] ^ ErrorValue(rng));
    }
}

// count different bytes of first..last, each hit by a nonzero error.
inline void Scatter(uint8_t *s, std::mt19937 &rng, int count, int first, int last)
{
    std::vector<int> hit;
    while (static_cast<int>(hit.size()) < count) {
        const int at = Uniform(rng, first, last);
        if (std::find(hit.begin(), hit.end(), at) != hit.end())
            continue;
        hit.push_back(at);
        s[at] ^= ErrorValue(rng);
    }
}

struct Class {
    const char *name;
    void (*damage)(uint8_t *sector, std::mt19937 &rng);
};

inline void Burst87To129(uint8_t *s, std::mt19937 &rng)
{
    Burst(s, rng, Uniform(rng, 87, 129));
}

inline void Burst130To200(uint8_t *s, std::mt19937 &rng)
{
    Burst(s, rng, Uniform(rng, 130, 200));
}

inline void ZeroedPCodeword(uint8_t *s, std::mt19937 &rng)
{
    DamageCodeword(s, rng, true, Uniform(rng, 0, 85), true);
}

inline void ZeroedQCodeword(uint8_t *s, std::mt19937 &rng)
{
    DamageCodeword(s, rng, false, Uniform(rng, 0, 51), true);
}

// Two P codewords of one plane, each zeroed or garbled.
inline void TwoPCodewordsOfAPlane(uint8_t *s, std::mt19937 &rng)
{
    const int plane = Uniform(rng, 0, 1);
    const int a = Uniform(rng, 0, 42), b = (a + Uniform(rng, 1, 42)) % 43;
    for (int column : {a, b})
        DamageCodeword(s, rng, true, 2 * column + plane, Uniform(rng, 0, 1) == 0);
}

// Two or three different codewords of either code and plane.
inline void TwoOrThreeCodewords(uint8_t *s, std::mt19937 &rng)
{
    const int count = Uniform(rng, 2, 3);
    int chosen[3] = {-1, -1, -1};
    for (int n = 0; n < count;) {
        const int pick = Uniform(rng, 0, 86 + 52 - 1); // 0..85 P, then Q
        if (pick == chosen[0] || pick == chosen[1])
            continue;
        chosen[n++] = pick;
        const bool isP = pick < 86;
        DamageCodeword(s, rng, isP, isP ? pick : pick - 86, Uniform(rng, 0, 1) == 0);
    }
}

// 41..60 bytes anywhere past the subheader.
inline void Random41To60(uint8_t *s, std::mt19937 &rng)
{
    Scatter(s, rng, Uniform(rng, 41, 60), 24, CD_SECTOR_SIZE - 1);
}

// ---- Dropouts: bytes read as zeros -------------------------------------
//
// A drive that loses the signal returns zeros. On a sector of sparse or
// zero data that pulls the sector towards the zero sector, which passes
// every Form 1 check at every address.

inline void ZeroRun(uint8_t *s, int first, int last)
{
    for (int i = first; i <= last; ++i)
        s[i] = 0;
}

inline void ZeroDropout87To300(uint8_t *s, std::mt19937 &rng)
{
    const int length = Uniform(rng, 87, 300);
    const int first = Uniform(rng, 16, CD_SECTOR_SIZE - length);
    ZeroRun(s, first, first + length - 1);
}

// The last data bytes, the EDC and all the parity.
inline void TailZeroed(uint8_t *s, std::mt19937 &)
{
    ZeroRun(s, 2056, CD_SECTOR_SIZE - 1);
}

// The end of the data, the EDC and the P parity.
inline void Zeroed2048To2247(uint8_t *s, std::mt19937 &)
{
    ZeroRun(s, 2048, 2247);
}

// A dropout over the EDC and the first P parity rows, and scattered
// errors elsewhere: EDC and parity both hit.
inline void ZeroDropoutOverCodes(uint8_t *s, std::mt19937 &rng)
{
    const int first = Uniform(rng, 2040, 2080);
    ZeroRun(s, first, first + Uniform(rng, 40, 120));
    Scatter(s, rng, Uniform(rng, 1, 8), 24, CD_SECTOR_SIZE - 1);
}

inline const Class kDropouts[] = {
    {"zero dropout 87-300 bytes", ZeroDropout87To300},
    {"tail from 2056 zeroed", TailZeroed},
    {"bytes 2048-2247 zeroed", Zeroed2048To2247},
    {"zero dropout over the EDC, scattered bytes", ZeroDropoutOverCodes},
};

// ---- What a sector holds before it is built ----------------------------

struct Content {
    const char *name;
    void (*fill)(uint8_t *sector, std::mt19937 &rng); // bytes 16..2351
};

inline void DataSubheader(uint8_t *s)
{
    const uint8_t subheader[4] = {0x00, 0x00, 0x08, 0x00}; // submode: data
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 4; ++i)
            s[16 + 4 * copy + i] = subheader[i];
}

// Random data with a Form 1 subheader (copies equal, form bit clear).
inline void RandomContent(uint8_t *s, std::mt19937 &rng)
{
    for (int i = 16; i < CD_SECTOR_SIZE; ++i)
        s[i] = static_cast<uint8_t>(rng());
    s[18] &= static_cast<uint8_t>(~0x20);
    for (int i = 0; i < 4; ++i)
        s[20 + i] = s[16 + i];
}

// The last sector of a small file: 60 bytes of data, zeros after them.
inline void SparseContent(uint8_t *s, std::mt19937 &rng)
{
    for (int i = 16; i < CD_SECTOR_SIZE; ++i)
        s[i] = 0;
    DataSubheader(s);
    for (int i = 24; i < 84; ++i)
        s[i] = ErrorValue(rng);
}

// Padding: a data subheader and zero data.
inline void ZeroDataContent(uint8_t *s, std::mt19937 &)
{
    for (int i = 16; i < CD_SECTOR_SIZE; ++i)
        s[i] = 0;
    DataSubheader(s);
}

inline const Content kContents[] = {
    {"random", RandomContent},
    {"sparse", SparseContent},
    {"zero data", ZeroDataContent},
};

inline const Class kClasses[] = {
    {"burst 87-129 bytes", Burst87To129},
    {"burst 130-200 bytes", Burst130To200},
    {"one P codeword zeroed", ZeroedPCodeword},
    {"one Q codeword zeroed", ZeroedQCodeword},
    {"two P codewords of one plane", TwoPCodewordsOfAPlane},
    {"2-3 damaged codewords", TwoOrThreeCodewords},
    {"41-60 random bytes", Random41To60},
};

} // namespace damage
