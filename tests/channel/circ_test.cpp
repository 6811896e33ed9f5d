#include "channel_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int kDataBytes = CIRC_FRAMES_PER_CALL * CIRC_DATA_FRAME_SIZE;
constexpr int kCodedBytes = CIRC_FRAMES_PER_CALL * CIRC_CODED_FRAME_SIZE;
constexpr int kParityPositions[8] = {12, 13, 14, 15, 28, 29, 30, 31};

// A copy of the whole shared CIRC state, so that one stretch of stream can be
// decoded several ways from the same starting point.
struct CircState {
    uint32_t count;
    uint8_t two[2][24];
    uint8_t lines[108][28];
    uint8_t one[32];

    static CircState Save()
    {
        CircState s;
        s.count = CircFrameCount;
        std::memcpy(s.two, CircTwoFrameDelay, sizeof s.two);
        std::memcpy(s.lines, CircDelayLines, sizeof s.lines);
        std::memcpy(s.one, CircOneFrameDelay, sizeof s.one);
        return s;
    }
    void Restore() const
    {
        CircFrameCount = count;
        std::memcpy(CircTwoFrameDelay, two, sizeof two);
        std::memcpy(CircDelayLines, lines, sizeof lines);
        std::memcpy(CircOneFrameDelay, one, sizeof one);
    }
    bool operator==(const CircState &) const = default;
};

// Coded frame of an all-zero data frame with no delays: the inverted zero
// parity.
std::vector<uint8_t> ZeroCodedFrame()
{
    std::vector<uint8_t> f(32, 0);
    for (int p : kParityPositions)
        f[p] = 0xFF;
    return f;
}

std::vector<uint8_t> Frame(const std::vector<uint8_t> &stream, int n, int size)
{
    return {stream.begin() + n * size, stream.begin() + (n + 1) * size};
}

} // namespace

TEST(CircEncode, SwitchesOffCheckValues)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        std::vector<uint8_t> coded;
    };
    std::vector<uint8_t> counting(24), countingCoded = ZeroCodedFrame();
    for (int i = 0; i < 24; ++i) {
        counting[i] = static_cast<uint8_t>(i + 1);
        countingCoded[i < 12 ? i : i + 4] = static_cast<uint8_t>(i + 1);
    }
    const uint8_t countingParity[4] = {0x2D, 0xFB, 0xAA, 0x64};
    std::memcpy(&countingCoded[12], countingParity, 4);
    std::vector<uint8_t> single(24, 0), singleCoded = ZeroCodedFrame();
    single[0] = singleCoded[0] = 0x01;
    const uint8_t singleParity[4] = {0x96, 0x9F, 0x40, 0x48};
    std::memcpy(&singleCoded[12], singleParity, 4);
    const Case cases[] = {
        {"all zero", std::vector<uint8_t>(24, 0), ZeroCodedFrame()},
        {"01 02 .. 18", counting, countingCoded},
        {"01 00 ..", single, singleCoded},
    };

    std::mt19937 rng(4201);
    std::vector<uint8_t> src = RandomBytes(rng, kDataBytes), coded(kCodedBytes), decoded(kDataBytes);
    for (int n = 0; n < 3; ++n)
        std::copy(cases[n].data.begin(), cases[n].data.end(), src.begin() + 24 * n);

    const CircState before = CircState::Save();
    EXPECT_EQ(CircEncode(src.data(), coded.data(), 0, 0, 0, 0), 0);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(cases[n].name);
        EXPECT_EQ(Frame(coded, n, 32), cases[n].coded);
    }
    // Every other frame: data around the C2 parity, C1 parity zero.
    for (int n = 3; n < CIRC_FRAMES_PER_CALL; ++n) {
        const uint8_t *in = &src[24 * n], *out = &coded[32 * n];
        EXPECT_EQ(0, std::memcmp(out, in, 12)) << "frame " << n;
        EXPECT_EQ(0, std::memcmp(out + 16, in + 12, 12)) << "frame " << n;
        for (int p = 28; p < 32; ++p)
            EXPECT_EQ(out[p], 0xFF) << "frame " << n;
    }
    EXPECT_EQ(CircDecode(coded.data(), decoded.data(), 0, 0, 0, 0), 0);
    EXPECT_EQ(decoded, src);

    CircState expected = before;
    expected.count += 2 * CIRC_FRAMES_PER_CALL;
    EXPECT_TRUE(CircState::Save() == expected) << "switched-off stages touched the state";
}

// Reorder alone: coded position p (data positions 0..11, 16..27) holds data
// byte q[p], the six words the two-frame stage delays first.
TEST(CircEncode, ReorderMovesWordsByTheTable)
{
    const int q[24] = {0, 1, 8, 9, 16, 17, 2, 3, 10, 11, 18, 19, 4, 5, 12, 13, 20, 21, 6, 7, 14, 15, 22, 23};
    std::mt19937 rng(4205);
    const std::vector<uint8_t> src = RandomBytes(rng, kDataBytes);
    std::vector<uint8_t> coded(kCodedBytes);
    CircEncode(src.data(), coded.data(), 0, 0, 0, 1);
    for (int n = 0; n < CIRC_FRAMES_PER_CALL; ++n)
        for (int p = 0; p < 24; ++p)
            ASSERT_EQ(coded[32 * n + (p < 12 ? p : p + 4)], src[24 * n + q[p]]) << "frame " << n << " p " << p;
}

TEST(CircCodewords, SatisfyCheckEquations)
{
    std::mt19937 rng(4202);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> data = RandomBytes(rng, 28), frame = data;
        frame.resize(32);
        EncodeC2(frame.data());
        EXPECT_EQ(0, std::memcmp(frame.data(), data.data(), 12));
        EXPECT_EQ(0, std::memcmp(frame.data() + 16, data.data() + 12, 12));
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(Syndrome256(frame.data(), 28, r), 0) << "C2 trial " << trial << " r " << r;

        std::memcpy(frame.data(), data.data(), 28);
        EncodeC1(frame.data());
        EXPECT_EQ(0, std::memcmp(frame.data(), data.data(), 28));
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(Syndrome256(frame.data(), 32, r), 0) << "C1 trial " << trial << " r " << r;
    }
}

// From a zero state with every stage on the first two coded frames carry only
// the zeros the stages held; byte 0 of the first data frame waits two frames
// in the two-frame stage and one in the one-frame stage.
TEST(CircFreshProcess, AllStagesStartFromZero)
{
    EXPECT_FROM_ZERO_STATE([] {
        std::mt19937 rng(4203);
        const std::vector<uint8_t> src = RandomBytes(rng, kDataBytes);
        std::vector<uint8_t> coded(kCodedBytes);
        CircEncode(src.data(), coded.data(), 1, 1, 1, 1);
        EXPECT_EQ(Frame(coded, 0, 32), ZeroCodedFrame());
        EXPECT_EQ(Frame(coded, 1, 32), ZeroCodedFrame());
        EXPECT_EQ(coded[3 * 32], src[0]);
        EXPECT_EQ(CircFrameCount, 98u);
    });
}

struct Switches {
    int two, lines, one, reorder;
    int Delay() const { return (two ? 2 : 0) + (lines ? 108 : 0) + (one ? 1 : 0); }
};

class CircRoundTrip : public ::testing::TestWithParam<int> {
protected:
    Switches s{GetParam() & 1, (GetParam() >> 1) & 1, (GetParam() >> 2) & 1, (GetParam() >> 3) & 1};
};

// Three sectors encoded, then the three results decoded, starting from
// whatever state earlier tests left: from output frame D on, the stream comes
// back delayed by exactly D frames across the call boundaries, whatever the
// parity bytes hold on the way.
TEST_P(CircRoundTrip, ReturnsInputDelayedByTheStages)
{
    constexpr int kCalls = 3, kFrames = kCalls * CIRC_FRAMES_PER_CALL;
    std::mt19937 rng(4300 + GetParam());
    const std::vector<uint8_t> src = RandomBytes(rng, kCalls * kDataBytes);
    std::vector<uint8_t> coded(kCalls * kCodedBytes), out(kCalls * kDataBytes);
    const uint32_t countBefore = CircFrameCount;

    for (int call = 0; call < kCalls; ++call)
        CircEncode(&src[call * kDataBytes], &coded[call * kCodedBytes], s.two, s.lines, s.one, s.reorder);

    // Without the one-frame stage each coded frame, parity re-inverted, is a
    // C1 codeword; without the delay lines as well, its first 28 bytes are the
    // C2 codeword.
    for (int n = 0; n < kFrames && !s.one; ++n) {
        std::vector<uint8_t> w = Frame(coded, n, 32);
        for (int p : kParityPositions)
            w[p] ^= 0xFF;
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(Syndrome256(w.data(), 32, r), 0) << "C1, frame " << n;
            if (!s.lines) {
                EXPECT_EQ(Syndrome256(w.data(), 28, r), 0) << "C2, frame " << n;
            }
        }
    }

    for (int n = 0; n < kFrames; ++n)
        for (int p : kParityPositions)
            coded[32 * n + p] ^= static_cast<uint8_t>(rng() | 1);
    for (int call = 0; call < kCalls; ++call)
        CircDecode(&coded[call * kCodedBytes], &out[call * kDataBytes], s.two, s.lines, s.one, s.reorder);

    const int d = s.Delay();
    for (int i = 0; i + d < kFrames; ++i)
        ASSERT_EQ(Frame(out, d + i, 24), Frame(src, i, 24)) << "input frame " << i << ", delay " << d;
    EXPECT_EQ(CircFrameCount - countBefore, 2u * kFrames);
}

static std::string SwitchNames(const ::testing::TestParamInfo<int> &info)
{
    const char *names[4] = {"TwoFrame", "DelayLines", "OneFrame", "Reorder"};
    std::string name;
    for (int bit = 0; bit < 4; ++bit)
        if (info.param >> bit & 1)
            name += names[bit];
    return name.empty() ? std::string("AllOff") : name;
}

INSTANTIATE_TEST_SUITE_P(AllSwitchCombinations, CircRoundTrip, ::testing::Range(0, 16), SwitchNames);

// One stretch of coded stream decoded four ways from the same state: in place
// or into a separate area, with its parity bytes as encoded or changed.
TEST(CircDecode, InPlaceAndChangedParityGiveTheSameOutput)
{
    std::mt19937 rng(4204);
    const std::vector<uint8_t> src = RandomBytes(rng, kDataBytes);
    std::vector<uint8_t> coded(kCodedBytes);
    CircEncode(src.data(), coded.data(), 1, 1, 1, 1);
    const CircState start = CircState::Save();

    std::vector<uint8_t> work = coded, reference(kDataBytes);
    CircDecode(work.data(), reference.data(), 1, 1, 1, 1);
    const CircState end = CircState::Save();
    for (int n = 0; n < CIRC_FRAMES_PER_CALL; ++n)
        EXPECT_EQ(0, std::memcmp(&work[32 * n], &reference[24 * n], 24)) << "working frame " << n;

    for (bool inPlace : {false, true}) {
        for (bool changeParity : {false, true}) {
            SCOPED_TRACE(std::string(inPlace ? "in place" : "separate") + (changeParity ? ", parity changed" : ""));
            start.Restore();
            work = coded;
            for (int n = 0; n < CIRC_FRAMES_PER_CALL && changeParity; ++n)
                for (int p : kParityPositions)
                    work[32 * n + p] = static_cast<uint8_t>(rng());
            std::vector<uint8_t> out(kDataBytes);
            uint8_t *dst = inPlace ? work.data() : out.data();
            CircDecode(work.data(), dst, 1, 1, 1, 1);
            EXPECT_EQ(0, std::memcmp(dst, reference.data(), kDataBytes));
            if (!changeParity) {
                EXPECT_TRUE(CircState::Save() == end);
            }
        }
    }
}
