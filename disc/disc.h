// The disc model: a bare image or a cue sheet opened as a disc (its files,
// each open once, its data tracks laid out and confirmed by their own
// sector headers). What is done with a disc has a header of its own:
// disc_scan.h (the pass over its tracks), disc_files.h (the files on it),
// file_replace.h, repair_rules.h (what a repair writes where), repair.h,
// restore.h, workflows.h. The library prints nothing: every verdict, note
// and refusal is a value; words/ words them.
#ifndef DRAVONIS_DISC_H
#define DRAVONIS_DISC_H

#include "disc/cue_sheet.h"
#include "disc/header_base.h"
#include "fs/iso9660.h"
#include "engine/scan.h"
#include "disc/track_layout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// ---- The files of a disc ----------------------------------------------------

// How a file that was written to ended.
enum class FinishResult {
    OK,
    FLUSH_FAILED,  // flushing or closing failed: what was written may not be on the disk
    REPLACED       // the path now names another file (renamed over it meanwhile)
};

// One file of a disc: opened once, locked from the first read to the last
// write, flushed before the command reports success.
class DiscFile {
public:
    explicit DiscFile(std::string path) : path_(std::move(path)) {}
    ~DiscFile();
    DiscFile(const DiscFile &) = delete;
    DiscFile &operator=(const DiscFile &) = delete;

    OpenFailure Open(FileAccess access);
    ImageHandle Handle() const { return handle_; }
    const std::string &Path() const { return path_; }
    // True when the open file is the file at path, by whatever name.
    bool IsFileAt(const std::string &path) const;

    // The ISO 9660 file system of the track from trackFirst up to layout's
    // end, read through the open file: logical block b is sector address
    // b + 150, and no block outside the track or past the end of the file is
    // read. namedEnd (at least the track's end) is how far the map names
    // sectors: the disc's last track, for a file system whose files lie in
    // later tracks. Not found when there is none, or it is damaged.
    IsoMap ReadFiles(const ImageLayout &layout, uint64_t trackFirst, uint64_t namedEnd) const;

    // Flushes (when written is true) and closes the file; a written file
    // whose path now names another file is REPLACED.
    FinishResult Finish(bool written);

private:
    std::string path_;
    ImageHandle handle_ = INVALID_IMAGE_HANDLE;
};

// ---- Opening a disc ------------------------------------------------------------

// Track addresses given by the user: the sector address of a track's first
// sector (--first-address) or of where its examination starts (--from).
// Key 0 is "N" alone, for a disc with a single examined track; "T=N" is
// track T of a cue sheet.
struct FirstAddresses {
    std::map<int, uint64_t> byTrack;
};
// Adds the address given for track (0 for "N" alone). False, leaving
// addresses as they are, when that track has one already: one given twice
// keeps neither, and "N" alone names the one track a "T=N" would.
bool AddTrackAddress(FirstAddresses &addresses, int track, uint64_t address);

struct DiscTrack {
    int number = 1;
    size_t file = 0;     // index into Disc::files
    ImageLayout layout;  // what the engine walks: from address 172 on
    uint64_t firstAddress = 0;  // the track's first sector (before the 172 floor)
    HeaderBaseVerdict verdict = HeaderBaseVerdict::CONFIRMED;
    bool forced = false;  // its first address came from --first-address
    IsoMap files;         // its ISO 9660 file system, read before its walk (ScanDisc)
    // A bare image's sectors after this data track, up to its next data
    // track or the end of the file (a mixed-mode disc's audio), never
    // examined.
    uint64_t afterFileSystem = 0;
};

struct Disc {
    std::vector<std::unique_ptr<DiscFile>> files;  // each file of an examined track, open
    std::vector<DiscTrack> tracks;                 // in disc order
    bool fromCueSheet = false;
    // Every file of the image, by identity: the cue sheet it was opened
    // through, and each file of its tracks (audio ones too). No output is
    // ever written to any of them (CheckTarget).
    std::vector<FileIdentity> identities;
};

// What a file that is no raw image of 2352-byte sectors is, by its magic
// bytes or the pattern of its sizes.
enum class ForeignImage {
    UNKNOWN,
    ISO_2048,       // 2048-byte sectors with an ISO 9660 volume: no codes to check
    SECTORS_2336,   // 2336-byte sectors: no sync or header
    XA_STREAM,      // an XA stream copied off a disc (RIFF CDXA, or 2336-byte sectors without a file system)
    SECTORS_2448,   // 2448-byte sectors: 2352 and 96 bytes of subchannel (HasSubchannelSectors)
    AUDIO_ONLY,     // 2352-byte sectors, none with the sync pattern
    AUDIO_FIRST,    // 2352-byte sectors beginning with audio: its data track comes later
    CHD, ECM, NERO, CDRDAO_TOC,
    DRAVONIS_BACKUP  // a repair's backup (backup.h), given where an image goes
};
// Reads the file (a few sectors, then one a second of audio).
ForeignImage WhatFileIs(ImageHandle file);

// What opening a disc has to say on the way: the verdicts on its tracks.
enum class DiscNoteKind {
    REBASED,          // its headers carry addresses from `address` on: examined with that base
    IMPOSSIBLE_BASE,  // they do, but its layout cannot give it that base: examined as laid out
    NO_HEADERS,       // none of its first `samples` sectors (all it could read) has a header
    CONTRADICTED,     // `agreeing` of `samples` headers put its first sector at `address`
    SHARED_SECTORS,   // a sheet that names its file twice: sectors examined once, with the earlier track
    DUPLICATE_TRACK   // the same, and nothing left of it: dropped
};
struct DiscNote {
    DiscNoteKind kind;
    std::string path;  // the track's file
    int track = 0;     // its number, 0 for the track of a bare image
    uint64_t address = 0;
    uint64_t agreeing = 0, samples = 0;
};

// Why a disc could not be opened.
enum class DiscRefusal {
    NONE,
    CUE_SHEET,           // the sheet cannot be laid out: cue says why
    OPEN_FAILED,         // a file of it could not be opened: open says why
    READ_ERROR,          // a file's first sector could not be read
    NOT_IMAGE,           // a bare image that is no raw Mode 1 or Mode 2 image: foreign says what it is
    ADDRESS_FOR_TRACKS,  // option "N" alone for a disc of `tracks` examined tracks
    NO_SUCH_TRACK,       // option names track `track`, which the disc does not examine
    BASE_OUT_OF_RANGE    // --first-address `address` puts the file's first sector before 0 or its end too far
};
struct DiscOpening {
    DiscRefusal refusal = DiscRefusal::NONE;
    std::string path;    // the file concerned
    CueRefusal cue;
    OpenFailure open = OPEN_OK;
    ForeignImage foreign = ForeignImage::UNKNOWN;
    const char *option = "";  // --first-address or --from
    int track = 0;
    size_t tracks = 0;
    uint64_t address = 0;
    std::vector<DiscNote> notes;  // in the order they arose, also before a refusal
};

// Lays out argument (a cue sheet, or a bare image whose first sector says
// whether it is Mode 1 or Mode 2), opens each file of an examined track
// once with access, and confirms every track's first address with the
// headers of its first sectors: a track they put elsewhere is moved there,
// one they contradict keeps its layout (its verdict says so), each with a
// note. Each track is examined from address 172, or from where from asks,
// never below its first sector. A bare image's data track ends with its
// file system and the sectors of its own address right after it (a
// mixed-mode disc's audio follows; a later run of such sectors is another
// data track, numbered on from 1). A file a sheet names
// twice is opened once, and each of its sectors examined once.
DiscOpening OpenDisc(const std::string &argument, const FirstAddresses &bases, FileAccess access, Disc &disc,
                     const FirstAddresses &from = {});

// The disc's ISO 9660 file system: its first track's, whose map names
// sectors up to the disc's end (its files may lie in later tracks). Not
// found for a disc without one.
IsoMap ReadDiscFiles(const Disc &disc);

// A file of the disc whose flush or close failed.
struct FinishFailure {
    size_t file;  // into disc.files
    FinishResult result;
};
// Flushes the files written (written[i] for disc.files[i]; none past its
// end) and closes every file of the disc: the failures, in file order.
std::vector<FinishFailure> FinishDisc(Disc &disc, const std::vector<bool> &written = {});

#endif
