// The patch readers over arbitrary bytes: a patch is read or refused with
// a problem, never both; what is read holds together (PPF 3.0's undo data
// run for run, BPS's steps building exactly its target); xdelta's windows
// come in order, one after another; and the same bytes give the same answer.
#include "disc/patch_formats.h"
#include "disc/patch_vcdiff.h"
#include "fuzz_target.h"

#include <algorithm>
#include <vector>

namespace {

ImageReader Over(const std::vector<uint8_t> &bytes)
{
    return [&bytes](uint64_t offset, uint8_t *data, size_t count) {
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), count, data);
        return true;
    };
}

// What BPS's steps build from a source of the size it names (small ones only).
void CheckBps(const ParsedPatch &patch)
{
    uint64_t length = 0;
    for (const BpsStep &step : patch.steps)
        length += step.length;
    FUZZ_CHECK(length == patch.targetSize);
    if (!patch.baseSize || *patch.baseSize > (1 << 20) || patch.targetSize > (4 << 20))
        return;
    std::vector<uint8_t> source(static_cast<size_t>(*patch.baseSize), 0x5A), target;
    FUZZ_CHECK(BuildBpsTarget(patch, Over(source), Over(target), [&](uint64_t offset, const std::vector<uint8_t> &part) {
        FUZZ_CHECK(offset == target.size());
        target.insert(target.end(), part.begin(), part.end());
    }));
    FUZZ_CHECK(target.size() == patch.targetSize);
}

void CheckVcdiff(const std::vector<uint8_t> &patch)
{
    const std::vector<uint8_t> source(4096, 0xA5);
    std::vector<uint8_t> target;
    const VcdiffInput input{source.size(), Over(source), Over(target)};
    const VcdiffDecoding first = DecodeVcdiff(patch, input, [&](uint64_t offset, const std::vector<uint8_t> &window) {
        FUZZ_CHECK(offset == target.size());
        target.insert(target.end(), window.begin(), window.end());
    });
    FUZZ_CHECK(first.checkedWindows <= first.windows);
    const size_t built = target.size();
    target.clear();
    const VcdiffDecoding again = DecodeVcdiff(patch, input, [&](uint64_t, const std::vector<uint8_t> &window) {
        target.insert(target.end(), window.begin(), window.end());
    });
    FUZZ_CHECK(again.problem == first.problem && again.windows == first.windows && target.size() == built);
}

} // namespace

FUZZ_TARGET(FuzzPatchDecode)
{
    const std::vector<uint8_t> bytes(data, data + size);
    const ParsedPatch patch = ParsePatch(bytes);
    FUZZ_CHECK(patch.format == PatchFormatOf(bytes));
    if (!patch.Read())
        FUZZ_CHECK(patch.runs.empty() && patch.steps.empty() && patch.at <= size);
    FUZZ_CHECK(patch.undo.empty() || patch.undo.size() == patch.runs.size());
    for (size_t i = 0; i < patch.undo.size(); ++i)
        FUZZ_CHECK(patch.undo[i].size() == patch.runs[i].bytes.size());
    if (patch.format == PatchFormat::BPS && patch.Read())
        CheckBps(patch);
    if (patch.format == PatchFormat::VCDIFF)
        CheckVcdiff(bytes);
    const ParsedPatch again = ParsePatch(bytes);
    FUZZ_CHECK(again.problem == patch.problem && again.runs.size() == patch.runs.size() && again.at == patch.at);
    return 0;
}
