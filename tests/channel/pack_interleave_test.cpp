/*
 * Checks how EncodeSubcodePacks and DecodeSubcodePacks turn four 18-byte payloads per call into
 * four 24-byte packs and back, with interleave (third argument) and symbol swapping (fourth) on or
 * off. Both functions share SubcodePackCounter and SubcodeDelayLines, so a test inherits whatever
 * earlier ones in its process left there. The tests therefore compare counter differences, skip
 * the packs the delay has not yet filled, or run in a fresh process where exact values from zero
 * are needed.
 */
#include "channel_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kPayloadBytes = SUBCODE_PACKS_PER_CALL * PACK_PAYLOAD_SIZE;
constexpr int kPackBytes = SUBCODE_PACKS_PER_CALL * PACK_SIZE;

// Byte k of payload n comes out as 18n + k + 1, so an expected value tells its source: 38 is byte
// 1 of payload 2. The largest count used here is 96, well below the wrap at 256.
std::vector<uint8_t> Counting(int count)
{
    std::vector<uint8_t> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = static_cast<uint8_t>(i + 1);
    return v;
}

std::vector<uint8_t> PackOf(const std::vector<uint8_t> &packs, int n)
{
    return {packs.begin() + PACK_SIZE * n, packs.begin() + PACK_SIZE * (n + 1)};
}

} // namespace

TEST(SubcodePacks, SameAddressIsRejectedUntouched)
{
    // Sized for packs, the larger of the two layouts, so that one buffer can stand for either side
    // of both calls.
    std::vector<uint8_t> buffer = Counting(kPackBytes);
    const std::vector<uint8_t> original = buffer;
    const uint32_t count = SubcodePackCounter;
    uint8_t lines[8][24];
    std::memcpy(lines, SubcodeDelayLines, sizeof lines);

    EXPECT_EQ(EncodeSubcodePacks(buffer.data(), buffer.data(), 1, 1), -1);
    EXPECT_EQ(DecodeSubcodePacks(buffer.data(), buffer.data(), 1, 1), -1);
    EXPECT_EQ(buffer, original);
    EXPECT_EQ(SubcodePackCounter, count);
    EXPECT_EQ(0, std::memcmp(lines, SubcodeDelayLines, sizeof lines));
}

// Without interleave a call stands alone, whatever the state.
TEST(SubcodePacks, WithoutInterleaveEachCallStandsAlone)
{
    std::mt19937 rng(5201);
    const std::vector<uint8_t> payloads = RandomBytes(rng, kPayloadBytes);
    std::vector<uint8_t> packs(kPackBytes), decoded(kPayloadBytes);
    const uint32_t count = SubcodePackCounter;

    EXPECT_EQ(EncodeSubcodePacks(payloads.data(), packs.data(), 0, 0), 0);
    for (int n = 0; n < SUBCODE_PACKS_PER_CALL; ++n) {
        // The expected pack comes from the parity functions alone. Q goes first because P also
        // covers the Q symbols.
        std::vector<uint8_t> pack(PACK_SIZE, 0);
        std::memcpy(pack.data(), &payloads[PACK_PAYLOAD_SIZE * n], PACK_PAYLOAD_SIZE);
        EncodePackQ(pack.data());
        EncodePackP(pack.data());
        EXPECT_EQ(PackOf(packs, n), pack) << "pack " << n;
    }
    EXPECT_EQ(DecodeSubcodePacks(packs.data(), decoded.data(), 0, 0), 0);
    EXPECT_EQ(decoded, payloads);

    // Before the swap this pack is 1 2 1 2 3 .. 18 21 22 29 14. Positions 1 and 18, 2 and 5, 3 and
    // 23 trade places.
    const std::vector<uint8_t> swapped = {1, 17, 4, 14, 3, 1, 5, 6, 7, 8, 9, 10,
                                          11, 12, 13, 14, 15, 16, 2, 18, 21, 22, 29, 2};
    EncodeSubcodePacks(Counting(kPayloadBytes).data(), packs.data(), 0, 1);
    EXPECT_EQ(PackOf(packs, 0), swapped);
    DecodeSubcodePacks(packs.data(), decoded.data(), 0, 1);
    EXPECT_EQ(decoded, Counting(kPayloadBytes));
    // Four calls of four packs: the counter advances with interleave off too. The unsigned
    // difference also holds if the counter wraps.
    EXPECT_EQ(SubcodePackCounter - count, 16u);
}

// The first call after start: the delay store still holds its zeros.
TEST(SubcodeFreshProcess, FirstInterleavedCall)
{
    // Position p waits p mod 8 packs, so only positions 0, 8 and 16 carry data yet: payload bytes
    // 0, 6 and 14.
    const std::vector<uint8_t> pack0 = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0,
                                        15, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        int swapSymbols;
        // Positions 1, 2 and 3 come from packs 2, 1 and 0. Unswapped, position 1 is 36 + 2 = 38.
        // Swapping precedes the delay, so swapped it is byte 16 of payload 2, 36 + 17 = 53.
        std::vector<uint8_t> pack3;
    } cases[] = {
        {0, {55, 38, 6, 2, 0, 0, 0, 0, 61, 44, 27, 10, 0, 0, 0, 0, 69, 52, 35, 18, 0, 0, 0, 0}},
        {1, {55, 53, 22, 14, 0, 0, 0, 0, 61, 44, 27, 10, 0, 0, 0, 0, 69, 52, 20, 18, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swapSymbols ? "interleave and swap" : "interleave");
        // The child reruns the test but executes only this iteration's statement, so the second
        // case does not start from the first one's delay state.
        EXPECT_FROM_ZERO_STATE([&c, &pack0] {
            std::vector<uint8_t> packs(kPackBytes);
            EncodeSubcodePacks(Counting(kPayloadBytes).data(), packs.data(), 1, c.swapSymbols);
            EXPECT_EQ(PackOf(packs, 0), pack0);
            EXPECT_EQ(PackOf(packs, 3), c.pack3);
            EXPECT_EQ(SubcodePackCounter, 4u);
        });
    }
}

class SubcodeStream : public ::testing::TestWithParam<int> {};

// A long stream of arbitrary bytes, encoded and then decoded through the one
// shared state from whatever phase earlier tests left: from the eighth pack
// on, each payload comes back 7 packs later, bits 6 and 7 included, and each
// de-interleaved pack passes both checks.
TEST_P(SubcodeStream, RoundTripsWithSevenPackDelay)
{
    constexpr int kCalls = 64, kPacks = kCalls * SUBCODE_PACKS_PER_CALL;
    const int swapSymbols = GetParam();
    std::mt19937 rng(5300 + swapSymbols);
    const std::vector<uint8_t> payloads = RandomBytes(rng, kCalls * kPayloadBytes);
    std::vector<uint8_t> packs(kCalls * kPackBytes), decoded(kCalls * kPayloadBytes);

    for (int call = 0; call < kCalls; ++call)
        EncodeSubcodePacks(&payloads[call * kPayloadBytes], &packs[call * kPackBytes], 1, swapSymbols);
    for (int call = 0; call < kCalls; ++call)
        DecodeSubcodePacks(&packs[call * kPackBytes], &decoded[call * kPayloadBytes], 1, swapSymbols);

    // Packs 0 to 6 have no payload seven packs earlier to compare with.
    for (int n = 7; n < kPacks; ++n) {
        ASSERT_EQ(0, std::memcmp(&decoded[PACK_PAYLOAD_SIZE * n], &payloads[PACK_PAYLOAD_SIZE * (n - 7)],
                                 PACK_PAYLOAD_SIZE))
            << "decoded pack " << n;
        // By now packs no longer holds the encoder's output: the decoder has put the
        // de-interleaved, unswapped packs back into its input buffer.
        EXPECT_EQ(CheckPackQ(&packs[PACK_SIZE * n]), 0) << "pack " << n;
        EXPECT_EQ(CheckPackP(&packs[PACK_SIZE * n]), 0) << "pack " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(SwapSymbols, SubcodeStream, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param ? "Swapped" : "Unswapped");
                         });
