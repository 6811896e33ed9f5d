// Chunk layouts as the formats define them: RIFF chunks are a four-letter id
// and a little-endian 32-bit size, IFF chunks (AIFF) the same with a
// big-endian size, both padded to an even length; a FLAC stream is "fLaC"
// and metadata blocks, STREAMINFO first.
#include "disc/audio_length.h"

#include <algorithm>

namespace {

// A walk over a file's chunks stops after this many: a file of nothing but
// empty chunks must not cost a read for every 8 bytes of it.
enum { MAX_CHUNKS = 1000 };

uint8_t At(const std::string &bytes, size_t i)
{
    return static_cast<uint8_t>(bytes[i]);
}

uint32_t Little16(const std::string &b, size_t i)
{
    return At(b, i) | At(b, i + 1) << 8;
}

uint32_t Little32(const std::string &b, size_t i)
{
    return Little16(b, i) | Little16(b, i + 2) << 16;
}

uint32_t Big16(const std::string &b, size_t i)
{
    return At(b, i) << 8 | At(b, i + 1);
}

uint32_t Big32(const std::string &b, size_t i)
{
    return Big16(b, i) << 16 | Big16(b, i + 2);
}

// Sample frames as sectors of 1/75 second, a partial last one counted whole.
uint64_t SectorsOf(uint64_t frames, uint32_t rate)
{
    return (frames * 75 + rate - 1) / rate;
}

// One chunk of a RIFF or IFF file: where its body begins and how long it is.
struct Chunk {
    std::string id;
    uint64_t body = 0, size = 0;
};

// The chunks after a 12-byte file header, in order, until the file ends or
// MAX_CHUNKS; visit returns false to stop.
void WalkChunks(uint64_t fileSize, const ReadFileAt &read, bool bigEndian,
                const std::function<bool(const Chunk &)> &visit)
{
    uint64_t at = 12;
    for (int n = 0; n < MAX_CHUNKS && at + 8 <= fileSize; ++n) {
        const std::string head = read(at, 8);
        if (head.size() < 8)
            return;
        const Chunk chunk{head.substr(0, 4), at + 8, bigEndian ? Big32(head, 4) : Little32(head, 4)};
        if (!visit(chunk))
            return;
        at = chunk.body + chunk.size + (chunk.size & 1);
    }
}

// The bytes of a chunk's body that the file holds: a size written before
// the recording ended (or all ones, as streaming tools write) claims more.
uint64_t HeldBytes(const Chunk &chunk, uint64_t fileSize)
{
    return chunk.body >= fileSize ? 0 : std::min(chunk.size, fileSize - chunk.body);
}

AudioLength WaveLength(uint64_t fileSize, const ReadFileAt &read)
{
    uint32_t format = 0, rate = 0, frameBytes = 0;
    uint64_t dataBytes = 0;
    bool haveFormat = false, haveData = false;
    WalkChunks(fileSize, read, false, [&](const Chunk &chunk) {
        if (chunk.id == "fmt " && chunk.size >= 16) {
            const std::string f = read(chunk.body, 16);
            if (f.size() == 16) {
                format = Little16(f, 0);
                rate = Little32(f, 4);
                frameBytes = Little16(f, 12);  // the block align: one sample frame of every channel
                haveFormat = true;
            }
        } else if (chunk.id == "data") {
            dataBytes = HeldBytes(chunk, fileSize);
            haveData = true;
        }
        return !(haveFormat && haveData);
    });
    // PCM, IEEE float and WAVE_FORMAT_EXTENSIBLE keep one frame a block;
    // compressed formats pack many, of a length only decoding tells.
    const bool plain = format == 1 || format == 3 || format == 0xFFFE;
    if (!haveFormat || !haveData || !plain || rate == 0 || frameBytes == 0)
        return {0, AudioLengthProblem::WAVE_FORMAT};
    return {SectorsOf(dataBytes / frameBytes, rate), AudioLengthProblem::NONE};
}

// An 80-bit IEEE extended number (AIFF's sample rate) as a whole number,
// 0 when it is below 1 or too large for 32 bits.
uint32_t ExtendedToInteger(const std::string &b, size_t i)
{
    const int exponent = static_cast<int>(Big16(b, i) & 0x7FFF) - 16383;
    const uint64_t mantissa = static_cast<uint64_t>(Big32(b, i + 2)) << 32 | Big32(b, i + 6);
    if (exponent < 0 || exponent > 31)
        return 0;
    return static_cast<uint32_t>(mantissa >> (63 - exponent));
}

AudioLength AiffLength(uint64_t fileSize, const ReadFileAt &read, bool aifc)
{
    uint32_t rate = 0, frameBytes = 0;
    uint64_t soundBytes = 0;
    bool haveCommon = false, haveSound = false, plain = !aifc;
    WalkChunks(fileSize, read, true, [&](const Chunk &chunk) {
        if (chunk.id == "COMM" && chunk.size >= (aifc ? 22u : 18u)) {
            const std::string c = read(chunk.body, aifc ? 22 : 18);
            if (c.size() == (aifc ? 22u : 18u)) {
                frameBytes = Big16(c, 0) * ((Big16(c, 6) + 7) / 8);  // channels * bytes a sample
                rate = ExtendedToInteger(c, 8);
                // AIFF-C: only uncompressed samples, big- or little-endian.
                plain = !aifc || c.compare(18, 4, "NONE") == 0 || c.compare(18, 4, "sowt") == 0;
                haveCommon = true;
            }
        } else if (chunk.id == "SSND" && chunk.size >= 8) {
            const std::string s = read(chunk.body, 4);
            if (s.size() == 4) {
                // Its body: the offset of the first sample frame, the block
                // size, then the samples from that offset on.
                const uint64_t held = HeldBytes(chunk, fileSize), skip = 8 + uint64_t(Big32(s, 0));
                soundBytes = held > skip ? held - skip : 0;
                haveSound = true;
            }
        }
        return !(haveCommon && haveSound);
    });
    if (!haveCommon || !haveSound || !plain || rate == 0 || frameBytes == 0)
        return {0, AudioLengthProblem::AIFF_FORMAT};
    return {SectorsOf(soundBytes / frameBytes, rate), AudioLengthProblem::NONE};
}

AudioLength FlacLength(const ReadFileAt &read)
{
    // "fLaC", the first block's header (its type 0: STREAMINFO; its length,
    // 34), then the block: 80 bits of block and frame sizes, the sample rate
    // (20 bits), channels (3), bits a sample (5), total samples (36).
    const std::string b = read(0, 8 + 18);
    if (b.size() < 26 || (At(b, 4) & 0x7F) != 0 || (At(b, 5) << 16 | Big16(b, 6)) < 34)
        return {0, AudioLengthProblem::FLAC_NO_STREAMINFO};
    const uint32_t rate = At(b, 18) << 12 | At(b, 19) << 4 | At(b, 20) >> 4;
    const uint64_t samples = static_cast<uint64_t>(At(b, 21) & 0x0F) << 32 | Big32(b, 22);
    if (rate == 0 || samples == 0)
        return {0, AudioLengthProblem::FLAC_NO_LENGTH};
    return {SectorsOf(samples, rate), AudioLengthProblem::NONE};
}

} // namespace

AudioLength ReadAudioLength(uint64_t fileSize, const ReadFileAt &read)
{
    const std::string head = read(0, 12);
    if (head.compare(0, 4, "fLaC") == 0)
        return FlacLength(read);
    if (head.size() == 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0)
        return WaveLength(fileSize, read);
    if (head.size() == 12 && head.compare(0, 4, "FORM") == 0 &&
        (head.compare(8, 4, "AIFF") == 0 || head.compare(8, 4, "AIFC") == 0))
        return AiffLength(fileSize, read, head.compare(8, 4, "AIFC") == 0);
    return {0, AudioLengthProblem::NOT_AUDIO};
}
