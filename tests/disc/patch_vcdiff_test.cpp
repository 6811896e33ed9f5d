// The VCDIFF decoder on windows built by hand from RFC 3284: every
// instruction and address mode the default code table reaches here, the
// window checksum, and what it refuses.
#include "disc/patch_vcdiff.h"
#include "patch_writers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// DecodeVcdiff over a source in memory, the windows gathered in target.
VcdiffDecoding Decode(const std::vector<uint8_t> &patch, const std::vector<uint8_t> &source,
                      std::vector<uint8_t> &target)
{
    target.clear();
    const VcdiffInput input{source.size(), ReaderOver(source), ReaderOver(target)};
    return DecodeVcdiff(patch, input, [&](uint64_t offset, const std::vector<uint8_t> &window) {
        EXPECT_EQ(offset, target.size());
        target.insert(target.end(), window.begin(), window.end());
    });
}

struct Window {
    std::vector<uint8_t> data, inst, addr;
    std::string target;
    uint8_t deltaIndicator = 0;
};

// A patch of one window over a source segment of sourceSize bytes.
std::vector<uint8_t> VcdiffOf(const Window &w, size_t sourceSize, uint8_t header = 0, uint8_t compressor = 0,
                              uint32_t adlerFlip = 0)
{
    std::vector<uint8_t> delta{static_cast<uint8_t>(w.target.size()), w.deltaIndicator,
                               static_cast<uint8_t>(w.data.size()), static_cast<uint8_t>(w.inst.size()),
                               static_cast<uint8_t>(w.addr.size())};
    const uint32_t adler =
        Adler32(reinterpret_cast<const uint8_t *>(w.target.data()), w.target.size()) ^ adlerFlip;
    for (int i = 3; i >= 0; --i)
        delta.push_back(static_cast<uint8_t>(adler >> (8 * i)));
    for (const auto *part : {&w.data, &w.inst, &w.addr})
        delta.insert(delta.end(), part->begin(), part->end());
    std::vector<uint8_t> window{0x05, static_cast<uint8_t>(sourceSize), 0, static_cast<uint8_t>(delta.size())};
    window.insert(window.end(), delta.begin(), delta.end());
    std::vector<uint8_t> patch{0xD6, 0xC3, 0xC4, 0, header};
    if (header & 1)
        patch.push_back(compressor);
    patch.insert(patch.end(), window.begin(), window.end());
    return patch;
}

// COPY from the source (self address), ADD, RUN, COPY from the target
// window (here address).
const Window EVERY_INSTRUCTION{Bytes("XYZ"), {20, 3, 0, 4, 36}, {0, 10}, "abcdXYZZZZabcd"};

TEST(Vcdiff, DecodesEveryInstructionAndChecksItsWindow)
{
    std::vector<uint8_t> target;
    const VcdiffDecoding done = Decode(VcdiffOf(EVERY_INSTRUCTION, 4), Bytes("abcd"), target);
    ASSERT_EQ(done.problem, PatchProblem::NONE) << done.at;
    EXPECT_EQ(std::string(target.begin(), target.end()), EVERY_INSTRUCTION.target);
    EXPECT_EQ(done.windows, 1u);
    EXPECT_EQ(done.checkedWindows, 1u);
    EXPECT_FALSE(done.windowChecksum);
    EXPECT_TRUE(Decode(VcdiffOf(EVERY_INSTRUCTION, 4, 0, 0, 1), Bytes("abcd"), target).windowChecksum);
    // A second window over the target the first built (VCD_TARGET): its
    // bytes 4..7, "XYZZ", copied whole.
    std::vector<uint8_t> two = VcdiffOf(EVERY_INSTRUCTION, 4);
    const Window copy{{}, {20}, {0}, "XYZZ"};
    std::vector<uint8_t> second = VcdiffOf(copy, 4);
    second[5] = 0x06;  // VCD_TARGET and the checksum
    second[7] = 4;     // the segment from target byte 4
    two.insert(two.end(), second.begin() + 5, second.end());
    ASSERT_EQ(Decode(two, Bytes("abcd"), target).problem, PatchProblem::NONE);
    EXPECT_EQ(std::string(target.begin(), target.end()), EVERY_INSTRUCTION.target + "XYZZ");
    EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t *>("Wikipedia"), 9), 0x11E60398u);
}

TEST(Vcdiff, RefusesWhatItCannotReadAndSaysWhy)
{
    std::vector<uint8_t> target;
    EXPECT_EQ(Decode(VcdiffOf(EVERY_INSTRUCTION, 4, 0x02), Bytes("abcd"), target).problem,
              PatchProblem::UNSUPPORTED);  // a code table of its own
    Window djw = EVERY_INSTRUCTION;
    djw.deltaIndicator = 0x01;
    djw.data.insert(djw.data.begin(), 3);
    const VcdiffDecoding compressed = Decode(VcdiffOf(djw, 4, 0x01, VCDIFF_DJW), Bytes("abcd"), target);
    EXPECT_EQ(compressed.problem, PatchProblem::UNSUPPORTED);
    EXPECT_EQ(compressed.compressor, VCDIFF_DJW);
    // A source segment past the source's end, a copy past what is built.
    EXPECT_EQ(Decode(VcdiffOf(EVERY_INSTRUCTION, 4), Bytes("abc"), target).problem, PatchProblem::GARBLED);
    Window ahead = EVERY_INSTRUCTION;
    ahead.addr = {0, 0};
    EXPECT_EQ(Decode(VcdiffOf(ahead, 4), Bytes("abcd"), target).problem, PatchProblem::GARBLED);
    std::vector<uint8_t> cut = VcdiffOf(EVERY_INSTRUCTION, 4);
    cut.resize(cut.size() - 2);
    EXPECT_EQ(Decode(cut, Bytes("abcd"), target).problem, PatchProblem::TRUNCATED);
}

} // namespace
