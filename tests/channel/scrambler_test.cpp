/*
 * Scrambles raw sectors in place and checks the result in two ways. Fixed bytes pin down both ends
 * of a zero sector and the four bytes after the sync. An inverse written out here must then bring
 * a random sector back, which ties the XOR to the table entries and to the order of the two steps.
 */
#include "channel_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

// Sync pattern, then zeros (or a Mode 2 header): the sync with each pair
// exchanged, then the table with each pair exchanged.
TEST(ScrambleSector, ZeroSectorCheckValues)
{
    Sector s{};
    std::memcpy(s.data(), SyncPattern, 12);
    EXPECT_EQ(ScrambleSector(s.data()), 0);
    const uint8_t start[28] = {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0x00, 0xFF, 0x80, 0x01, 0x60, 0x00, 0x28, 0x00, 0x1E, 0x00,
                               0x08, 0x80, 0x06, 0x60, 0x02, 0xA8, 0x81, 0xFE};
    const uint8_t end[8] = {0xC4, 0xF6, 0xD3, 0x46, 0xDD, 0x72, 0x99, 0xE5};
    EXPECT_EQ(0, std::memcmp(s.data(), start, sizeof start));
    EXPECT_EQ(0, std::memcmp(s.data() + 2344, end, sizeof end));

    Sector h{};
    std::memcpy(h.data(), SyncPattern, 12);
    const uint8_t header[4] = {0x00, 0x02, 0x00, 0x02};
    std::memcpy(h.data() + 12, header, 4);
    ScrambleSector(h.data());
    // The header is XORed with table bytes 01 80 00 60, giving 01 82 00 62, and then each pair is
    // exchanged.
    const uint8_t scrambledHeader[4] = {0x82, 0x01, 0x62, 0x00};
    EXPECT_EQ(0, std::memcmp(h.data() + 12, scrambledHeader, 4));
}

// Exchange first, XOR second undoes it; nothing outside the sector is touched.
TEST(ScrambleSector, InverseRestoresAndStaysInBounds)
{
    std::mt19937 rng(4101);
    const Sector original = RandomSector(rng);
    std::array<uint8_t, CD_SECTOR_SIZE + 64> buffer;
    buffer.fill(0xA5);
    // Leaves 32 guard bytes on either side, so a stray write next to the sector changes an 0xA5.
    uint8_t *sector = buffer.data() + 32;
    std::memcpy(sector, original.data(), CD_SECTOR_SIZE);

    ScrambleSector(sector);
    EXPECT_NE(0, std::memcmp(sector, original.data(), CD_SECTOR_SIZE));
    // Byte 12 now holds original byte 13 XOR table entry 1, so an XOR before this exchange would
    // use the wrong entries.
    for (int k = 0; k < CD_SECTOR_SIZE; k += 2)
        std::swap(sector[k], sector[k + 1]);
    for (int i = 0; i < 2340; ++i)
        sector[12 + i] ^= ScrambleTable[i];
    EXPECT_EQ(0, std::memcmp(sector, original.data(), CD_SECTOR_SIZE));
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(buffer[i], 0xA5);
        EXPECT_EQ(buffer[32 + CD_SECTOR_SIZE + i], 0xA5);
    }
}
