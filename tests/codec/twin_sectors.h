// Twin sectors: a second sector W that passes every check beside a built
// one O, made from the code's own structure, and the damaged sectors
// between them from which a decoder could reach either. The correction
// suites, and the command line's, prove that neither is ever chosen.
#pragma once

#include <dravonis/codec.h>
#include "damage_classes.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace twins {

// A second sector W that passes every check, built from the code's own
// structure: data bytes d_1..d_5 in one P column, the P parity of that
// column and the Q parity of each of their diagonals, with the d_i solved
// (over GF(2), bit by bit) so that the EDC does not change. W = O + G then
// has O's EDC, and its P and Q parity are what the builder gives it.

// Rows of the P column that carry G's data bytes (all in the user data).
constexpr int kGRows[5] = {2, 7, 11, 16, 20};
constexpr int kGColumn = 10, kGPlane = 0;

// The five data bytes, not all zero, whose EDC contribution is zero: a
// nonzero solution of 32 equations (the EDC's bits) in 40 unknowns.
inline std::array<uint8_t, 5> EdcNeutralBytes(int edcFirst, int edcLast)
{
    // Column u of the system: the EDC of a sector that is zero but for bit
    // u % 8 of byte u / 8.
    std::array<uint32_t, 40> columns{};
    for (int u = 0; u < 40; ++u) {
        std::array<uint8_t, CD_SECTOR_SIZE> s{};
        s[damage::PAreaByte(kGRows[u / 8], kGColumn, kGPlane)] = static_cast<uint8_t>(1 << (u % 8));
        columns[static_cast<size_t>(u)] = ComputeEdc(s.data(), edcFirst, edcLast);
    }
    // Gaussian elimination on the columns; the combination of each column
    // with the earlier ones is kept, so a column that reduces to zero gives
    // a solution.
    std::array<std::bitset<40>, 40> made{};
    std::array<int, 32> pivotOf{};
    pivotOf.fill(-1);
    for (int u = 0; u < 40; ++u) {
        made[static_cast<size_t>(u)].set(static_cast<size_t>(u));
        uint32_t v = columns[static_cast<size_t>(u)];
        for (int bit = 31; bit >= 0 && v != 0; --bit) {
            if (!(v >> bit & 1))
                continue;
            const int p = pivotOf[static_cast<size_t>(bit)];
            if (p < 0) {
                pivotOf[static_cast<size_t>(bit)] = u;
                break;
            }
            v ^= columns[static_cast<size_t>(p)];
            made[static_cast<size_t>(u)] ^= made[static_cast<size_t>(p)];
        }
        columns[static_cast<size_t>(u)] = v;
        if (v == 0) {
            std::array<uint8_t, 5> bytes{};
            for (int w = 0; w < 40; ++w)
                if (made[static_cast<size_t>(u)][static_cast<size_t>(w)])
                    bytes[static_cast<size_t>(w / 8)] ^= static_cast<uint8_t>(1 << (w % 8));
            return bytes;
        }
    }
    return {};  // none: all zero
}

struct Twins {
    std::array<uint8_t, CD_SECTOR_SIZE> original, other;
    std::vector<int> columnBytes, qParityBytes; // where they differ
};

// O is original, a sector built as kind for address, whose EDC covers bytes
// edcFirst..edcLast.
inline Twins MakeTwins(const std::array<uint8_t, CD_SECTOR_SIZE> &original, int kind, uint32_t address, int edcFirst,
                       int edcLast)
{
    Twins t;
    t.original = original;
    t.other = t.original;
    const std::array<uint8_t, 5> g = EdcNeutralBytes(edcFirst, edcLast);
    for (int i = 0; i < 5; ++i)
        t.other[static_cast<size_t>(damage::PAreaByte(kGRows[i], kGColumn, kGPlane))] ^= g[static_cast<size_t>(i)];
    BuildSector(t.other.data(), kind, static_cast<int>(address));
    for (int i = 16; i < CD_SECTOR_SIZE; ++i) {
        if (t.original[static_cast<size_t>(i)] == t.other[static_cast<size_t>(i)])
            continue;
        (i < CD_ECC_Q_OFFSET ? t.columnBytes : t.qParityBytes).push_back(i);
    }
    return t;
}

// W's column but for its first data byte, with O's Q parity: 6 bytes from
// O and 15 from W, and its data fails the EDC. The P codeword of the column
// points at the one byte that would make it W's column; a decoder that
// trusts that, and then the column that passes, fills the Q parity to fit
// and reaches W. The Q codewords with one error each in the column lead
// back to O. Both pass every check: the sector is left, diagnosed DATA and
// marked ambiguous, never rewritten as W.
inline std::array<uint8_t, CD_SECTOR_SIZE> TrustedColumn(const Twins &t)
{
    std::array<uint8_t, CD_SECTOR_SIZE> damaged = t.original;
    for (size_t i = 1; i < t.columnBytes.size(); ++i)
        damaged[static_cast<size_t>(t.columnBytes[i])] = t.other[static_cast<size_t>(t.columnBytes[i])];
    return damaged;
}

} // namespace twins
