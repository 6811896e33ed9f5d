// What a scan must list, worked out apart from the engine: every whole
// Form 1 sector from address 172 that differs in any byte from its copy
// rebuilt by the codec's reference builder, the plain loop of one sector at
// a time, unless it is no data sector at all (its sync and header both
// wrong, and its codes confirm nothing of its data), a dumper's fill (every
// byte one value), or a Form 2 sector that lost its form bit (its Form 2
// EDC, with the bit set back, matches): what the dialog lists.
#pragma once

#include <dravonis/codec.h>
#include "codec/codec_reference.h"
#include "engine/scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

// True when a scan lists this stored sector of that address.
inline bool ReferenceListsSector(const uint8_t *stored, uint32_t address)
{
    if (!IsForm1Sector(stored) || std::all_of(stored, stored + CD_SECTOR_SIZE, [&](uint8_t b) { return b == *stored; }))
        return false;
    uint8_t form2[CD_SECTOR_SIZE];
    memcpy(form2, stored, CD_SECTOR_SIZE);
    form2[18] |= 0x20;
    form2[22] |= 0x20;
    const uint32_t form2Edc = stored[2348] | stored[2349] << 8 | stored[2350] << 16 | uint32_t{stored[2351]} << 24;
    if (form2Edc != 0 && form2Edc == ComputeEdcReference(form2, 16, 2347))
        return false;
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, stored, CD_SECTOR_SIZE);
    RebuildForm1SectorReference(rebuilt, static_cast<int>(address));
    if (memcmp(rebuilt, stored, CD_SECTOR_SIZE) == 0)
        return false;
    // Bytes that pass the Form 1 test by chance (audio): neither the sync
    // nor the header of the address, and no code that confirms the data.
    const bool syncWrong = memcmp(stored, SyncPattern, CD_SYNC_SIZE) != 0;
    const bool addressWrong = memcmp(stored + CD_SYNC_SIZE, rebuilt + CD_SYNC_SIZE, 3) != 0;
    return !(syncWrong && addressWrong && DiagnoseForm1Sector(stored, address, nullptr) == SECTOR_DIAGNOSIS_DATA);
}

// The rows of an image file's bytes, up to the first sector that reaches
// the unreadable byte (-1: none). With probe, nothing for a file that does
// not begin with a raw Mode 2 sector.
// True when the bytes are an image of 2448-byte sectors (2352 and 96 of
// subchannel), which the probe refuses: of the 15 places after the first
// sector, at least 8 hold a sync pattern, more of them every 2448 bytes than
// every 2352; or, with fewer either way, the size is a multiple of 2448 and
// not of 2352.
inline bool ReferenceIs2448(const std::vector<uint8_t> &bytes)
{
    const auto syncAt = [&](uint64_t at) {
        return at + CD_SECTOR_SIZE <= bytes.size() && memcmp(bytes.data() + at, SyncPattern, CD_SYNC_SIZE) == 0;
    };
    if (bytes.size() < 2448 || !syncAt(0))
        return false;
    int wide = 0, narrow = 0;
    for (uint64_t k = 1; k < 16; ++k) {
        wide += syncAt(k * 2448);
        narrow += syncAt(k * CD_SECTOR_SIZE);
    }
    if (wide >= 8 || narrow >= 8)
        return wide > narrow;
    return bytes.size() % 2448 == 0 && bytes.size() % CD_SECTOR_SIZE != 0;
}

inline std::vector<uint32_t> ReferenceRows(const std::vector<uint8_t> &bytes, int64_t unreadableAt = -1,
                                           bool probe = false)
{
    std::vector<uint32_t> rows;
    if (probe && (bytes.size() < CD_SUBHEADER_OFFSET || memcmp(bytes.data(), SyncPattern, CD_SYNC_SIZE) != 0 ||
                  bytes[CD_MODE_OFFSET] != 2 || ReferenceIs2448(bytes)))
        return rows;
    for (uint64_t address = SCAN_FIRST_ADDRESS;; ++address) {
        const uint64_t offset = (address - 150) * CD_SECTOR_SIZE;
        if (offset + CD_SECTOR_SIZE > bytes.size())
            break;
        if (unreadableAt >= 0 && static_cast<uint64_t>(unreadableAt) < offset + CD_SECTOR_SIZE)
            break;
        if (ReferenceListsSector(bytes.data() + offset, static_cast<uint32_t>(address)))
            rows.push_back(static_cast<uint32_t>(address));
    }
    return rows;
}

// The sector of address as a regeneration makes it from the stored one.
inline std::vector<uint8_t> RebuiltSector(const std::vector<uint8_t> &bytes, uint32_t address)
{
    const uint8_t *stored = bytes.data() + static_cast<size_t>(address - 150) * CD_SECTOR_SIZE;
    std::vector<uint8_t> sector(stored, stored + CD_SECTOR_SIZE);
    RebuildForm1SectorReference(sector.data(), static_cast<int>(address));
    return sector;
}
