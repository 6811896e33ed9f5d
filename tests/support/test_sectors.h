// Sectors of every kind built with the codec, and images of them in memory:
// portable, so the native suites and the dialog suites under Wine share them.
#pragma once

#include <dravonis/codec.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using Sector = std::array<uint8_t, CD_SECTOR_SIZE>;

enum { FIRST_ADDRESS = 150 };

// A correct sector of the kind for address. Its subheader (Mode 2 kinds)
// and data follow from the address, so every sector of an image differs.
inline Sector MakeSector(int kind, uint32_t address)
{
    Sector s{};
    uint32_t x = address * 2654435761u + 12345u;
    for (int i = 16; i < CD_SECTOR_SIZE; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<uint8_t>(x >> 24);
    }
    if (kind == SECTOR_MODE2_FORM1 || kind == SECTOR_MODE2_FORM2) {
        const uint8_t submode = kind == SECTOR_MODE2_FORM2 ? 0x20 : 0x08;
        const uint8_t subheader[4] = {0x01, 0x00, submode, 0x00};
        for (int i = 0; i < 4; ++i)
            s[16 + i] = s[20 + i] = subheader[i];
    }
    BuildSector(s.data(), kind, static_cast<int>(address));
    return s;
}

// Four wrong bytes where two P codewords cross two Q codewords (the P
// area's word columns c0 + 2g and c0 + 2g + 1, diagonals 5g and 5g + 3, of
// plane b), for g from 0 to rectangles - 1: two on each codeword, which its
// checks cannot place and the crossings of the failing codewords bury, so
// the parity alone corrects none of them; as erasures, each codeword's two
// checks fill its two. Bytes 16..23 are spared from column 6 on.
inline void DamageRectangles(uint8_t *sector, int rectangles, int c0, int b)
{
    for (int g = 0; g < rectangles; ++g)
        for (int c : {c0 + 2 * g, c0 + 2 * g + 1})
            for (int d : {5 * g, 5 * g + 3})
                sector[12 + 86 * ((d + c) % 26) + 2 * c + b] ^= static_cast<uint8_t>(0x5A + g);
}

inline uint64_t SectorOffset(uint32_t address)
{
    return static_cast<uint64_t>(address - FIRST_ADDRESS) * CD_SECTOR_SIZE;
}

// An image in memory: sectors[i] holds address 150 + i, then the bytes of a
// trailing partial sector, if any.
struct TestImage {
    std::vector<Sector> sectors;
    std::vector<uint8_t> tail;

    // count correct sectors of one kind.
    static TestImage Clean(int count, int kind = SECTOR_MODE2_FORM1)
    {
        TestImage image;
        for (int i = 0; i < count; ++i)
            image.sectors.push_back(MakeSector(kind, FIRST_ADDRESS + static_cast<uint32_t>(i)));
        return image;
    }

    Sector &At(uint32_t address) { return sectors.at(address - FIRST_ADDRESS); }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        for (const Sector &s : sectors)
            bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    }

    void WriteTo(const std::string &path) const
    {
        const std::vector<uint8_t> bytes = Bytes();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
};
