// Where each track of a disc lies: its image file, the sector address of
// that file's first sector and the range of addresses the track covers.
// LayOutTracks is a pure function of a parsed cue sheet and its files'
// lengths; ReadCueLayout does the whole job for a cue sheet on disk.
#ifndef DRAVONIS_DISC_TRACK_LAYOUT_H
#define DRAVONIS_DISC_TRACK_LAYOUT_H

#include "disc/cue_sheet.h"

#include <cstdint>
#include <string>
#include <vector>

// Sectors between the end of one session's program area and the start of
// the next one's; see track_layout.cpp for where the figures come from.
enum : uint64_t {
    FIRST_SESSION_GAP = 11250,  // first lead-out (6750) + next lead-in (4500)
    LATER_SESSION_GAP = 6750,   // later lead-outs (2250) + next lead-in (4500)
    SESSION_FIRST_PREGAP = 150  // the least pregap of a session's first track
};

// Addresses a header can hold: the layout refuses a disc that ends later.
constexpr uint64_t LAYOUT_ADDRESS_LIMIT = uint64_t(1) << 32;

struct TrackLayout {
    int number = 0;
    TrackType type = TrackType::MODE2_2352;
    int session = 1;
    size_t file = 0;                // index into CueSheet::files (0 for a bare image)
    std::string path;               // the image file that holds the track
    uint64_t fileFirstAddress = 0;  // the address its file's first sector has
    uint64_t firstAddress = 0;      // the track's first sector (INDEX 01)
    uint64_t endAddress = 0;        // one past its last sector in the file
    // Sector n of the file has address fileFirstAddress + n; the track holds
    // file sectors firstAddress - fileFirstAddress up to (not including)
    // endAddress - fileFirstAddress.
};

// A cue sheet's file as found on disk.
struct FoundFile {
    std::string path;
    uint64_t sectors = 0;  // whole 2352-byte sectors (a partial last one does not count), or an audio file's length
    // An audio file whose length cannot be read (an MP3): why, as
    // audio_length.h's AudioLength::unknown; NONE when sectors is its length.
    AudioLengthProblem unknownLength = AudioLengthProblem::NONE;
};

// Every track of the sheet, in order (audio and MODE1/2352 included: callers
// pick the ones IsExaminedTrackType accepts). files[i] belongs to
// sheet.files[i]. Refuses a track left without a sector (the next track's
// start or the end of its file at or before its INDEX 01), indexes that run
// back across tracks, a disc ending past LAYOUT_ADDRESS_LIMIT, and a file of
// unknown length before a data track, whose address that length decides.
// Such a file after the last data track is laid out one sector past its
// last index (all it surely holds), so its tracks' ends are not to be read.
CueRefusal LayOutTracks(const CueSheet &sheet, const std::vector<FoundFile> &files, std::vector<TrackLayout> &tracks);

// A raw image given without a cue sheet: one MODE2/2352 track filling the
// file, whose first sector is address 150.
TrackLayout BareImageTrack(const std::string &path, uint64_t fileSectors);

// Moves the track so that its first sector gets firstAddress (the file's
// first sector and the end move with it). False, leaving it unchanged, if
// that would put the file's first sector below address 0 or the end past
// LAYOUT_ADDRESS_LIMIT.
bool RebaseTrack(TrackLayout &track, uint64_t firstAddress);

// Reads the cue sheet at cuePath, finds its files and lays out its tracks;
// an audio file's length comes from its header (audio_length.h).
// The cue sheet must be a regular file of at most CUE_SHEET_MAX_SIZE bytes
// (a FIFO, device or folder is refused without being read). File names are
// matched exactly first, then with `\` as a folder separator, then
// ignoring ASCII case one path part at a time in the cue sheet's folder; a
// name with a drive or an absolute path that is not there is looked for by
// its last part in the cue sheet's folder. Paths in the result are the cue
// sheet's folder (as given) followed by the found name.
CueRefusal ReadCueLayout(const std::string &cuePath, std::vector<TrackLayout> &tracks);

#endif
