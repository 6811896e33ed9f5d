// The disc behind a command's IMAGE argument: every examined track (a cue
// sheet's MODE1/2352, MODE2/2352 and CDI/2352 tracks, or a bare image as
// one track), each file opened once, and each track's first address
// confirmed by its own sector headers before anything is read as a sector
// of that address.
#ifndef DRAVONIS_CLI_DISC_LAYOUT_H
#define DRAVONIS_CLI_DISC_LAYOUT_H

#include "arguments.h"
#include "command_image.h"
#include "header_base.h"
#include "track_layout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// --first-address values: the sector address of a track's first sector
// (its INDEX 01), decimal or mm:ss:ff. "N" is for an image with a single
// examined track (key 0 here); "T=N" names track T of a cue sheet and may
// be repeated.
struct FirstAddresses {
    std::map<int, uint64_t> byTrack;
};
// False, after a usage error, for a value that is not one of those forms.
bool ParseFirstAddresses(const Arguments &args, FirstAddresses &out);
// The same for another option of those forms (--from).
bool ParseTrackAddresses(const Arguments &args, const char *option, FirstAddresses &out);

struct DiscTrack {
    int number = 1;
    size_t file = 0;     // index into Disc::files
    ImageLayout layout;  // what the engine walks: from address 172 on
    uint64_t firstAddress = 0;  // the track's first sector (before the 172 floor)
    HeaderBaseVerdict verdict = HeaderBaseVerdict::CONFIRMED;
    bool forced = false;  // its first address came from --first-address
    IsoMap files;         // its ISO 9660 file system, read before its walk (ScanDisc)
    // A bare image's sectors after the data track's file system (a
    // mixed-mode disc's audio), never examined.
    uint64_t afterFileSystem = 0;
};

struct Disc {
    std::vector<std::unique_ptr<CommandImage>> files;  // each file of an examined track, open
    std::vector<DiscTrack> tracks;                     // in disc order
    bool fromCueSheet = false;
};

// Lays out argument (a cue sheet, or a bare image whose first sector says
// whether it is Mode 1 or Mode 2), opens each file of an examined track
// once with access, and confirms every track's first address with the
// headers of its first sectors: a track they put elsewhere is moved there
// (one line on standard error), one they contradict keeps its layout with
// a warning (its verdict says so). Each track is examined from address 172,
// or from where from (--from) asks, never below its first sector. False,
// after printing why, when the disc cannot be laid out or a file cannot be
// opened or read.
bool OpenDisc(const std::string &argument, const FirstAddresses &bases, FileAccess access, Disc &disc,
              const FirstAddresses &from = {});

// How messages name a track: "" for the only track of a bare image, else
// "track 02: ".
std::string TrackPrefix(const Disc &disc, const DiscTrack &track);

#endif
