// The sectors in which two images of one disc differ, each told apart by
// what differs: its codes alone (sync, header, EDC, parity), its data
// (subheader and user data, or an audio sector's every byte), or both.
// The first image is the disc, for its layout and its file system.
#ifndef DRAVONIS_DISC_IMAGE_DIFF_H
#define DRAVONIS_DISC_IMAGE_DIFF_H

#include "disc/disc.h"

#include <cstdint>
#include <functional>
#include <string>

enum class SectorDifference { CODES, DATA, BOTH };

struct DifferingSector {
    uint32_t address;
    SectorDifference kind;
    IsoLocation where;  // its place in the first image's file system
};

// Which bytes of a sector are its data, as the sector itself (the first
// image's) says: a Mode 1 or Form 1 sector's user data, a Form 2 sector's
// subheader, data and EDC less the EDC, and each byte of anything else.
SectorDifference DifferenceOf(const uint8_t *a, const uint8_t *b, bool dataTrack);

enum class DiffRefusal {
    NONE,
    OTHER_OPEN,  // the second image could not be opened: open says why
    READ         // an image could not be read (`address`)
};

struct ImageDiff {
    DiffRefusal refusal = DiffRefusal::NONE;
    OpenFailure open = OPEN_OK;
    uint64_t address = 0;
    uint64_t sizeA = 0, sizeB = 0;  // bytes
    uint64_t codes = 0, data = 0, both = 0;
    bool stopped = false;
    uint64_t Differing() const { return codes + data + both; }
};

// Compares the disc's first file with the file at other, sector by sector
// over the bytes both hold; onSector (false stops) gets each differing
// sector in order, and stop is asked between blocks.
ImageDiff DiffImages(const Disc &disc, const std::string &other,
                     const std::function<bool(const DifferingSector &)> &onSector, const std::function<bool()> &stop);

#endif
