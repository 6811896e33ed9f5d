// The dumps of one disc for a merge: each opened as a disc, every track
// (audio too) and every file laid out by sector address, so that dumps of
// any split, with or without their pregaps, meet at the same addresses.
#ifndef DRAVONIS_DISC_MERGE_LAYOUT_H
#define DRAVONIS_DISC_MERGE_LAYOUT_H

#include "disc/disc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DumpTrack {
    int number = 0;
    TrackType type = TrackType::MODE2_2352;
    uint64_t first = 0, end = 0;  // its INDEX 01 sector, and one past its last
};

// Sector n of the file has address first + n.
struct DumpFile {
    const DiscFile *file = nullptr;
    uint64_t first = 0, sectors = 0;
};

struct Dump {
    Disc disc;
    std::vector<std::unique_ptr<DiscFile>> audioFiles;  // an audio track's own files, which the disc leaves closed
    std::vector<DumpTrack> tracks;
    std::vector<DumpFile> files;  // in disc order
    std::string container;        // a file of WAVE, AIFF or FLAC audio: not raw sectors (refused)
};

// Opens argument as OpenDisc does (reading, shared with other readers),
// then lays out all its tracks and files, the data tracks where their
// headers (or bases) put them. A refusal as OpenDisc's; an audio file that
// cannot be opened is OPEN_FAILED.
DiscOpening OpenDump(const std::string &argument, const FirstAddresses &bases, Dump &dump);

// The first way two dumps' tracks differ.
enum class DumpDifferenceKind {
    NONE,
    TRACKS,  // how many tracks: `a` and `b`
    TYPE,    // track `track` is audio, Mode 1 or Mode 2 in one, another in the other
    START,   // track `track` starts at address `a` in one, `b` in the other
    LENGTH   // track `track` has `a` sectors in one, `b` in the other
};
struct DumpDifference {
    DumpDifferenceKind kind = DumpDifferenceKind::NONE;
    int track = 0;
    uint64_t a = 0, b = 0;
    TrackType typeA = TrackType::AUDIO, typeB = TrackType::AUDIO;
};
DumpDifference CompareDumps(const Dump &a, const Dump &b);

// Whether the sector at address is audio: the track's that holds it, or
// the next track's (a pregap), or past every track (a bare image's audio).
bool IsAudioAddress(const Dump &dump, uint64_t address);
// The number of the track that holds address, or of the next one.
int TrackOfAddress(const Dump &dump, uint64_t address);

// The dump's sectors from first on, count of them, into buffer (count x
// 2352 bytes); held[i] whether it has a sector at first + i. False on a
// read error (a sector it holds that could not be read whole).
bool ReadDumpSectors(const Dump &dump, uint64_t first, size_t count, uint8_t *buffer, std::vector<bool> &held);

#endif
