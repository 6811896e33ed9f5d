// Twin sectors: a second sector W that passes every check beside a built
// one O, made from the code's own structure, and the damaged sectors
// between them from which a decoder could reach either. The correction
// suites, and the command line's, prove that neither is ever chosen.
#pragma once

#include <dravonis/codec.h>
#include "damage_classes.h"

#include <array>
#include <bitset>
#include <algorithm>
#include <cstdint>
#include <random>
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

// Bytes at the sector positions at (at most 8, all covered by the EDC), not
// all zero, whose EDC contribution is zero: a nonzero solution of 32
// equations (the EDC's bits) in 8 unknowns per byte; all zero when there is
// none.
inline std::vector<uint8_t> EdcNeutralAt(const std::vector<int> &at, int edcFirst, int edcLast)
{
    const int unknowns = 8 * static_cast<int>(at.size());
    // Column u of the system: the EDC of a sector that is zero but for bit
    // u % 8 of byte at[u / 8].
    std::array<uint32_t, 64> columns{};
    for (int u = 0; u < unknowns; ++u) {
        std::array<uint8_t, CD_SECTOR_SIZE> s{};
        s[static_cast<size_t>(at[static_cast<size_t>(u / 8)])] = static_cast<uint8_t>(1 << (u % 8));
        columns[static_cast<size_t>(u)] = ComputeEdc(s.data(), edcFirst, edcLast);
    }
    // Gaussian elimination on the columns; the combination of each column
    // with the earlier ones is kept, so a column that reduces to zero gives
    // a solution.
    std::array<std::bitset<64>, 64> made{};
    std::array<int, 32> pivotOf{};
    pivotOf.fill(-1);
    std::vector<uint8_t> bytes(at.size());
    for (int u = 0; u < unknowns; ++u) {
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
            for (int w = 0; w < unknowns; ++w)
                if (made[static_cast<size_t>(u)][static_cast<size_t>(w)])
                    bytes[static_cast<size_t>(w / 8)] ^= static_cast<uint8_t>(1 << (w % 8));
            return bytes;
        }
    }
    return std::vector<uint8_t>(at.size()); // none: all zero
}

// The five bytes of the column kGColumn, plane kGPlane, rows kGRows.
inline std::vector<int> TwinColumnBytes()
{
    std::vector<int> at;
    for (const int row : kGRows)
        at.push_back(damage::PAreaByte(row, kGColumn, kGPlane));
    return at;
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
    const std::vector<int> at = TwinColumnBytes();
    const std::vector<uint8_t> g = EdcNeutralAt(at, edcFirst, edcLast);
    for (size_t i = 0; i < at.size(); ++i)
        t.other[static_cast<size_t>(at[i])] ^= g[i];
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

namespace rivals {

// A second sound sector beside an original, and what lies between them.
struct Pair {
    std::array<uint8_t, CD_SECTOR_SIZE> original, other;
    std::vector<int> differing; // bytes of 16..2351 where they differ
};

inline Pair Between(const std::array<uint8_t, CD_SECTOR_SIZE> &original,
                    const std::array<uint8_t, CD_SECTOR_SIZE> &other)
{
    Pair pair{original, other, {}};
    for (int i = 16; i < CD_SECTOR_SIZE; ++i)
        if (original[static_cast<size_t>(i)] != other[static_cast<size_t>(i)])
            pair.differing.push_back(i);
    return pair;
}

// What a rival family is built from: the original, built as kind for
// address, and the range its EDC covers.
struct Setting {
    int kind;
    uint32_t address;
    int edcFirst, edcLast;
};

// A small edit (one to four data bytes) and the codes recomputed for it.
inline Pair Edit(const std::array<uint8_t, CD_SECTOR_SIZE> &original, const Setting &setting, std::mt19937 &rng)
{
    std::array<uint8_t, CD_SECTOR_SIZE> other = original;
    const int dataFirst = setting.kind == SECTOR_MODE1 ? 16 : 24;
    for (int n = damage::Uniform(rng, 1, 4); n > 0; --n)
        other[static_cast<size_t>(damage::Uniform(rng, dataFirst, setting.edcLast))] ^= damage::ErrorValue(rng);
    BuildSector(other.data(), setting.kind, static_cast<int>(setting.address));
    return Between(original, other);
}

// Two data bytes in each of three P columns of one plane, solved so that
// the EDC does not change, and their parity: the rival differs from the
// original in those columns and on their diagonals.
inline Pair ThreeColumns(const std::array<uint8_t, CD_SECTOR_SIZE> &original, const Setting &setting,
                         std::mt19937 &rng)
{
    std::vector<int> at;
    const int plane = damage::Uniform(rng, 0, 1);
    const int first = damage::Uniform(rng, 0, 40);
    for (int c = 0; c < 3; ++c) {
        const int column = (first + c * damage::Uniform(rng, 1, 13)) % 43;
        const int row = damage::Uniform(rng, 1, 11);
        at.push_back(damage::PAreaByte(row, column, plane));
        at.push_back(damage::PAreaByte(row + damage::Uniform(rng, 1, 11), column, plane));
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::array<uint8_t, CD_SECTOR_SIZE> other = original;
    const std::vector<uint8_t> g = twins::EdcNeutralAt(at, setting.edcFirst, setting.edcLast);
    for (size_t i = 0; i < at.size(); ++i)
        other[static_cast<size_t>(at[i])] ^= g[i];
    BuildSector(other.data(), setting.kind, static_cast<int>(setting.address));
    return Between(original, other);
}

// The twin of twin_sectors: one column of five bytes.
inline Pair TwinColumn(const std::array<uint8_t, CD_SECTOR_SIZE> &original, const Setting &setting, std::mt19937 &)
{
    const twins::Twins t = twins::MakeTwins(original, setting.kind, setting.address, setting.edcFirst, setting.edcLast);
    return Between(t.original, t.other);
}

// The zero sector (Form 1 only: it passes at every address).
inline Pair ZeroSector(const std::array<uint8_t, CD_SECTOR_SIZE> &original, const Setting &setting, std::mt19937 &)
{
    std::array<uint8_t, CD_SECTOR_SIZE> other{};
    BuildSector(other.data(), setting.kind, static_cast<int>(setting.address));
    return Between(original, other);
}

struct Family {
    const char *name;
    Pair (*make)(const std::array<uint8_t, CD_SECTOR_SIZE> &original, const Setting &setting, std::mt19937 &rng);
    bool form1Only;
};

inline const Family kFamilies[] = {
    {"an edit and its codes", Edit, false},
    {"three P columns of a plane", ThreeColumns, false},
    {"a column of five bytes", TwinColumn, false},
    {"the zero sector", ZeroSector, true},
};

// A damaged sector nearer the original: fewer than half of the differing
// bytes taken from the other (at least one).
inline std::array<uint8_t, CD_SECTOR_SIZE> NearerTheOriginal(const Pair &pair, std::mt19937 &rng)
{
    std::vector<int> bytes = pair.differing;
    std::shuffle(bytes.begin(), bytes.end(), rng);
    const int most = (static_cast<int>(bytes.size()) - 1) / 2;
    const int taken = most < 1 ? 1 : damage::Uniform(rng, 1, most);
    std::array<uint8_t, CD_SECTOR_SIZE> damaged = pair.original;
    for (int i = 0; i < taken; ++i)
        damaged[static_cast<size_t>(bytes[static_cast<size_t>(i)])] = pair.other[static_cast<size_t>(bytes[static_cast<size_t>(i)])];
    return damaged;
}

} // namespace rivals
