// What a scan of an image must list, worked out apart from the pass: every
// whole Form 1 sector from address 172 that differs from its rebuilt copy,
// provided the image starts with a raw Mode 2 sector.
#pragma once

#include "codec.h"
#include "engine.h"

#include <cstring>
#include <vector>

inline std::vector<uint32_t> ExpectedRows(const std::vector<uint8_t> &bytes)
{
    std::vector<uint32_t> rows;
    if (bytes.size() < CD_SUBHEADER_OFFSET || memcmp(bytes.data(), SyncPattern, CD_SYNC_SIZE) != 0 ||
        bytes[CD_MODE_OFFSET] != 2)
        return rows;
    const uint64_t whole = bytes.size() / CD_SECTOR_SIZE;
    for (uint64_t address = SCAN_FIRST_ADDRESS; address < 150 + whole; ++address) {
        const uint8_t *stored = bytes.data() + (address - 150) * CD_SECTOR_SIZE;
        if (!IsForm1Sector(stored))
            continue;
        uint8_t rebuilt[CD_SECTOR_SIZE];
        memcpy(rebuilt, stored, CD_SECTOR_SIZE);
        RebuildForm1Sector(rebuilt, static_cast<int>(address));
        if (memcmp(rebuilt, stored, CD_SECTOR_SIZE) != 0)
            rows.push_back(static_cast<uint32_t>(address));
    }
    return rows;
}

// The sector of address as RebuildForm1Sector makes it from the stored one.
inline std::vector<uint8_t> RebuiltSector(const std::vector<uint8_t> &bytes, uint32_t address)
{
    const uint8_t *stored = bytes.data() + static_cast<size_t>(address - 150) * CD_SECTOR_SIZE;
    std::vector<uint8_t> sector(stored, stored + CD_SECTOR_SIZE);
    RebuildForm1Sector(sector.data(), static_cast<int>(address));
    return sector;
}
