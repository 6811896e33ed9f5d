// The bytes of a repair's backup as the tests change them on purpose: its
// layout, little-endian fields, and its checksums set again after a change,
// worked out apart from the program (CRC-32 of IEEE 802.3, bit by bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The header, a record of the current format and one of the first format.
enum { BACKUP_HEADER = 24, BACKUP_RECORD = 2364, BACKUP_OLD_RECORD = 2356 };

inline uint32_t ReferenceCrc32(const uint8_t *bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

inline uint64_t GetLe(const uint8_t *at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

inline void PutLe(uint8_t *at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every checksum of a backup set again after a deliberate change, so that
// the check behind them is the one reached.
inline void Reseal(std::vector<uint8_t> &b)
{
    PutLe(b.data() + 20, ReferenceCrc32(b.data(), 20), 4);
    for (size_t at = BACKUP_HEADER; at + BACKUP_RECORD <= b.size(); at += BACKUP_RECORD)
        PutLe(b.data() + at + BACKUP_RECORD - 4, ReferenceCrc32(b.data() + at, BACKUP_RECORD - 4), 4);
}
