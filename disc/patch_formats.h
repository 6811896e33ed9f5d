// The patch formats fan translations ship in, each read by one pure
// function over the caller's bytes: IPS (with its RLE records and the
// truncation extension), PPF 1.0, 2.0 and 3.0 (block check, undo data,
// file_id.diz) and BPS (source, target and patch CRC-32). Each gives the
// runs of bytes the patch puts in place, or what was wrong with it; what a
// patch says of its base is checked against an image by CheckPatchBase.
#ifndef DRAVONIS_DISC_PATCH_FORMATS_H
#define DRAVONIS_DISC_PATCH_FORMATS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Told apart by their magic bytes, whatever the file is called.
enum class PatchFormat { UNKNOWN, IPS, PPF1, PPF2, PPF3, BPS, VCDIFF };
PatchFormat PatchFormatOf(const std::vector<uint8_t> &patch);

// Why a patch could not be read.
enum class PatchProblem {
    NONE,
    UNKNOWN_FORMAT,  // no magic bytes of a known format
    TRUNCATED,       // it ends inside a record, or before its end marker
    GARBLED,         // a field no patch of its format can hold (at `at`)
    PATCH_CHECKSUM,  // BPS: its own CRC-32 does not match
    UNSUPPORTED      // a format (or a feature of one) that is not decoded
};

// Bytes the patch puts at offset of the file it was made for.
struct PatchRun {
    uint64_t offset;
    std::vector<uint8_t> bytes;
};

// One BPS action, its data copied out of the patch for TargetRead.
enum class BpsAction { SOURCE_READ, TARGET_READ, SOURCE_COPY, TARGET_COPY };
struct BpsStep {
    BpsAction action;
    uint64_t length;
    uint64_t from = 0;           // SOURCE_COPY, TARGET_COPY: where the copy starts
    std::vector<uint8_t> bytes;  // TARGET_READ
};

struct ParsedPatch {
    PatchFormat format = PatchFormat::UNKNOWN;
    PatchProblem problem = PatchProblem::NONE;
    uint64_t at = 0;  // the patch's byte where the problem lies
    std::string description;  // PPF's, trailing spaces dropped
    std::string fileIdDiz;    // PPF 2.0 and 3.0: the file_id.diz carried at its end
    // IPS, PPF: the runs in patch order (a later one wins where they overlap).
    std::vector<PatchRun> runs;
    // PPF 3.0 with undo data: the bytes each run replaces, run by run.
    std::vector<std::vector<uint8_t>> undo;
    std::optional<uint64_t> truncateTo;  // IPS: the file's new size
    // PPF 2.0 and 3.0: the 1024 bytes the base holds at blockAt.
    std::vector<uint8_t> block;
    uint64_t blockAt = 0;
    std::optional<uint64_t> baseSize;  // PPF 2.0: the base's size; BPS: the source's
    // BPS: what it builds, and the checksums of both ends.
    uint64_t targetSize = 0;
    uint32_t sourceCrc = 0, targetCrc = 0;
    std::vector<BpsStep> steps;
    bool Read() const { return problem == PatchProblem::NONE; }
};

// Reads any of the formats (VCDIFF only told: DecodeVcdiff reads it with its source).
ParsedPatch ParsePatch(const std::vector<uint8_t> &patch);
ParsedPatch ParseIps(const std::vector<uint8_t> &patch);
ParsedPatch ParsePpf(const std::vector<uint8_t> &patch);
ParsedPatch ParseBps(const std::vector<uint8_t> &patch);

// Reads `count` bytes of the image from offset into data; false past its end.
using ImageReader = std::function<bool(uint64_t offset, uint8_t *data, size_t count)>;
// Each part of a target as it is built, in order, with its place in it.
using TargetSink = std::function<void(uint64_t offset, const std::vector<uint8_t> &bytes)>;

// The target a BPS patch builds, a part at a time into sink: the source,
// and the target as far as sink was handed it, read through the readers
// (the steps were checked to stay inside both when it was read). False
// when a reader failed.
bool BuildBpsTarget(const ParsedPatch &patch, const ImageReader &source, const ImageReader &target,
                    const TargetSink &sink);

// What differs between base and target, as runs, the bytes past base's
// end included.
std::vector<PatchRun> RunsBetween(const std::vector<uint8_t> &base, const std::vector<uint8_t> &target);

// What a patch says of its base that the image does not bear out.
enum class BaseMismatch {
    NONE,
    BLOCK,       // PPF: the 1024 bytes of its block check
    SIZE,        // PPF 2.0, BPS: the base's size
    UNDO,        // PPF 3.0: the bytes its undo data says the runs replace
    SOURCE_CRC,  // BPS: the source's CRC-32
    TARGET_CRC,  // BPS: what it built does not have the target's CRC-32
    WINDOW       // xdelta: a target window's Adler-32 does not match what it built
};
// The checks a patch carries against the image of size bytes (BPS's CRCs
// need the whole source, so are checked where it is built: PatchDisc).
BaseMismatch CheckPatchBase(const ParsedPatch &patch, uint64_t size, const ImageReader &read);

// Whether the format carries any check of its base (IPS and PPF 1.0 do
// not; PPF 3.0 only when its block check or undo data is there).
bool ChecksBase(const ParsedPatch &patch);

#endif
