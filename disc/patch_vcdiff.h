// xdelta3 patches: VCDIFF (RFC 3284) with xdelta3's application header,
// its Adler-32 checksum of each target window, and its LZMA secondary
// compression (liblzma, where the build has it). Decoded over the
// caller's bytes a window at a time, each checked before it is handed on:
// an image's worth of target is never held at once.
#ifndef DRAVONIS_DISC_PATCH_VCDIFF_H
#define DRAVONIS_DISC_PATCH_VCDIFF_H

#include "disc/patch_formats.h"

#include <cstdint>
#include <vector>

// xdelta3's secondary compressors, by the identifier its header carries.
enum VcdiffCompressor { VCDIFF_NO_COMPRESSOR = 0, VCDIFF_DJW = 1, VCDIFF_LZMA = 2, VCDIFF_FGK = 16 };

struct VcdiffDecoding {
    PatchProblem problem = PatchProblem::NONE;  // UNSUPPORTED: a code table, a compressor not decoded
    uint64_t at = 0;                             // the patch's byte where it lies
    int compressor = VCDIFF_NO_COMPRESSOR;       // the header's
    bool windowChecksum = false;                 // a target window's Adler-32 did not match
    uint64_t windows = 0, checkedWindows = 0;    // windows decoded, and those with a checksum
};

// Where the decoder reads: the source (sourceSize bytes), and the target
// as far as the windows handed on have built it.
struct VcdiffInput {
    uint64_t sourceSize = 0;
    ImageReader source, target;
};
// Each target window once decoded and checked, with its place in the target.
using VcdiffWindowSink = std::function<void(uint64_t offset, const std::vector<uint8_t> &window)>;

// The target patch builds, window by window into sink; the target is
// whole only when the result has no problem and no checksum failed.
VcdiffDecoding DecodeVcdiff(const std::vector<uint8_t> &patch, const VcdiffInput &input, const VcdiffWindowSink &sink);

// Adler-32 of count bytes (RFC 1950): 1 for none.
uint32_t Adler32(const uint8_t *bytes, size_t count);

// Whether this build decodes LZMA sections.
bool VcdiffDecodesLzma();

#endif
