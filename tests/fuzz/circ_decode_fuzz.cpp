// CircDecode on arbitrary coded frames with arbitrary switches: the same
// output in place as into a separate area, and a stream encoded from
// arbitrary data comes back delayed by exactly the stages' frames.
#include <dravonis/channel.h>
#include "fuzz_target.h"

#include <cstring>
#include <vector>

namespace {

// Several calls in a row make the round trip cross call boundaries, so delayed frames have to
// survive in the codec's global state.
constexpr int CALLS = 3, FRAMES = CALLS * CIRC_FRAMES_PER_CALL;
constexpr int DATA_BYTES = CIRC_FRAMES_PER_CALL * CIRC_DATA_FRAME_SIZE;
constexpr int CODED_BYTES = CIRC_FRAMES_PER_CALL * CIRC_CODED_FRAME_SIZE;

// A copy of the codec's global delay state, which carries over from one call to the next. Array
// sizes come from the globals themselves, so they follow any resize there.
struct CircState {
    uint32_t frameCount;
    uint8_t twoFrame[sizeof CircTwoFrameDelay];
    uint8_t lines[sizeof CircDelayLines];
    uint8_t oneFrame[sizeof CircOneFrameDelay];

    static CircState Save()
    {
        CircState s;
        s.frameCount = CircFrameCount;
        memcpy(s.twoFrame, CircTwoFrameDelay, sizeof s.twoFrame);
        memcpy(s.lines, CircDelayLines, sizeof s.lines);
        memcpy(s.oneFrame, CircOneFrameDelay, sizeof s.oneFrame);
        return s;
    }
    void Restore() const
    {
        CircFrameCount = frameCount;
        memcpy(CircTwoFrameDelay, twoFrame, sizeof twoFrame);
        memcpy(CircDelayLines, lines, sizeof lines);
        memcpy(CircOneFrameDelay, oneFrame, sizeof oneFrame);
    }
    bool operator==(const CircState &o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

} // namespace

FUZZ_TARGET(FuzzCircDecode)
{
    FuzzInput in{data, size};
    const uint8_t flags = in.Byte();
    // Bits 0 to 3 are one switch each: 0x0B gives two = 1, lines = 1, one = 0, reorder = 1.
    const int two = flags & 1, lines = flags >> 1 & 1, one = flags >> 2 & 1, reorder = flags >> 3 & 1;

    // Arbitrary coded frames, from whatever state earlier inputs left.
    std::vector<uint8_t> coded(CODED_BYTES);
    in.Fill(coded.data(), coded.size());
    const CircState start = CircState::Save();
    // The decoder works on a copy, so coded still holds the same bytes for the second run.
    std::vector<uint8_t> work = coded, apart(DATA_BYTES);
    FUZZ_CHECK(CircDecode(work.data(), apart.data(), two, lines, one, reorder) == 0);
    const CircState end = CircState::Save();
    FUZZ_CHECK(end.frameCount == start.frameCount + CIRC_FRAMES_PER_CALL);
    // Without this the second decode would start from the state the first one left, and the
    // outputs could not be compared.
    start.Restore();
    work = coded;
    FUZZ_CHECK(CircDecode(work.data(), work.data(), two, lines, one, reorder) == 0);
    // Decoded data is compared over DATA_BYTES only, the length of one call's output.
    FUZZ_CHECK(memcmp(work.data(), apart.data(), DATA_BYTES) == 0);
    FUZZ_CHECK(CircState::Save() == end);

    // A stream of arbitrary data, encoded completely, then decoded.
    std::vector<uint8_t> source(CALLS * DATA_BYTES), stream(CALLS * CODED_BYTES), out(CALLS * DATA_BYTES);
    in.Fill(source.data(), source.size());
    for (int call = 0; call < CALLS; ++call)
        FUZZ_CHECK(CircEncode(&source[call * DATA_BYTES], &stream[call * CODED_BYTES], two, lines, one, reorder) == 0);
    for (int call = 0; call < CALLS; ++call)
        FUZZ_CHECK(CircDecode(&stream[call * CODED_BYTES], &out[call * DATA_BYTES], two, lines, one, reorder) == 0);
    // Each enabled stage adds its own frames; reorder adds none. With two and one set but not
    // lines, the delay is 3.
    const int delay = (two ? 2 : 0) + (lines ? CIRC_DELAY_ROWS : 0) + (one ? 1 : 0);
    const size_t frame = CIRC_DATA_FRAME_SIZE;
    // Source frame 0 is expected at out frame delay. The frames before it are not compared, and
    // the last delay source frames have not come out yet, hence FRAMES - delay, which must not go
    // negative.
    FUZZ_CHECK(memcmp(&out[delay * frame], source.data(), (FRAMES - delay) * frame) == 0);
    return 0;
}
