// Audio files as cue sheets name them beside raw images: the headers of
// WAVE, AIFF and FLAC files of CD audio (44100 Hz, 16-bit stereo: 588
// sample frames, 2352 bytes, a sector), laid out as those formats define
// them, and a file that no header gives a length (an MP3 with its ID3 tag).
// A file is its header followed by its samples (or, FLAC and MP3, by bytes
// that stand for their frames: nothing here decodes them).
#pragma once

#include <cstdint>
#include <string>

enum class AudioContainer { WAVE, AIFF, FLAC, MP3 };

inline void PutLittle(std::string &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

inline void PutBig(std::string &out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// RIFF "WAVE": a 16-byte "fmt " chunk (format 1 is PCM), then the "data"
// chunk of dataBytes.
inline std::string WaveHeader(uint32_t dataBytes, uint32_t rate = 44100, uint16_t format = 1)
{
    std::string h = "RIFF";
    PutLittle(h, 36 + uint64_t(dataBytes), 4);
    h += "WAVEfmt ";
    PutLittle(h, 16, 4);
    PutLittle(h, format, 2);
    PutLittle(h, 2, 2);         // channels
    PutLittle(h, rate, 4);
    PutLittle(h, rate * 4, 4);  // bytes a second
    PutLittle(h, 4, 2);         // bytes a sample frame
    PutLittle(h, 16, 2);        // bits a sample
    h += "data";
    PutLittle(h, dataBytes, 4);
    return h;
}

// FORM "AIFF": COMM (2 channels, the frames, 16 bits, 44100 Hz as an 80-bit
// extended number: exponent 16383 + 15, mantissa 0xAC44 << 48), then SSND
// (offset and block size 0) of soundBytes.
inline std::string AiffHeader(uint32_t soundBytes)
{
    std::string h = "FORM";
    PutBig(h, 4 + 26 + 16 + uint64_t(soundBytes), 4);
    h += "AIFFCOMM";
    PutBig(h, 18, 4);
    PutBig(h, 2, 2);
    PutBig(h, soundBytes / 4, 4);
    PutBig(h, 16, 2);
    PutBig(h, 0x400E, 2);
    PutBig(h, uint64_t(0xAC44) << 48, 8);
    h += "SSND";
    PutBig(h, 8 + uint64_t(soundBytes), 4);
    PutBig(h, 0, 8);
    return h;
}

// "fLaC" and its one (last) metadata block, a STREAMINFO: block sizes 4096,
// frame sizes unknown, 44100 Hz, 2 channels, 16 bits, totalSamples (36
// bits), an MD5 of zeros.
inline std::string FlacHeader(uint64_t totalSamples)
{
    std::string h = "fLaC";
    PutBig(h, 0x80000022, 4);  // last block, type 0 (STREAMINFO), 34 bytes
    PutBig(h, 4096, 2);
    PutBig(h, 4096, 2);
    PutBig(h, 0, 6);
    PutBig(h, uint64_t(44100) << 44 | uint64_t(2 - 1) << 41 | uint64_t(16 - 1) << 36 | totalSamples, 8);
    h += std::string(16, '\0');
    return h;
}

// An ID3v2.3 tag of 10 bytes and nothing in it, as MP3 files begin.
inline std::string Mp3Header()
{
    return std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
}

// The container a test file's name says: .wav, .aiff, .flac, else an MP3.
inline AudioContainer ContainerOfName(const std::string &name)
{
    const size_t dot = name.rfind('.');
    const std::string end = dot == std::string::npos ? "" : name.substr(dot);
    return end == ".wav" ? AudioContainer::WAVE : end == ".flac" ? AudioContainer::FLAC
         : end == ".aiff" ? AudioContainer::AIFF : AudioContainer::MP3;
}

// The header of a container for sectors of CD audio.
inline std::string AudioHeader(AudioContainer container, uint64_t sectors)
{
    const uint32_t bytes = static_cast<uint32_t>(sectors * 2352);
    switch (container) {
    case AudioContainer::WAVE: return WaveHeader(bytes);
    case AudioContainer::AIFF: return AiffHeader(bytes);
    case AudioContainer::FLAC: return FlacHeader(sectors * 588);
    case AudioContainer::MP3: return Mp3Header();
    }
    return "";
}
