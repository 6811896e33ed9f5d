// The sample images: made-up raw discs with known damage, the same for the
// same seed on every platform, for the `sample` command, the demo, the
// tests, the fuzz targets and the benchmarks. Only sectors in memory: the
// caller writes them where it wants.
#ifndef DRAVONIS_SAMPLES_H
#define DRAVONIS_SAMPLES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A raw Mode 2 image of `sectors` sectors from address 150, all decided by
// seed: runs of Mode 2 Form 1, Form 2 and Mode 1 sectors and Mode 2 sectors
// whose subheader copies differ, random contents, every code field correct;
// then two Form 1 sectors past address 171 with each kind of damage (sync,
// address, EDC, P parity, Q parity, a data byte), and damage that a scan
// ignores (a Form 1 sector before address 172, a Form 2, a Mode 1 and a
// mismatched-subheader sector). Its sectors are made one at a time, in
// order, so an image of a million sectors never sits in memory.
class SampleImage {
public:
    SampleImage(uint64_t seed, uint32_t sectors);
    uint32_t Sectors() const { return static_cast<uint32_t>(kinds_.size()); }
    const SampleSummary &Summary() const { return summary_; }
    // Sector i (0 for address 150) into sector (2352 bytes); i must be
    // the one after the last asked for, from 0.
    void Next(uint32_t i, uint8_t *sector);

private:
    SampleRandom random_;
    std::vector<uint8_t> kinds_;
    std::vector<int8_t> damage_;
    SampleSummary summary_;
};

enum { SAMPLE_ISO_DEFAULT_SECTORS = 200 };

// The raw bytes (sectors * 2352, sectors >= SAMPLE_MIN_SECTORS) of an image
// from address 150 that holds one ISO 9660 volume with CD-ROM XA attributes:
//   /README.TXT        Form 1, 3000 bytes
//   /DATA/LEVEL1.BIN   Form 1, 81420 bytes
//   /DATA/LEVEL2.BIN   Form 1, 24576 bytes
//   /STREAM.XA         Form 2 (XA attribute, 30 sectors of 2324 bytes)
// Descriptors, path tables, directories and normal files are Mode 2 Form 1,
// the stream Form 2; the sectors past the files belong to no file. File
// contents follow from seed. Damage that leaves every user data byte as it
// was: five Form 1 sectors past address 171 that a scan lists (a directory,
// each Form 1 file, a sector of no file), a subheader copy of a Form 2
// sector of the stream (its EDC confirms the other copy) that it lists too,
// and a sector of the system area it passes over. Counts go to summary.
std::vector<uint8_t> MakeSampleIsoImage(uint64_t seed, uint32_t sectors, SampleSummary &summary);

// CD-ROM XA attributes of a directory record: read and execute for owner,
// group and world, and what the sectors hold.
enum : uint16_t {
    SAMPLE_XA_PERMISSIONS = 0x0555,
    SAMPLE_XA_FORM1 = 0x0800,
    SAMPLE_XA_FORM2 = 0x1000,
    SAMPLE_XA_INTERLEAVED = 0x2000,
    SAMPLE_XA_CDDA = 0x4000,
    SAMPLE_XA_DIRECTORY = 0x8000
};

// Writes one ISO 9660 directory record at p (the sample's date, volume 1)
// with a 14-byte XA system use field (attributes xa, file number), or
// without one when systemUse is false; returns its length. For tests that
// build trees of their own.
size_t PutSampleDirectoryRecord(uint8_t *p, const char *id, size_t idLength, uint32_t extent, uint32_t size,
                                bool directory, uint16_t xa, uint8_t fileNumber, bool systemUse = true);

// The cue sheet beside an image: its path with the extension replaced by
// ".cue" ("disc.bin" -> "disc.cue", "disc" -> "disc.cue").
std::string CueSheetPathFor(const std::string &imagePath);
// A cue sheet naming the image at imagePath (by its name, beside the
// sheet) as one MODE2/2352 track, for readers such as libcdio's.
std::string SampleCueSheet(const std::string &imagePath);

#endif
