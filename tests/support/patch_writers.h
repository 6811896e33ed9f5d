// Patches of every format written from their published layouts, for the
// suites that apply them: a run of bytes at an offset, as each format
// carries it.
#pragma once

#include "backup_bytes.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A reader of bytes in memory, as the patch readers take one: false past
// their end. bytes must outlive it.
inline auto ReaderOver(const std::vector<uint8_t> &bytes)
{
    return [&bytes](uint64_t offset, uint8_t *data, size_t count) {
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), count, data);
        return true;
    };
}

struct TestRun {
    uint64_t offset;
    std::vector<uint8_t> bytes;
};

inline void Append(std::vector<uint8_t> &out, const std::string &text)
{
    out.insert(out.end(), text.begin(), text.end());
}

inline void AppendNumber(std::vector<uint8_t> &out, uint64_t value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - i : i))));
}

inline std::vector<uint8_t> IpsPatch(const std::vector<TestRun> &runs, int64_t truncateTo = -1)
{
    std::vector<uint8_t> out;
    Append(out, "PATCH");
    for (const TestRun &r : runs) {
        AppendNumber(out, r.offset, 3, true);
        AppendNumber(out, r.bytes.size(), 2, true);
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
    Append(out, "EOF");
    if (truncateTo >= 0)
        AppendNumber(out, static_cast<uint64_t>(truncateTo), 3, true);
    return out;
}

// PPF 1.0, 2.0 or 3.0 (version 1, 2, 3). base: the image it is made for
// (its size and block for 2.0, its block and undo data for 3.0).
inline std::vector<uint8_t> PpfPatch(int version, const std::vector<TestRun> &runs, const std::vector<uint8_t> &base,
                                     const std::string &diz = "")
{
    std::vector<uint8_t> out;
    Append(out, "PPF" + std::to_string(version) + "0");
    out.push_back(static_cast<uint8_t>(version - 1));
    std::string description = "Dravonis test patch";
    description.resize(50, ' ');
    Append(out, description);
    const auto block = [&] { out.insert(out.end(), base.begin() + 0x9320, base.begin() + 0x9320 + 1024); };
    if (version == 2) {
        AppendNumber(out, base.size(), 4, false);
        block();
    } else if (version == 3) {
        out.insert(out.end(), {0, 1, 1, 0});  // a BIN image, its block, undo data
        block();
    }
    for (const TestRun &r : runs) {
        AppendNumber(out, r.offset, version == 3 ? 8 : 4, false);
        out.push_back(static_cast<uint8_t>(r.bytes.size()));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
        if (version == 3)
            out.insert(out.end(), base.begin() + static_cast<ptrdiff_t>(r.offset),
                       base.begin() + static_cast<ptrdiff_t>(r.offset + r.bytes.size()));
    }
    if (version > 1 && !diz.empty()) {
        Append(out, "@BEGIN_FILE_ID.DIZ" + diz + "@END_FILE_ID.DIZ");
        AppendNumber(out, diz.size(), version == 2 ? 4 : 2, false);
    }
    return out;
}

inline void AppendVarint(std::vector<uint8_t> &out, uint64_t value)
{
    for (;;) {
        const uint8_t x = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        --value;
    }
}

// BPS from base to target of the same size: SourceRead over what stays,
// TargetRead over each changed stretch (and what is past base's end).
inline std::vector<uint8_t> BpsPatch(const std::vector<uint8_t> &base, const std::vector<uint8_t> &target)
{
    std::vector<uint8_t> out;
    Append(out, "BPS1");
    AppendVarint(out, base.size());
    AppendVarint(out, target.size());
    AppendVarint(out, 0);
    for (size_t i = 0; i < target.size();) {
        const bool same = i < base.size() && base[i] == target[i];
        size_t end = i;
        while (end < target.size() && (end < base.size() && base[end] == target[end]) == same)
            ++end;
        AppendVarint(out, ((end - i - 1) << 2) | (same ? 0 : 1));
        if (!same)
            out.insert(out.end(), target.begin() + static_cast<ptrdiff_t>(i), target.begin() + static_cast<ptrdiff_t>(end));
        i = end;
    }
    AppendNumber(out, ReferenceCrc32(base.data(), base.size()), 4, false);
    AppendNumber(out, ReferenceCrc32(target.data(), target.size()), 4, false);
    AppendNumber(out, ReferenceCrc32(out.data(), out.size()), 4, false);
    return out;
}
