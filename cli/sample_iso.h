// A made-up disc with an ISO 9660 file system, in raw Mode 2 sectors, so a
// scan can show which file each damaged sector belongs to.
#ifndef DRAVONIS_CLI_SAMPLE_ISO_H
#define DRAVONIS_CLI_SAMPLE_ISO_H

#include "sample_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
// each Form 1 file, a sector of no file) and two it passes over (a Form 2
// sector, a sector of the system area). Counts go to summary.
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

#endif
