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

// Flags of three different indicator bytes, the patch header's, a window's and a delta's, so their
// values repeat and one group must not be tested against another's byte.
enum : uint8_t {
    HDR_SECONDARY = 0x01, HDR_CODETABLE = 0x02, HDR_APPHEADER = 0x04,
    WIN_SOURCE = 0x01, WIN_TARGET = 0x02, WIN_ADLER32 = 0x04,
    DELTA_DATA = 0x01, DELTA_INST = 0x02, DELTA_ADDR = 0x04
};
enum Instruction : uint8_t { NOOP, ADD, RUN, COPY };
// Modes 0 and 1 are self and here, 2 to 5 the four near slots, 6 to 8 the three same blocks.
enum { NEAR_SLOTS = 4, SAME_SLOTS = 3, MODE_SELF = 0, MODE_HERE = 1, MODE_NEAR = 2 };
// The largest window or source segment decoded: xdelta3 makes them of 8 MiB
// at most by default, and 16 MiB at most with its -W.
constexpr uint64_t MAX_WINDOW = uint64_t{64} << 20;

// Up to two instructions for one byte of the patch. A size of 0 means that the size follows in the
// instruction section; mode matters to COPY alone.
struct Code {
    Instruction type[2];
    uint8_t size[2], mode[2];
};

// The default code table of RFC 3284 (its section 5.6).
std::array<Code, 256> DefaultCodeTable()
{
    std::array<Code, 256> table{};
    // A byte of the patch is used directly as an index, so the order of the calls below is the
    // format itself. They make 1 + 18 + 144 + 72 + 12 + 9 = 256 entries and fill the table
    // exactly.
    size_t i = 0;
    const auto put = [&](Instruction t1, int s1, int m1, Instruction t2, int s2, int m2) {
        table[i++] = {{t1, t2}, {uint8_t(s1), uint8_t(s2)}, {uint8_t(m1), uint8_t(m2)}};
    };
    put(RUN, 0, 0, NOOP, 0, 0);
    // Index 1 is the ADD whose size follows, index 2 an ADD of one byte.
    for (int size = 0; size <= 17; ++size)
        put(ADD, size, 0, NOOP, 0, 0);
    for (int mode = 0; mode <= 8; ++mode) {
        put(COPY, 0, mode, NOOP, 0, 0);
        for (int size = 4; size <= 18; ++size)
            put(COPY, size, mode, NOOP, 0, 0);
    }
    // The pairs start at index 163, an ADD of 1 followed by a COPY of 4 in mode 0.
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
    // Borrowed, not owned: what it points into must outlive the cursor. at and end count from
    // bytes, so a part keeps the positions of the whole.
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
        // The high bit says that more bytes follow, the reverse of BPS's numbers: 83 05 is 3 * 128
        // + 5 = 389.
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
        // Subtracting avoids a sum that could wrap. The part gets its own end, so reading one
        // section cannot run into the next.
        if (end - at < count)
            return false;
        part = {bytes, at, at + count};
        at += count;
        return true;
    }
};

// xdelta3 compresses each kind of section (data, instructions,
// addresses) as one xz stream that runs through every window, flushed but
// never closed: a window's section is the next part of its stream, whole
// once it gives the decoded size the section names.
class LzmaSection {
public:
    LzmaSection() = default;
    // The stream owns memory that lzma_end frees; a copy would free it a second time.
    LzmaSection(const LzmaSection &) = delete;
    LzmaSection &operator=(const LzmaSection &) = delete;
#ifdef DRAVONIS_HAVE_LZMA
    ~LzmaSection()
    {
        if (started_)
            lzma_end(&stream_);
    }
    bool Decode(const uint8_t *in, size_t count, size_t size, std::vector<uint8_t> &out)
    {
        // Opened at the first compressed section and then kept: a later window's bytes continue
        // the same stream and mean nothing to a fresh decoder.
        if (!started_ && lzma_stream_decoder(&stream_, UINT64_MAX, 0) != LZMA_OK)
            return false;
        started_ = true;
        // The decoder writes through a bare pointer, so the whole size has to be there first.
        out.assign(size, 0);
        stream_.next_in = in;
        stream_.avail_in = count;
        stream_.next_out = out.data();
        stream_.avail_out = size;
        lzma_ret ret = LZMA_OK;
        // Ends once the named size is filled. When the input runs out first, lzma_code stops
        // making progress and returns an error, which ends the loop as well.
        while (ret == LZMA_OK && stream_.avail_out > 0)
            ret = lzma_code(&stream_, LZMA_RUN);
        // The section must give exactly its named size and use up its input. LZMA_STREAM_END is
        // accepted too, for a stream that was closed.
        return (ret == LZMA_OK || ret == LZMA_STREAM_END) && stream_.avail_out == 0 && stream_.avail_in == 0;
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool started_ = false;
#else
    bool Decode(const uint8_t *, size_t, size_t, std::vector<uint8_t> &) { return false; }
#endif
};

// Decodes the windows of one patch in turn. The compressed streams and the count of built bytes
// carry over from window to window, so one decoder has to see them all in order; the address cache
// starts anew in each. It keeps references to the input, sink and result, which must outlive it.
class WindowDecoder {
public:
    WindowDecoder(const VcdiffInput &input, const VcdiffWindowSink &sink, VcdiffDecoding &result)
        : input_(input), sink_(sink), result_(result), table_(DefaultCodeTable())
    {
    }

    // One window from in; false with the problem in the result.
    bool Window(Cursor &in)
    {
        uint8_t indicator = 0;
        uint64_t segmentSize = 0, segmentAt = 0, length = 0;
        // A window may copy from the source or from the earlier target, not both, and an unknown
        // flag would change the layout of what follows.
        if (!in.Byte(indicator) || (indicator & ~(WIN_SOURCE | WIN_TARGET | WIN_ADLER32)) != 0 ||
            (indicator & WIN_SOURCE && indicator & WIN_TARGET))
            return Fail(PatchProblem::GARBLED, in.at);
        if (indicator & (WIN_SOURCE | WIN_TARGET)) {
            const bool source = indicator & WIN_SOURCE;
            // From the target, only what earlier windows have built can be asked for.
            const uint64_t held = source ? input_.sourceSize : built_;
            if (!in.Integer(segmentSize) || !in.Integer(segmentAt))
                return Fail(PatchProblem::TRUNCATED, in.at);
            // The first test keeps held - segmentAt from wrapping, and the last bounds the memory
            // taken just below.
            if (segmentAt > held || segmentSize > held - segmentAt || segmentSize > MAX_WINDOW)
                return Fail(PatchProblem::GARBLED, in.at);
            segment_.resize(static_cast<size_t>(segmentSize));
            if (!(source ? input_.source : input_.target)(segmentAt, segment_.data(), segment_.size()))
                return Fail(PatchProblem::UNSUPPORTED, in.at);
        } else {
            // With no segment, address 0 is the first byte of the window itself.
            segment_.clear();
        }
        Cursor delta{};
        // Moves in past the whole delta at once, so the next window is found by this length and
        // not by how far Delta reads.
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
        if (windowSize > MAX_WINDOW)
            return Fail(PatchProblem::UNSUPPORTED, in.at);
        uint32_t checksum = 0;
        // The checksum, when flagged, stands between the lengths and the sections, most
        // significant byte first.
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
        // Each kind of section keeps its own stream for the whole patch, so these indexes must
        // stay the same in every window.
        if (!Section(data, indicator & DELTA_DATA, lzma_[0], data_) ||
            !Section(inst, indicator & DELTA_INST, lzma_[1], inst_) ||
            !Section(addr, indicator & DELTA_ADDR, lzma_[2], addr_))
            return false;
        if (!Instructions(windowSize))
            return false;
        ++result_.windows;
        if (adler) {
            ++result_.checkedWindows;
            // A mismatch is told by this flag, not as a PatchProblem. The window is already
            // counted by then, but it is not handed on and decoding stops.
            result_.windowChecksum = Adler32(window_.data(), window_.size()) != checksum;
        }
        if (result_.windowChecksum)
            return false;
        // built_ is where this window starts in the target, so it moves on only after the call.
        // Later windows may then read these bytes back through input_.target.
        sink_(built_, window_);
        built_ += window_.size();
        return true;
    }

    // A section as the decoder reads it: as stored, or secondary-decoded
    // (its decoded size first, then the compressor's stream).
    bool Section(Cursor part, bool compressed, LzmaSection &lzma, std::vector<uint8_t> &out)
    {
        if (!compressed) {
            out.assign(part.bytes + part.at, part.bytes + part.end);
            return true;
        }
        uint64_t size = 0;
        if (!part.Integer(size) || size > (uint64_t{1} << 32))
            return Fail(PatchProblem::GARBLED, part.at);
        // Asked only for a section that is compressed: a patch that names another compressor but
        // flags no section with it still decodes.
        if (result_.compressor != VCDIFF_LZMA || !VcdiffDecodesLzma())
            return Fail(PatchProblem::UNSUPPORTED, part.at);
        if (lzma.Decode(part.bytes + part.at, part.end - part.at, static_cast<size_t>(size), out))
            return true;
        return Fail(PatchProblem::GARBLED, part.at);
    }

    // The instructions, each pair of the code table, until the window is built.
    bool Instructions(uint64_t windowSize)
    {
        Cursor data{data_.data(), 0, data_.size()}, inst{inst_.data(), 0, inst_.size()},
            addr{addr_.data(), 0, addr_.size()};
        // The cache does not outlive a window, so that each one's addresses can be decoded by
        // themselves.
        near_.fill(0);
        same_.fill(0);
        nextSlot_ = 0;
        window_.clear();
        window_.reserve(static_cast<size_t>(windowSize));
        const uint64_t end = windowSize;
        uint8_t index = 0;
        while (inst.Byte(index)) {
            const Code &code = table_[index];
            // The first instruction runs before the second, as both take their bytes from the same
            // cursors.
            for (int i = 0; i < 2; ++i)
                if (code.type[i] != NOOP && !Execute(code.type[i], code.size[i], code.mode[i], inst, data, addr, end))
                    return Fail(PatchProblem::GARBLED, inst.at);
        }
        // Execute refuses to go past the window's length, so what is caught here is a window left
        // short.
        return window_.size() == end || Fail(PatchProblem::GARBLED, inst.at);
    }

    bool Execute(Instruction type, uint64_t size, uint8_t mode, Cursor &inst, Cursor &data, Cursor &addr, uint64_t end)
    {
        // Index 1 followed by 81 00 is an ADD of 128 bytes. The limit holds for sizes from the
        // table too.
        if ((size == 0 && !inst.Integer(size)) || size > end - window_.size())
            return false;
        if (type == ADD) {
            Cursor bytes{};
            if (!data.Take(static_cast<size_t>(size), bytes))
                return false;
            window_.insert(window_.end(), bytes.bytes + bytes.at, bytes.bytes + bytes.end);
            return true;
        }
        if (type == RUN) {
            uint8_t value = 0;
            if (!data.Byte(value))
                return false;
            window_.insert(window_.end(), static_cast<size_t>(size), value);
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
        // The segment and the window form one range of addresses, and here is the next byte to be
        // built. With a segment of 1000 and 20 bytes built, here is 1020, and a distance of 5 back
        // gives 1015, byte 15 of the window.
        const uint64_t here = segment_.size() + window_.size();
        uint64_t value = 0;
        // These modes take a single plain byte instead of an integer: mode 7 with byte 10 reads
        // slot 1 * 256 + 10 = 266.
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
        // Updated after each COPY, whatever its mode, exactly as the encoder did; a skipped update
        // would shift later addresses. The near slots are filled in rotation. Address 1015 goes to
        // same slot 1015 % 768 = 247, where mode 6 with byte 247 finds it.
        near_[nextSlot_] = out;
        nextSlot_ = (nextSlot_ + 1) % NEAR_SLOTS;
        same_[out % (SAME_SLOTS * 256)] = out;
        // A copy must start at a byte that exists already.
        return out < here;
    }

    // From the source segment, or from the window built so far (a byte at
    // a time: the copy may read what it writes).
    bool Copy(uint64_t from, uint64_t size)
    {
        // The window grows by one for each byte read, so from stays behind its end, and a copy may
        // cross from the segment into the window. With no segment and AB built, a copy of 4 from 0
        // gives ABABAB.
        for (uint64_t i = 0; i < size; ++i, ++from) {
            if (from < segment_.size())
                window_.push_back(segment_[static_cast<size_t>(from)]);
            else
                window_.push_back(window_[static_cast<size_t>(from - segment_.size())]);
        }
        return true;
    }

    const VcdiffInput &input_;
    const VcdiffWindowSink &sink_;
    VcdiffDecoding &result_;
    const std::array<Code, 256> table_;
    std::vector<uint8_t> segment_, window_, data_, inst_, addr_;
    std::array<LzmaSection, 3> lzma_;  // data, instructions, addresses
    uint64_t built_ = 0;  // target bytes handed on
    std::array<uint64_t, NEAR_SLOTS> near_{};
    std::array<uint64_t, SAME_SLOTS * 256> same_{};
    size_t nextSlot_ = 0;
};

} // namespace

uint32_t Adler32(const uint8_t *bytes, size_t count)
{
    // Both sums are reduced at each byte, so they stay below 65521 and fit their 16-bit halves. No
    // bytes give 1; the single byte 0x61 gives 0x00620062.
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

VcdiffDecoding DecodeVcdiff(const std::vector<uint8_t> &patch, const VcdiffInput &input, const VcdiffWindowSink &sink)
{
    VcdiffDecoding result;
    // Starts after the three magic bytes and the version, which has to be zero. For a patch too
    // short, the size test below comes first and the cursor is not read.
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
        // Kept even when it cannot be decoded; Section decides that once a compressed section
        // turns up.
        result.compressor = compressor;
    }
    if (indicator & HDR_CODETABLE)
        result.problem = PatchProblem::UNSUPPORTED;
    // The application's header is stepped over unread. A patch cut off here is reported as
    // truncated, even if it also has a code table of its own.
    if ((indicator & HDR_APPHEADER) && (!in.Integer(length) || !in.Take(static_cast<size_t>(length), skipped)))
        result.problem = PatchProblem::TRUNCATED;
    if (result.problem != PatchProblem::NONE) {
        result.at = in.at;
        return result;
    }
    WindowDecoder decoder(input, sink, result);
    // The format has no end marker: windows follow until the patch runs out. Those before a
    // failure have already gone to the sink, so its output counts only once the result shows
    // neither a problem nor a failed checksum.
    while (in.at < in.end)
        if (!decoder.Window(in))
            return result;
    return result;
}
