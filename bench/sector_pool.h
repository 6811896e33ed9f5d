// The sectors the codec benchmarks cycle through: random bytes with a Form 1
// subheader (both copies equal, form bit clear), the same for every run.
#pragma once

#include <dravonis/codec.h>

#include <cstring>
#include <random>
#include <vector>

constexpr int kPool = 64; // sectors cycled through: 150 KB, in L2 like a freshly read block

struct SectorPool {
    std::vector<uint8_t> bytes;
    SectorPool()
        : bytes(static_cast<size_t>(kPool) * CD_SECTOR_SIZE)
    {
        std::mt19937 rng(1);
        for (auto &b : bytes)
            b = static_cast<uint8_t>(rng());
        for (int i = 0; i < kPool; ++i) {
            uint8_t *s = Sector(i);
            s[CD_SUBHEADER_OFFSET + 2] &= static_cast<uint8_t>(~0x20);
            memcpy(s + CD_SUBHEADER_OFFSET + 4, s + CD_SUBHEADER_OFFSET, 4);
        }
    }
    uint8_t *Sector(int i) { return bytes.data() + static_cast<size_t>(i) * CD_SECTOR_SIZE; }
};
