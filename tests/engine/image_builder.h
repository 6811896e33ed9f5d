// Raw images for the engine suites: sectors of every kind built with the
// codec, written to real files in a temporary folder.
#pragma once

#include "codec.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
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

inline std::vector<uint8_t> ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Sector ReadSectorAt(const std::string &path, uint32_t address)
{
    Sector s{};
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(SectorOffset(address)));
    in.read(reinterpret_cast<char *>(s.data()), CD_SECTOR_SIZE);
    if (in.gcount() != CD_SECTOR_SIZE)
        throw std::runtime_error("short sector in " + path);
    return s;
}

// Writes one sector in place; the file must exist.
inline void WriteSectorAt(const std::string &path, uint32_t address, const Sector &s)
{
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(SectorOffset(address)));
    out.write(reinterpret_cast<const char *>(s.data()), CD_SECTOR_SIZE);
    if (!out)
        throw std::runtime_error("cannot write a sector of " + path);
}

// A sparse image of sectorCount sectors: zero bytes (Mode 0 headers without
// sync, never Form 1) except for the given sectors. Costs no disk space for
// the holes, so images past 2 GiB are cheap.
inline void WriteSparseImage(const std::string &path, uint64_t sectorCount,
                             const std::vector<std::pair<uint32_t, Sector>> &sectors)
{
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(path, sectorCount * CD_SECTOR_SIZE);
    for (const auto &[address, s] : sectors)
        WriteSectorAt(path, address, s);
}

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravonis-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
