/*
 * Checks pack parity against fixed packs, then against random payloads with single bytes changed.
 * A finished pack holds payload bytes 0 and 1, two Q symbols, payload bytes 2 to 17 and four P
 * symbols, with parity taken over the low six bits of each byte. EncodePack builds the packs for
 * both tests; the checks return 0 for a match and 1 for a mismatch.
 */
#include "channel_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The payload, at least 18 bytes, is laid flat at the front; the encoders between them move bytes
// 2 to 17 up to positions 4 to 19. Q has to be in place before P is computed over it.
std::vector<uint8_t> EncodePack(const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> pack(PACK_SIZE, 0);
    std::memcpy(pack.data(), payload.data(), PACK_PAYLOAD_SIZE);
    EXPECT_EQ(EncodePackQ(pack.data()), 0);
    EXPECT_EQ(EncodePackP(pack.data()), 0);
    return pack;
}

std::vector<uint8_t> Payload(std::initializer_list<uint8_t> head)
{
    std::vector<uint8_t> p(head);
    p.resize(PACK_PAYLOAD_SIZE, 0);
    return p;
}

} // namespace

TEST(PackParity, CheckValues)
{
    std::vector<uint8_t> counting(PACK_PAYLOAD_SIZE), countingPack = {1, 2, 1, 2};
    for (int i = 0; i < PACK_PAYLOAD_SIZE; ++i)
        counting[i] = static_cast<uint8_t>(i + 1);
    for (int v = 3; v <= 18; ++v)
        countingPack.push_back(static_cast<uint8_t>(v));
    countingPack.insert(countingPack.end(), {21, 22, 29, 14});

    // q starts at position 1, so it gives payload byte 1 and then the two Q symbols. For payload
    // 1, 0, .. the symbols 1, 0, 7, 6 XOR to 0.
    auto withParity = [](uint8_t s0, std::initializer_list<uint8_t> q, std::initializer_list<uint8_t> p) {
        std::vector<uint8_t> pack = {s0};
        pack.insert(pack.end(), q);
        pack.resize(20, 0);
        pack.insert(pack.end(), p);
        return pack;
    };
    const struct {
        const char *name;
        // 0xC1 & 0x3F is 1, so the last case shares the parity of the second while its first byte
        // stays 0xC1.
        std::vector<uint8_t> payload, pack;
    } cases[] = {
        {"all zero", Payload({}), std::vector<uint8_t>(24, 0)},
        {"1, 0, ..", Payload({1}), withParity(1, {0, 7, 6}, {46, 7, 6, 47})},
        {"1, 2, .., 18", counting, countingPack},
        {"63, 0, ..", Payload({63}), withParity(63, {0, 59, 4}, {52, 59, 4, 11})},
        {"0xC1, 0, .. (bits 6, 7 ignored)", Payload({0xC1}), withParity(0xC1, {0, 7, 6}, {46, 7, 6, 47})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pack = EncodePack(c.payload);
        EXPECT_EQ(pack, c.pack);
        EXPECT_EQ(CheckPackQ(pack.data()), 0);
        EXPECT_EQ(CheckPackP(pack.data()), 0);
    }
}

// Arbitrary payload bytes: both checks pass, payload bytes keep bits 6 and 7,
// parity bytes have them clear; a change to the low six bits of any one byte
// fails P (and Q within symbols 0..3), a change to bits 6 and 7 fails nothing.
TEST(PackParity, ChecksSeeExactlyTheSymbols)
{
    std::mt19937 rng(5101);
    for (int trial = 0; trial < 100; ++trial) {
        const std::vector<uint8_t> payload = RandomBytes(rng, PACK_PAYLOAD_SIZE);
        const std::vector<uint8_t> pack = EncodePack(payload);
        ASSERT_EQ(CheckPackQ(pack.data()), 0);
        ASSERT_EQ(CheckPackP(pack.data()), 0);
        EXPECT_EQ(pack[0], payload[0]);
        EXPECT_EQ(pack[1], payload[1]);
        EXPECT_EQ(0, std::memcmp(&pack[4], &payload[2], 16));
        for (int p : {2, 3, 20, 21, 22, 23})
            EXPECT_EQ(pack[p] & 0xC0, 0) << "parity byte " << p;

        for (int pos = 0; pos < PACK_SIZE; ++pos) {
            std::vector<uint8_t> bad = pack;
            // The mask is 1 to 63, never 0, so the symbol does change and bits 6 and 7 do not.
            bad[pos] ^= static_cast<uint8_t>(1 + rng() % 63);
            EXPECT_EQ(CheckPackP(bad.data()), 1) << "position " << pos;
            EXPECT_EQ(CheckPackQ(bad.data()), pos < 4 ? 1 : 0) << "position " << pos;
            bad = pack;
            // The mask is 0x40, 0x80 or 0xC0, which leaves the six-bit symbol as it was.
            bad[pos] ^= static_cast<uint8_t>(0x40 + 0x40 * (rng() % 3));
            EXPECT_EQ(CheckPackP(bad.data()), 0) << "high bits, position " << pos;
            EXPECT_EQ(CheckPackQ(bad.data()), 0) << "high bits, position " << pos;
        }
    }
}
