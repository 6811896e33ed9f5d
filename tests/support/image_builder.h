// Raw images for the engine suites: sectors of every kind built with the
// codec, written to real files in a temporary folder.
#pragma once

#include "test_sectors.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// The 2048-byte blocks of a plain ISO image laid into raw sectors from
// address 150, each with its codes: Mode 2 Form 1 (subheader of a data
// sector) or Mode 1.
inline TestImage RawImageOfIso(const std::vector<uint8_t> &iso, int kind)
{
    TestImage raw;
    const size_t data = kind == SECTOR_MODE1 ? CD_MODE1_DATA_OFFSET : CD_FORM1_DATA_OFFSET;
    for (size_t at = 0; at < iso.size(); at += CD_FORM1_DATA_SIZE) {
        Sector s{};
        if (kind != SECTOR_MODE1)
            s[18] = s[22] = 0x08;
        std::copy(iso.begin() + at, iso.begin() + std::min(iso.size(), at + CD_FORM1_DATA_SIZE), s.begin() + data);
        BuildSector(s.data(), kind, static_cast<int>(FIRST_ADDRESS + raw.sectors.size()));
        raw.sectors.push_back(s);
    }
    return raw;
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
