// VCDIFF decoding: the header, then window by window its three sections
// (data, instructions, addresses), secondary-decompressed where flagged,
// run through the default code table and the address cache.
#include "disc/patch_vcdiff.h"

#include <array>
#include <cstring>

#ifdef DRAVONIS_HAVE_LZMA
#include <lzma.h>
#endif

namespace {

enum : uint8_t {
    HDR_SECONDARY = 0x01, HDR_CODETABLE = 0x02, HDR_APPHEADER = 0x04,
    WIN_SOURCE = 0x01, WIN_TARGET = 0x02, WIN_ADLER32 = 0x04,
    DELTA_DATA = 0x01, DELTA_INST = 0x02, DELTA_ADDR = 0x04
};
enum Instruction : uint8_t { NOOP, ADD, RUN, COPY };
enum { NEAR_SLOTS = 4, SAME_SLOTS = 3, MODE_SELF = 0, MODE_HERE = 1, MODE_NEAR = 2 };

struct Code {
    Instruction type[2];
    uint8_t size[2], mode[2];
};

// The default code table of RFC 3284 (its section 5.6).
std::array<Code, 256> DefaultCodeTable()
{
    std::array<Code, 256> table{};
    size_t i = 0;
    const auto put = [&](Instruction t1, int s1, int m1, Instruction t2, int s2, int m2) {
        table[i++] = {{t1, t2}, {uint8_t(s1), uint8_t(s2)}, {uint8_t(m1), uint8_t(m2)}};
    };
    put(RUN, 0, 0, NOOP, 0, 0);
    for (int size = 0; size <= 17; ++size)
        put(ADD, size, 0, NOOP, 0, 0);
    for (int mode = 0; mode <= 8; ++mode) {
        put(COPY, 0, mode, NOOP, 0, 0);
        for (int size = 4; size <= 18; ++size)
            put(COPY, size, mode, NOOP, 0, 0);
    }
    for (int mode = 0; mode <= 5; ++mode)
        for (int add = 1; add <= 4; ++add)
            for (int copy = 4; copy <= 6; ++copy)
                put(ADD, add, 0, COPY, copy, mode);
    for (int mode = 6; mode <= 8; ++mode)
        for (int add = 1; add <= 4; ++add)
            put(ADD, add, 0, COPY, 4, mode);
    for (int mode = 0; mode <= 8; ++mode)
        put(COPY, 4, mode, ADD, 1, 0);
    return table;
}

// A cursor over one part of the patch (or a decompressed section).
struct Cursor {
    const uint8_t *bytes;
    size_t at, end;
    bool Byte(uint8_t &out)
    {
        if (at >= end)
            return false;
        out = bytes[at++];
        return true;
    }
    // RFC 3284's integer: base 128, most significant first.
    bool Integer(uint64_t &out)
    {
        out = 0;
        for (int i = 0; i < 10; ++i) {
            uint8_t b = 0;
            if (!Byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Take(size_t count, Cursor &part)
    {
        if (end - at < count)
            return false;
        part = {bytes, at, at + count};
        at += count;
        return true;
    }
};

#ifdef DRAVONIS_HAVE_LZMA
// An xz stream that decodes to size bytes.
bool DecodeLzma(const uint8_t *in, size_t count, size_t size, std::vector<uint8_t> &out)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK)
        return false;
    out.assign(size, 0);
    stream.next_in = in;
    stream.avail_in = count;
    stream.next_out = out.data();
    stream.avail_out = size;
    // xdelta3 flushes its stream without closing it: the section is whole
    // once it gives its decoded size.
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && stream.avail_out > 0)
        ret = lzma_code(&stream, LZMA_RUN);
    const bool whole = (ret == LZMA_OK || ret == LZMA_STREAM_END) && stream.avail_out == 0;
    lzma_end(&stream);
    return whole;
}
#endif

class WindowDecoder {
public:
    WindowDecoder(const std::vector<uint8_t> &source, std::vector<uint8_t> &target, VcdiffDecoding &result)
        : source_(source), target_(target), result_(result), table_(DefaultCodeTable())
    {
    }

    // One window from in; false with the problem in the result.
    bool Window(Cursor &in)
    {
        uint8_t indicator = 0;
        uint64_t segmentSize = 0, segmentAt = 0, length = 0;
        if (!in.Byte(indicator) || (indicator & ~(WIN_SOURCE | WIN_TARGET | WIN_ADLER32)) != 0 ||
            (indicator & WIN_SOURCE && indicator & WIN_TARGET))
            return Fail(PatchProblem::GARBLED, in.at);
        if (indicator & (WIN_SOURCE | WIN_TARGET)) {
            const std::vector<uint8_t> &from = indicator & WIN_SOURCE ? source_ : target_;
            if (!in.Integer(segmentSize) || !in.Integer(segmentAt))
                return Fail(PatchProblem::TRUNCATED, in.at);
            if (segmentAt > from.size() || segmentSize > from.size() - segmentAt)
                return Fail(PatchProblem::GARBLED, in.at);
            segment_.assign(from.begin() + static_cast<ptrdiff_t>(segmentAt),
                            from.begin() + static_cast<ptrdiff_t>(segmentAt + segmentSize));
        } else {
            segment_.clear();
        }
        Cursor delta{};
        if (!in.Integer(length) || !in.Take(static_cast<size_t>(length), delta))
            return Fail(PatchProblem::TRUNCATED, in.at);
        return Delta(delta, (indicator & WIN_ADLER32) != 0);
    }

private:
    bool Fail(PatchProblem problem, uint64_t at)
    {
        result_.problem = problem;
        result_.at = at;
        return false;
    }

    // The delta encoding: the target window's length, its sections, and
    // the checksum of what they build.
    bool Delta(Cursor &in, bool adler)
    {
        uint64_t windowSize = 0, dataSize = 0, instSize = 0, addrSize = 0;
        uint8_t indicator = 0;
        if (!in.Integer(windowSize) || !in.Byte(indicator) || !in.Integer(dataSize) || !in.Integer(instSize) ||
            !in.Integer(addrSize))
            return Fail(PatchProblem::TRUNCATED, in.at);
        uint32_t checksum = 0;
        for (int i = 0; adler && i < 4; ++i) {
            uint8_t b = 0;
            if (!in.Byte(b))
                return Fail(PatchProblem::TRUNCATED, in.at);
            checksum = checksum << 8 | b;
        }
        Cursor data{}, inst{}, addr{};
        if (!in.Take(static_cast<size_t>(dataSize), data) || !in.Take(static_cast<size_t>(instSize), inst) ||
            !in.Take(static_cast<size_t>(addrSize), addr))
            return Fail(PatchProblem::TRUNCATED, in.at);
        if (!Section(data, indicator & DELTA_DATA, data_) || !Section(inst, indicator & DELTA_INST, inst_) ||
            !Section(addr, indicator & DELTA_ADDR, addr_))
            return false;
        const size_t start = target_.size();
        if (!Instructions(windowSize))
            return false;
        ++result_.windows;
        if (adler) {
            ++result_.checkedWindows;
            result_.windowChecksum = Adler32(target_.data() + start, target_.size() - start) != checksum;
        }
        return !result_.windowChecksum;
    }

    // A section as the decoder reads it: as stored, or secondary-decoded
    // (its decoded size first, then the compressor's stream).
    bool Section(Cursor part, bool compressed, std::vector<uint8_t> &out)
    {
        if (!compressed) {
            out.assign(part.bytes + part.at, part.bytes + part.end);
            return true;
        }
        uint64_t size = 0;
        if (!part.Integer(size) || size > (uint64_t{1} << 32))
            return Fail(PatchProblem::GARBLED, part.at);
        if (result_.compressor != VCDIFF_LZMA || !VcdiffDecodesLzma())
            return Fail(PatchProblem::UNSUPPORTED, part.at);
#ifdef DRAVONIS_HAVE_LZMA
        if (DecodeLzma(part.bytes + part.at, part.end - part.at, static_cast<size_t>(size), out))
            return true;
#endif
        return Fail(PatchProblem::GARBLED, part.at);
    }

    // The instructions, each pair of the code table, until the window is built.
    bool Instructions(uint64_t windowSize)
    {
        Cursor data{data_.data(), 0, data_.size()}, inst{inst_.data(), 0, inst_.size()},
            addr{addr_.data(), 0, addr_.size()};
        near_.fill(0);
        same_.fill(0);
        nextSlot_ = 0;
        windowStart_ = target_.size();
        const uint64_t end = windowStart_ + windowSize;
        uint8_t index = 0;
        while (inst.Byte(index)) {
            const Code &code = table_[index];
            for (int i = 0; i < 2; ++i)
                if (code.type[i] != NOOP && !Execute(code.type[i], code.size[i], code.mode[i], inst, data, addr, end))
                    return Fail(PatchProblem::GARBLED, inst.at);
        }
        return target_.size() == end || Fail(PatchProblem::GARBLED, inst.at);
    }

    bool Execute(Instruction type, uint64_t size, uint8_t mode, Cursor &inst, Cursor &data, Cursor &addr, uint64_t end)
    {
        if ((size == 0 && !inst.Integer(size)) || size > end - target_.size())
            return false;
        if (type == ADD) {
            Cursor bytes{};
            if (!data.Take(static_cast<size_t>(size), bytes))
                return false;
            target_.insert(target_.end(), bytes.bytes + bytes.at, bytes.bytes + bytes.end);
            return true;
        }
        if (type == RUN) {
            uint8_t value = 0;
            if (!data.Byte(value))
                return false;
            target_.insert(target_.end(), static_cast<size_t>(size), value);
            return true;
        }
        uint64_t from = 0;
        if (!Address(mode, addr, from))
            return false;
        return Copy(from, size);
    }

    // A COPY's address by its mode, and the cache updated with it.
    bool Address(uint8_t mode, Cursor &addr, uint64_t &out)
    {
        const uint64_t here = segment_.size() + (target_.size() - windowStart_);
        uint64_t value = 0;
        if (mode >= MODE_NEAR + NEAR_SLOTS) {
            uint8_t b = 0;
            if (!addr.Byte(b))
                return false;
            out = same_[(mode - MODE_NEAR - NEAR_SLOTS) * 256 + b];
        } else {
            if (!addr.Integer(value))
                return false;
            out = mode == MODE_SELF ? value : mode == MODE_HERE ? here - value : near_[mode - MODE_NEAR] + value;
            if (mode == MODE_HERE && value > here)
                return false;
        }
        near_[nextSlot_] = out;
        nextSlot_ = (nextSlot_ + 1) % NEAR_SLOTS;
        same_[out % (SAME_SLOTS * 256)] = out;
        return out < here;
    }

    // From the source segment, or from the window built so far (a byte at
    // a time: the copy may read what it writes).
    bool Copy(uint64_t from, uint64_t size)
    {
        for (uint64_t i = 0; i < size; ++i, ++from) {
            if (from < segment_.size())
                target_.push_back(segment_[static_cast<size_t>(from)]);
            else
                target_.push_back(target_[static_cast<size_t>(windowStart_ + from - segment_.size())]);
        }
        return true;
    }

    const std::vector<uint8_t> &source_;
    std::vector<uint8_t> &target_;
    VcdiffDecoding &result_;
    const std::array<Code, 256> table_;
    std::vector<uint8_t> segment_, data_, inst_, addr_;
    std::array<uint64_t, NEAR_SLOTS> near_{};
    std::array<uint64_t, SAME_SLOTS * 256> same_{};
    size_t nextSlot_ = 0;
    uint64_t windowStart_ = 0;
};

} // namespace

uint32_t Adler32(const uint8_t *bytes, size_t count)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < count; ++i) {
        a = (a + bytes[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

bool VcdiffDecodesLzma()
{
#ifdef DRAVONIS_HAVE_LZMA
    return true;
#else
    return false;
#endif
}

VcdiffDecoding DecodeVcdiff(const std::vector<uint8_t> &patch, const std::vector<uint8_t> &source,
                            std::vector<uint8_t> &target)
{
    VcdiffDecoding result;
    target.clear();
    Cursor in{patch.data(), 4, patch.size()};
    uint8_t indicator = 0, compressor = 0;
    uint64_t length = 0;
    Cursor skipped{};
    if (patch.size() < 5 || patch[3] != 0 || !in.Byte(indicator)) {
        result.problem = patch.size() < 5 ? PatchProblem::TRUNCATED : PatchProblem::GARBLED;
        return result;
    }
    if (indicator & HDR_SECONDARY) {
        if (!in.Byte(compressor))
            result.problem = PatchProblem::TRUNCATED;
        result.compressor = compressor;
    }
    if (indicator & HDR_CODETABLE)
        result.problem = PatchProblem::UNSUPPORTED;
    if ((indicator & HDR_APPHEADER) && (!in.Integer(length) || !in.Take(static_cast<size_t>(length), skipped)))
        result.problem = PatchProblem::TRUNCATED;
    if (result.problem != PatchProblem::NONE) {
        result.at = in.at;
        return result;
    }
    WindowDecoder decoder(source, target, result);
    while (in.at < in.end)
        if (!decoder.Window(in))
            return result;
    return result;
}
