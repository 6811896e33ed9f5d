// The patch formats, each read from its published description: every
// field is checked against what is left of the patch, so a truncated or
// garbled patch is a value, never a read past its end.
#include "disc/patch_formats.h"
#include "disc/backup.h"

#include <algorithm>
#include <cstring>

namespace {

// A cursor over the patch's bytes up to end; every read checks its room.
class Reader {
public:
    // Positions are counted from the start of the whole patch, not from where this reader begins,
    // so At() can be reported as the place of a problem. An end before the patch's own keeps a
    // footer or a trailing text out of reach.
    Reader(const std::vector<uint8_t> &bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
    size_t At() const { return at_; }
    size_t Left() const { return end_ - at_; }
    // Compared with what is left rather than added to at_, so a huge count from the patch cannot
    // wrap around and pass.
    bool Has(size_t count) const { return Left() >= count; }
    // count bytes as a number, little- or big-endian.
    uint64_t Number(size_t count, bool bigEndian)
    {
        // The room is not tested here: callers ask Has first or size the reader to fit. The bytes
        // 01 02 give 0x0201 little-endian and 0x0102 big-endian.
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint64_t byte = bytes_[at_ + i];
            value |= byte << (8 * (bigEndian ? count - 1 - i : i));
        }
        at_ += count;
        return value;
    }
    std::vector<uint8_t> Bytes(size_t count)
    {
        std::vector<uint8_t> out(bytes_.begin() + static_cast<ptrdiff_t>(at_),
                                 bytes_.begin() + static_cast<ptrdiff_t>(at_ + count));
        at_ += count;
        return out;
    }
    bool Matches(const char *text) const
    {
        const size_t n = std::strlen(text);
        return Has(n) && std::memcmp(bytes_.data() + at_, text, n) == 0;
    }
    void Skip(size_t count) { at_ += count; }
    // BPS's variable-length number: false when it runs out or overflows.
    bool Varint(uint64_t &value)
    {
        // Seven bits a byte, lowest first, the high bit marking the last one. Adding shift after a
        // byte that is not the last gives each number a single encoding: 80 is 0, and 00 80 is 128
        // rather than a second 0.
        value = 0;
        uint64_t shift = 1;
        for (int i = 0; i < 10 && Has(1); ++i) {
            const uint8_t x = bytes_[at_++];
            value += (x & 0x7F) * shift;
            if (x & 0x80)
                return true;
            shift <<= 7;
            value += shift;
        }
        return false;
    }

private:
    const std::vector<uint8_t> &bytes_;
    size_t at_, end_;
};

// Clears what could be applied, so a patch that failed halfway leaves no partial runs or steps
// behind. The format and the fields read so far stay, for the message.
ParsedPatch Fail(ParsedPatch patch, PatchProblem problem, uint64_t at)
{
    patch.problem = problem;
    patch.at = at;
    patch.runs.clear();
    patch.undo.clear();
    patch.steps.clear();
    return patch;
}

bool StartsWith(const std::vector<uint8_t> &patch, const char *magic)
{
    const size_t n = std::strlen(magic);
    return patch.size() >= n && std::memcmp(patch.data(), magic, n) == 0;
}

// Five magic bytes and the method byte put the description at 6, and its 50 bytes end the common
// header at 56. The BPS footer is three checksums of four bytes.
enum : size_t {
    IPS_MAGIC = 5,
    PPF_DESCRIPTION_AT = 6,
    PPF_DESCRIPTION = 50,
    PPF_HEADER = 56,
    PPF_BLOCK = 1024,
    PPF_BIN_BLOCK_AT = 0x9320,
    PPF_GI_BLOCK_AT = 0x80A0,
    BPS_FOOTER = 12
};

const char DIZ_BEGIN[] = "@BEGIN_FILE_ID.DIZ";
const char DIZ_END[] = "@END_FILE_ID.DIZ";

// Where a PPF's records end: before a file_id.diz closed by its length in
// lengthBytes bytes, or at the patch's end. The text goes to diz.
size_t PpfRecordsEnd(const std::vector<uint8_t> &patch, size_t start, size_t lengthBytes, std::string &diz)
{
    // Read from the back: the length, the end marker, the text, the begin marker. The sizes leave
    // out each marker's terminating zero, so with a two-byte length closing is 16 + 2 = 18 and
    // opening is 18.
    const size_t closing = sizeof DIZ_END - 1 + lengthBytes, opening = sizeof DIZ_BEGIN - 1;
    // This minimum keeps the subtractions below from going under zero.
    if (patch.size() < start + opening + closing)
        return patch.size();
    Reader tail(patch, patch.size() - lengthBytes, patch.size());
    const uint64_t length = tail.Number(lengthBytes, false);
    const size_t endAt = patch.size() - closing;
    // The length is held against the room between the records' start and the end marker before it
    // is used, so beginAt cannot fall before start. In a patch of 200 bytes with a two-byte length
    // of 40, endAt is 182 and beginAt 124.
    if (std::memcmp(patch.data() + endAt, DIZ_END, sizeof DIZ_END - 1) != 0 || length > endAt - start - opening)
        return patch.size();
    const size_t beginAt = endAt - static_cast<size_t>(length) - opening;
    if (std::memcmp(patch.data() + beginAt, DIZ_BEGIN, opening) != 0)
        return patch.size();
    // Written only once both markers have matched, so a failed try leaves diz as it was and
    // ParsePpf can try again with another length size.
    diz.assign(patch.begin() + static_cast<ptrdiff_t>(beginAt + opening),
               patch.begin() + static_cast<ptrdiff_t>(endAt));
    return beginAt;
}

// The records of a PPF: offset (offsetBytes), length, data, and for PPF
// 3.0 with undo data the bytes they replace. PPF 1.0's zero length is a
// run of one byte repeated.
ParsedPatch PpfRecords(ParsedPatch patch, Reader in, size_t offsetBytes, bool undo)
{
    while (in.Left() > 0) {
        // Problems are reported at the start of their record, not at the byte where the reading
        // stopped.
        const size_t at = in.At();
        if (!in.Has(offsetBytes + 1))
            return Fail(patch, PatchProblem::TRUNCATED, at);
        const uint64_t offset = in.Number(offsetBytes, false);
        const size_t length = static_cast<size_t>(in.Number(1, false));
        // Only PPF 1.0 gives a zero length a meaning; in the later formats it cannot begin a
        // record.
        if (length == 0 && patch.format != PatchFormat::PPF1)
            return Fail(patch, PatchProblem::GARBLED, at);
        if (length == 0) {
            if (!in.Has(2))
                return Fail(patch, PatchProblem::TRUNCATED, at);
            const uint8_t value = static_cast<uint8_t>(in.Number(1, false));
            const size_t count = static_cast<size_t>(in.Number(1, false));
            patch.runs.push_back({offset, std::vector<uint8_t>(count, value)});
            continue;
        }
        // Data and undo bytes are checked together, so a record is taken whole or not at all.
        if (!in.Has(length * (undo ? 2 : 1)))
            return Fail(patch, PatchProblem::TRUNCATED, at);
        // Runs and undo grow in step: undo[i] holds what runs[i] replaces, and CheckPatchBase
        // pairs them by index.
        patch.runs.push_back({offset, in.Bytes(length)});
        if (undo)
            patch.undo.push_back(in.Bytes(length));
    }
    return patch;
}

std::string Description(const std::vector<uint8_t> &patch)
{
    // The caller has made sure of the 56 header bytes. The text ends at its first zero byte, or
    // fills the whole field when there is none, as find then returns npos.
    std::string text(patch.begin() + PPF_DESCRIPTION_AT, patch.begin() + PPF_DESCRIPTION_AT + PPF_DESCRIPTION);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// One BPS action, checked against the source, the target and the patch.
bool BpsStepOf(Reader &in, uint64_t sourceSize, uint64_t targetSize, uint64_t &output, int64_t &sourceAt,
               int64_t &targetAt, BpsStep &step)
{
    // The low two bits choose the action, so BpsAction's order is part of the format; the rest is
    // the length less one. A value of 13 is action 1, TARGET_READ, with length (13 >> 2) + 1 = 4.
    uint64_t data = 0;
    if (!in.Varint(data))
        return false;
    step.action = static_cast<BpsAction>(data & 3);
    step.length = (data >> 2) + 1;
    // output stays at or below targetSize from step to step, which keeps this subtraction from
    // wrapping.
    if (step.length > targetSize - output)
        return false;
    // This action takes the source bytes at the same offset as the output, so it carries no
    // address, only an end to check.
    if (step.action == BpsAction::SOURCE_READ) {
        if (output + step.length > sourceSize)
            return false;
    } else if (step.action == BpsAction::TARGET_READ) {
        if (!in.Has(static_cast<size_t>(step.length)))
            return false;
        step.bytes = in.Bytes(static_cast<size_t>(step.length));
    } else {
        uint64_t d = 0;
        if (!in.Varint(d))
            return false;
        // Each copy action has its own cursor, kept between steps, and the patch gives only the
        // move from it: the low bit is the sign, the rest the distance. A value of 7 moves back by
        // 3.
        int64_t &at = step.action == BpsAction::SOURCE_COPY ? sourceAt : targetAt;
        const int64_t move = static_cast<int64_t>(d >> 1);
        at += (d & 1) ? -move : move;
        // A source copy must end inside the source. A target copy need only start before output,
        // since it may read bytes it has just written: with output 10, from 9 and length 5, byte 9
        // is repeated five times.
        const bool fits = step.action == BpsAction::SOURCE_COPY
                              ? at >= 0 && uint64_t(at) + step.length <= sourceSize
                              : at >= 0 && uint64_t(at) < output;
        if (!fits)
            return false;
        step.from = static_cast<uint64_t>(at);
        // The next move of this cursor counts from the end of this copy.
        at += static_cast<int64_t>(step.length);
    }
    output += step.length;
    return true;
}

} // namespace

PatchFormat PatchFormatOf(const std::vector<uint8_t> &patch)
{
    // No magic is the beginning of another, so the order does not matter. VCDIFF's fourth byte,
    // its version, is zero and would end the string here; DecodeVcdiff checks it.
    static const struct {
        const char *magic;
        PatchFormat format;
    } magics[] = {{"PATCH", PatchFormat::IPS}, {"PPF10", PatchFormat::PPF1}, {"PPF20", PatchFormat::PPF2},
                  {"PPF30", PatchFormat::PPF3}, {"BPS1", PatchFormat::BPS},  {"\xD6\xC3\xC4", PatchFormat::VCDIFF}};
    for (const auto &m : magics)
        if (StartsWith(patch, m.magic))
            return m.format;
    return PatchFormat::UNKNOWN;
}

ParsedPatch ParseIps(const std::vector<uint8_t> &bytes)
{
    ParsedPatch patch;
    patch.format = PatchFormat::IPS;
    // ParsePatch has matched the magic before this point, so the five bytes skipped are there.
    Reader in(bytes, IPS_MAGIC, bytes.size());
    for (;;) {
        const size_t at = in.At();
        // Tested before a record is read: the marker wins over a record whose offset has the same
        // three bytes. Running out of patch without meeting it is TRUNCATED.
        if (in.Matches("EOF")) {
            in.Skip(3);
            break;
        }
        if (!in.Has(5))
            return Fail(patch, PatchProblem::TRUNCATED, at);
        const uint64_t offset = in.Number(3, true);
        const size_t size = static_cast<size_t>(in.Number(2, true));
        // A zero size marks a run of one repeated byte: 00 00 10, 00 00, 00 08, FF puts eight FF
        // bytes at offset 0x10.
        if (size == 0) {
            if (!in.Has(3))
                return Fail(patch, PatchProblem::TRUNCATED, at);
            const size_t count = static_cast<size_t>(in.Number(2, true));
            const uint8_t value = static_cast<uint8_t>(in.Number(1, true));
            if (count == 0)
                return Fail(patch, PatchProblem::GARBLED, at);
            patch.runs.push_back({offset, std::vector<uint8_t>(count, value)});
        } else {
            if (!in.Has(size))
                return Fail(patch, PatchProblem::TRUNCATED, at);
            patch.runs.push_back({offset, in.Bytes(size)});
        }
    }
    // The truncation extension: the file's new size, three bytes after EOF.
    if (in.Left() == 3)
        patch.truncateTo = in.Number(3, true);
    else if (in.Left() != 0)
        return Fail(patch, PatchProblem::GARBLED, in.At());
    return patch;
}

ParsedPatch ParsePpf(const std::vector<uint8_t> &bytes)
{
    ParsedPatch patch;
    patch.format = PatchFormatOf(bytes);
    patch.blockAt = PPF_BIN_BLOCK_AT;
    // The method byte after the magic is one less than the major version, and the two have to
    // agree.
    const uint8_t method = patch.format == PatchFormat::PPF1 ? 0 : patch.format == PatchFormat::PPF2 ? 1 : 2;
    // Comes before the fixed offsets below and Description, which read without a check of their
    // own.
    if (bytes.size() < PPF_HEADER)
        return Fail(patch, PatchProblem::TRUNCATED, bytes.size());
    if (bytes[5] != method)
        return Fail(patch, PatchProblem::GARBLED, 5);
    patch.description = Description(bytes);
    // PPF 1.0 has neither block nor undo data: its records run from the header to the patch's end,
    // with four-byte offsets.
    if (patch.format == PatchFormat::PPF1)
        return PpfRecords(patch, Reader(bytes, PPF_HEADER, bytes.size()), 4, false);
    // PPF 2.0: the base's size, then its block; PPF 3.0: the image type,
    // whether the block and the undo data are there, a spare byte, the block.
    const size_t blockFrom = PPF_HEADER + 4;
    if (bytes.size() < blockFrom)
        return Fail(patch, PatchProblem::TRUNCATED, bytes.size());
    // PPF 2.0 has no flags for these, so they start at its fixed layout: a block, no undo data.
    bool undo = false, block = true;
    if (patch.format == PatchFormat::PPF2) {
        patch.baseSize = Reader(bytes, PPF_HEADER, bytes.size()).Number(4, false);
    } else {
        const uint8_t type = bytes[56], check = bytes[57];
        if (type > 1 || check > 1 || bytes[58] > 1)
            return Fail(patch, PatchProblem::GARBLED, type > 1 ? 56 : check > 1 ? 57 : 58);
        undo = bytes[58] != 0;
        block = check != 0;
        if (type == 1)
            patch.blockAt = PPF_GI_BLOCK_AT;
    }
    // The records start at 60 + 1024 = 1084 with a block, at 60 without one.
    const size_t start = blockFrom + (block ? size_t{PPF_BLOCK} : size_t{0});
    if (bytes.size() < start)
        return Fail(patch, PatchProblem::TRUNCATED, bytes.size());
    if (block)
        patch.block.assign(bytes.begin() + blockFrom, bytes.begin() + static_cast<ptrdiff_t>(start));
    size_t end = PpfRecordsEnd(bytes, start, patch.format == PatchFormat::PPF2 ? 4 : 2, patch.fileIdDiz);
    // An end equal to the patch's size means that no closing text was found. For PPF 3.0 the
    // search is made again with a four-byte length in place of two.
    if (end == bytes.size() && patch.format == PatchFormat::PPF3)
        end = PpfRecordsEnd(bytes, start, 4, patch.fileIdDiz);
    return PpfRecords(patch, Reader(bytes, start, end), patch.format == PatchFormat::PPF2 ? 4 : 8, undo);
}

ParsedPatch ParseBps(const std::vector<uint8_t> &bytes)
{
    ParsedPatch patch;
    patch.format = PatchFormat::BPS;
    // The magic and the footer, 16 bytes, must be there before the footer's place is computed.
    if (bytes.size() < 4 + BPS_FOOTER)
        return Fail(patch, PatchProblem::TRUNCATED, bytes.size());
    Reader footer(bytes, bytes.size() - BPS_FOOTER, bytes.size());
    patch.sourceCrc = static_cast<uint32_t>(footer.Number(4, false));
    patch.targetCrc = static_cast<uint32_t>(footer.Number(4, false));
    // The patch's own checksum covers all but its last four bytes, the other two checksums
    // included. Tested before the steps are read, so GARBLED further down means a field that is
    // wrong although the checksum held.
    if (footer.Number(4, false) != Crc32(bytes.data(), bytes.size() - 4))
        return Fail(patch, PatchProblem::PATCH_CHECKSUM, bytes.size() - 4);
    Reader in(bytes, 4, bytes.size() - BPS_FOOTER);
    uint64_t sourceSize = 0, metadata = 0;
    // The reads happen in this order, as the patch stores them. Holding metadata against what is
    // left keeps the skip inside the reader.
    if (!in.Varint(sourceSize) || !in.Varint(patch.targetSize) || !in.Varint(metadata) || metadata > in.Left())
        return Fail(patch, PatchProblem::GARBLED, in.At());
    patch.baseSize = sourceSize;
    in.Skip(static_cast<size_t>(metadata));
    uint64_t output = 0;
    int64_t sourceAt = 0, targetAt = 0;
    while (in.Left() > 0) {
        const size_t at = in.At();
        BpsStep step;
        if (!BpsStepOf(in, sourceSize, patch.targetSize, output, sourceAt, targetAt, step))
            return Fail(patch, PatchProblem::GARBLED, at);
        patch.steps.push_back(std::move(step));
    }
    // BpsStepOf refuses a step that would pass the target's size, so a difference here means the
    // steps stopped short.
    if (output != patch.targetSize)
        return Fail(patch, PatchProblem::TRUNCATED, in.At());
    return patch;
}

ParsedPatch ParsePatch(const std::vector<uint8_t> &patch)
{
    ParsedPatch parsed;
    parsed.format = PatchFormatOf(patch);
    switch (parsed.format) {
    case PatchFormat::IPS: return ParseIps(patch);
    case PatchFormat::PPF1:
    case PatchFormat::PPF2:
    case PatchFormat::PPF3: return ParsePpf(patch);
    case PatchFormat::BPS: return ParseBps(patch);
    // Recognised but not decoded: the result holds the format alone, with no problem set and no
    // runs.
    case PatchFormat::VCDIFF: return parsed;
    case PatchFormat::UNKNOWN: break;
    }
    return Fail(parsed, PatchProblem::UNKNOWN_FORMAT, 0);
}

namespace {

// The target of a BPS patch as it grows: held up to a part's worth, then
// handed on.
class BpsOutput {
public:
    BpsOutput(const ImageReader &target, const TargetSink &sink) : target_(target), sink_(sink) {}
    // The target offset of the next byte, counting both what the sink has and what is still held.
    uint64_t Size() const { return handed_ + pending_.size(); }
    // count bytes read through reader from offset on.
    bool Read(const ImageReader &reader, uint64_t offset, uint64_t count)
    {
        // Handing on after each piece keeps less than PART held between pieces, so a long read
        // needs less than 2 MiB here.
        while (count > 0) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, PART));
            const size_t at = pending_.size();
            pending_.resize(at + piece);
            if (!reader(offset, pending_.data() + at, piece))
                return false;
            offset += piece;
            count -= piece;
            Hand();
        }
        return true;
    }
    void Append(const std::vector<uint8_t> &bytes)
    {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        Hand();
    }
    // count bytes of the target from offset on, which may be the ones
    // this copy writes: byte by byte once it reaches what is held.
    bool Copy(uint64_t offset, uint64_t count)
    {
        while (count > 0) {
            // Bytes already handed on can only come back through the target reader, so the sink
            // must have made them readable by the time it returns. With 1048576 handed on, a copy
            // of 10 from 1048570 takes 6 this way and 4 from pending_.
            if (offset < handed_) {
                const uint64_t handed = std::min(count, handed_ - offset);
                if (!Read(target_, offset, handed))
                    return false;
                offset += handed;
                count -= handed;
                continue;
            }
            pending_.push_back(pending_[static_cast<size_t>(offset - handed_)]);
            ++offset;
            --count;
            // This may empty pending_ in the middle of a copy; the test at the top of the loop
            // then sends the copy back to the reader.
            Hand();
        }
        return true;
    }
    void Finish()
    {
        // handed_ is the offset of this part, so it moves on only after the call.
        if (!pending_.empty())
            sink_(handed_, pending_);
        handed_ += pending_.size();
        pending_.clear();
    }

private:
    static constexpr uint64_t PART = uint64_t{1} << 20;
    void Hand()
    {
        if (pending_.size() >= PART)
            Finish();
    }
    const ImageReader &target_;
    const TargetSink &sink_;
    std::vector<uint8_t> pending_;
    uint64_t handed_ = 0;
};

} // namespace

bool BuildBpsTarget(const ParsedPatch &patch, const ImageReader &source, const ImageReader &target,
                    const TargetSink &sink)
{
    BpsOutput out(target, sink);
    for (const BpsStep &step : patch.steps) {
        // Stays true for TARGET_READ, whose bytes were copied out of the patch when it was parsed.
        bool read = true;
        switch (step.action) {
        case BpsAction::SOURCE_READ: read = out.Read(source, out.Size(), step.length); break;
        case BpsAction::TARGET_READ: out.Append(step.bytes); break;
        case BpsAction::SOURCE_COPY: read = out.Read(source, step.from, step.length); break;
        case BpsAction::TARGET_COPY: read = out.Copy(step.from, step.length); break;
        }
        if (!read)
            return false;
    }
    // What is held after the last step is usually less than a full part and would otherwise not
    // reach the sink. After a failed read it is deliberately not sent.
    out.Finish();
    return true;
}

std::vector<PatchRun> RunsBetween(const std::vector<uint8_t> &base, const std::vector<uint8_t> &target)
{
    std::vector<PatchRun> runs;
    // Base 1 2 3 4 and target 1 9 8 4 5 give the runs {9, 8} at 1 and {5} at 4. A target shorter
    // than its base gives no run for the bytes it lacks.
    const size_t common = std::min(base.size(), target.size());
    for (size_t i = 0; i < common;) {
        if (base[i] == target[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < common && base[end] != target[end])
            ++end;
        runs.push_back({i, {target.begin() + static_cast<ptrdiff_t>(i), target.begin() + static_cast<ptrdiff_t>(end)}});
        i = end;
    }
    if (target.size() > common)
        runs.push_back({common, {target.begin() + static_cast<ptrdiff_t>(common), target.end()}});
    return runs;
}

bool ChecksBase(const ParsedPatch &patch)
{
    // A BPS patch counts through baseSize, which ParseBps sets; its checksums are not looked at
    // here.
    return !patch.block.empty() || !patch.undo.empty() || patch.baseSize.has_value();
}

BaseMismatch CheckPatchBase(const ParsedPatch &patch, uint64_t size, const ImageReader &read)
{
    // The first check that fails is the one reported: block, then size, then undo data. A block
    // the image is too short to hold counts as a mismatch too.
    if (!patch.block.empty()) {
        std::vector<uint8_t> held(patch.block.size());
        if (!read(patch.blockAt, held.data(), held.size()) || held != patch.block)
            return BaseMismatch::BLOCK;
    }
    if (patch.baseSize && *patch.baseSize != size)
        return BaseMismatch::SIZE;
    // Has to run before the image is written, since it compares the bytes the runs are about to
    // replace.
    for (size_t i = 0; i < patch.undo.size(); ++i) {
        std::vector<uint8_t> held(patch.undo[i].size());
        if (!read(patch.runs[i].offset, held.data(), held.size()) || held != patch.undo[i])
            return BaseMismatch::UNDO;
    }
    return BaseMismatch::NONE;
}
