// A made-up raw Mode 2 image with known damage, for the tests, the demo and
// anyone who wants to see the tool work without a disc image of their own.
#ifndef DRAVONIS_CLI_SAMPLE_IMAGE_H
#define DRAVONIS_CLI_SAMPLE_IMAGE_H

#include <cstdint>
#include <functional>
#include <string>

enum { SAMPLE_MIN_SECTORS = 200, SAMPLE_DEFAULT_SECTORS = 3000 };

// SplitMix64: tiny, and the same numbers from a seed on every platform.
struct SampleRandom {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    uint8_t NonZeroByte() { return static_cast<uint8_t>(1 + Below(255)); }
};

struct SampleSummary {
    uint32_t listed = 0;   // damaged Form 1 sectors a scan lists
    uint32_t ignored = 0;  // damage a scan must pass over
};

// Writes a new file (never over an existing one) of `sectors` raw sectors
// from address 150, all decided by seed: runs of Mode 2 Form 1, Form 2 and
// Mode 1 sectors and Mode 2 sectors whose subheader copies differ, random
// contents, every code field correct; then two Form 1 sectors past address
// 171 with each kind of damage (sync, address, EDC, P parity, Q parity, a
// data byte), and damage that a scan ignores (a Form 1 sector before address
// 172, a Form 2, a Mode 1 and a mismatched-subheader sector).
// False, with the text to show in error, when the file cannot be created
// (an existing file is never overwritten) or written, or when stop (asked
// before each sector, when given) says to stop: the partial file is removed.
bool WriteSampleImage(const std::string &path, uint64_t seed, uint32_t sectors, SampleSummary &summary,
                      std::string &error, const std::function<bool()> &stop = {});

// The same for the ISO 9660 sample disc of MakeSampleIsoImage (sample_iso.h).
bool WriteSampleIsoImage(const std::string &path, uint64_t seed, uint32_t sectors, SampleSummary &summary,
                         std::string &error, const std::function<bool()> &stop = {});

// Writes a new file (never over an existing one) of `sectors` raw sectors,
// sector i made by make(i, buffer). False, with the cause in error, as for
// WriteSampleImage.
bool WriteNewImage(const std::string &path, uint32_t sectors, const std::function<void(uint32_t, uint8_t *)> &make,
                   std::string &error, const std::function<bool()> &stop = {});

// The cue sheet beside an image: its path with the extension replaced by
// ".cue" ("disc.bin" -> "disc.cue", "disc" -> "disc.cue").
std::string CueSheetPathFor(const std::string &imagePath);
// Writes a new cue sheet (never over an existing file) naming the image
// beside it as one MODE2/2352 track, for readers such as libcdio's. False,
// with the cause in error, as for WriteSampleImage.
bool WriteSampleCueSheet(const std::string &cuePath, const std::string &imagePath, std::string &error);

#endif
