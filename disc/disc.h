// The disc model: a bare image or a cue sheet opened as a disc (its files,
// each open once, its data tracks laid out and confirmed by their own
// sector headers), the pass over its tracks, what a repair writes where,
// and the backup journal with restore. It depends on the engine and the codec only and prints nothing:
// every verdict, note and refusal is a value; words.h words them.
#ifndef DRAVONIS_DISC_H
#define DRAVONIS_DISC_H

#include "disc/backup.h"
#include "disc/cue_sheet.h"
#include "disc/extract.h"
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

// ---- The pass over a disc -----------------------------------------------------

// Told of each row, in disc order, and asked whether to stop.
class DiscObserver {
public:
    virtual ~DiscObserver() = default;
    // False ends the walk, as a stop request does.
    virtual bool OnRow(size_t track, const SectorRow &row) = 0;
    virtual void OnProgress(uint64_t /*examined*/, uint64_t /*total*/) {}
    virtual bool StopRequested() { return false; }
};

struct DiscScan {
    PassStatus status = PASS_COMPLETED;  // of the last track walked
    std::vector<ScanResult> tracks;      // one per track walked, in order
    ScanResult total{};                  // all of them added up (each sector of a file not examined once)
    // What the summary says of the disc beyond the counts: the kind every
    // track examines (-1 when they differ), whether any track has a file
    // system, a bare image's sectors after its data tracks' file systems.
    int sectorKind = SECTOR_MODE2_FORM1;
    bool fileSystem = false;
    uint64_t afterFileSystem = 0;
};

// Walks every track of disc in order, each on jobs threads, reading each
// track's ISO 9660 file system just before its walk (the first track's
// names sectors up to the disc's end). Ends at the first track whose walk
// does not complete.
DiscScan ScanDisc(Disc &disc, DiscObserver &observer, int jobs);

// The file system that places the sectors of a track after its scan: its
// own, or the first track's when it has none.
const IsoMap &FileSystemOfTrack(const Disc &disc, size_t track);

// What map places where, for the walk: the data sectors of every file and
// directory of both trees (an extended attribute record and the gaps of an
// interleaved file are none of them), Form 1 for a Form 1 file or a
// directory, Form 2 or mixed by the file's XA attributes; CD-DA files are
// left out. Sorted and disjoint, runs in a row of one expectation joined:
// where extents overlap, the one that starts first keeps the sectors.
// Empty when no file system was found.
std::vector<ExpectedRun> ExpectedRunsOf(const IsoMap &map);

// ---- The files on a disc ------------------------------------------------------

enum class FileKind { DIRECTORY, FORM1, FORM2, MIXED, AUDIO };

// A file or directory of the disc's file system and the health of its sectors.
struct FileHealth {
    std::string path;     // in the primary tree, "/DATA/LEVEL1.BIN"
    std::string joliet;   // the Joliet tree's name of the same data, or ""
    uint64_t address = 0; // of its first data sector (after any extended attribute record)
    uint64_t size = 0;    // bytes, as recorded
    uint64_t sectors = 0; // its recorded size over 2048, rounded up, extent by extent
    FileKind kind = FileKind::FORM1;
    // Its damaged sectors by diagnosis, and its missing (fill) sectors.
    uint64_t codes = 0, correctable = 0, data = 0, missing = 0;
    bool Clean() const;
};

// Every file and directory of map (the primary tree, the root first, each
// listed once, with its Joliet name where the Joliet tree names the same
// data), each with the rows (of one scan of the disc) that lie in its data.
std::vector<FileHealth> FilesOfDisc(const IsoMap &map, const std::vector<SectorRow> &rows);

// A path of the disc as a user gives it, in the form the trees' paths take:
// from the root, without a version (";1") or the full stop of an empty
// extension, without a trailing '/'.
std::string TreePath(std::string path);

// The entry a path names, as a user gives it: the primary tree's entry of
// that name exactly, then the Joliet tree's, then the same without regard
// to case. A path with a version names that version (a record without one
// counts as ";1"); a path without one names the highest, as readers take
// it. Two records the path names alike (one name and version twice, or
// names that differ only in case) make it ambiguous: not found, and said so.
struct FoundEntry {
    bool found = false;
    bool joliet = false;
    bool ambiguous = false;
    uint32_t entry = 0;  // into the tree's entries
};
FoundEntry FindEntry(const IsoMap &map, const std::string &path);

// ---- Replacing a file in place ---------------------------------------------------

// The bytes put in place of a file: size bytes, which read gives from any
// offset (false on a read error).
struct ReplacementBytes {
    uint64_t size = 0;
    std::function<bool(uint64_t offset, uint8_t *data, size_t count)> read;
};
// An open file of the file layer as ReplacementBytes: its size now. False
// when its size cannot be told.
bool ReplacementFromFile(ImageHandle file, ReplacementBytes &out);

// What a replace rewrites.
enum class ReplacedRole {
    DATA,      // a sector of the file, with the new bytes
    ZEROED,    // a sector of the file past the new bytes' end, zeroed
    DIRECTORY  // a directory sector, the size of its records naming the file changed
};
struct ReplacedSector {
    uint32_t address;
    ReplacedRole role;
};

// Told of each sector written, and asked whether to stop.
class ReplaceObserver {
public:
    virtual ~ReplaceObserver() = default;
    // Asked before each sector is written (and while the backup is
    // written): true ends the replace with the sector in hand finished.
    virtual bool StopRequested() { return false; }
    // After each sector written; false stops as a stop request does.
    virtual bool OnWritten(const ReplacedSector &) { return true; }
};

// Why a replace wrote nothing.
enum class ReplaceRefusal {
    NONE,
    NO_FILE_SYSTEM,       // the first track holds no readable ISO 9660 file system
    NOT_FOUND,            // no file of either tree has that path
    AMBIGUOUS,            // the path names two records alike (FindEntry)
    DIRECTORY,            // the path names a directory
    AUDIO,                // a CD-DA file
    FORM2_ON_MODE1,       // a Form 2 or mixed file on a Mode 1 track
    MULTI_EXTENT,         // a Form 1 file recorded in several extents
    OUTSIDE_TRACK,        // its sector at `address` lies outside the track or the image file
    PAST_LAST_HEADER,     // its sector at `address` lies past LAST_HEADER_ADDRESS: no header can be written there
    OVERLAPS_STRUCTURE,   // its sector at `address` is also a structure of the file system, or the file's twice
    TOO_LARGE,            // Form 1: `bytes` of new data, room for `room`
    WRONG_SIZE,           // Form 2 or mixed: `bytes` given, exactly `room` (sectors x 2336) wanted
    HARD_LINK,            // other names (`others`) share its sectors; force replaces all the same
    DAMAGED_DIRECTORY,    // the directory sector at `address` must be rewritten and its parity cannot restore it
    DAMAGED_SECTOR,       // its sector at `address` is no data sector of the kind it gets (audio, another mode), or damaged beyond telling
    SUBHEADER,            // sector `sector` of the new bytes (2336-byte form): its two subheader copies differ
    INPUT_READ,           // the new bytes could not be read
    IMAGE_READ,           // the image's sector at `address` could not be read
    BACKUP,               // the backup could not be written: `backup` says why
    STOPPED               // a stop request before the first write
};

// How the writes ended, once they began.
enum class ReplaceEnd {
    COMPLETED,
    STOPPED,       // a stop request, after `written` sectors
    WRITE_FAILED,  // the sector at `address` could not be written (it keeps its bytes)
    CHANGED,       // the sector at `address`, or the new bytes, changed since the plan: not written
    READ_FAILED,   // the sector at `address` could not be read again before its write: not written
    INPUT_READ_FAILED  // the new bytes for the sector at `address` could not be read again: not written
};

struct ReplaceResult {
    ReplaceRefusal refusal = ReplaceRefusal::NONE;
    std::string path;                 // the file as its tree names it ("/DATA/LEVEL1.BIN")
    uint64_t bytes = 0, room = 0;     // TOO_LARGE, WRONG_SIZE
    uint64_t address = 0;             // the sector concerned
    uint64_t sector = 0;              // SUBHEADER
    std::vector<std::string> others;  // HARD_LINK
    IsoProblem noFileSystem = IsoProblem::NONE;  // NO_FILE_SYSTEM: why the walk stopped
    uint32_t noFileSystemBlock = 0;               //   and where
    BackupFailure backup;             // BACKUP
    // The plan, and how far it went.
    uint64_t oldSize = 0, newSize = 0;  // bytes, as recorded before and after
    uint64_t dataSectors = 0, zeroedSectors = 0, directorySectors = 0;
    uint64_t written = 0;  // sectors, in the order data, zeroed, directories
    ReplaceEnd end = ReplaceEnd::COMPLETED;
    uint64_t Planned() const { return dataSectors + zeroedSectors + directorySectors; }
};

struct ReplaceOptions {
    std::string backupPath;  // "" for no backup
    bool force = false;      // replace a file whose sectors other names share
};

// Puts bytes in place of the file at path in the disc's file system (the
// first track's): a file of the primary tree, matched without regard to
// case and with or without its version (";1"), or of the Joliet tree. The
// disc is open for writing, and stays so (the caller finishes its files).
// - A Form 1 file (Mode 2 Form 1 or Mode 1 sectors) takes at most its
//   sectors x 2048 bytes: its sectors get them, the rest zeroed, and every
//   directory record of both trees naming its extent gets the new size
//   (both byte orders; the date kept). Each sector keeps its subheader,
//   but the end-of-record and end-of-file bits move from its old last
//   sector to its new one.
// - A Form 2 or mixed file takes exactly its sectors x 2336 bytes (bytes
//   16..2351 of each sector: subheader, data, EDC), its size unchanged.
//   Each sector gets the codes of the form its new subheader gives, and a
//   Form 2 sector whose EDC was zero keeps a zero EDC.
// Every rewritten sector gets its codes. Everything is checked and read
// before the first write, and a directory sector to rewrite that is
// damaged is corrected from its parity, or the replace refused: nothing is
// written on any refusal. With options.backupPath, every sector to rewrite
// is saved first (the repair's backup, which RestoreBackup puts back),
// flushed before the first write.
ReplaceResult ReplaceFile(Disc &disc, const std::string &path, const ReplacementBytes &bytes,
                          const ReplaceOptions &options, ReplaceObserver &observer);

// ---- Repairing a disc ------------------------------------------------------------

// The rules of a repair, one each; the whole repair in one call is
// repair.h's RepairDisc, the restore of its backup restore.h's RestoreDisc.

// What a repair asks of the listed sectors.
enum class RepairMode {
    REGENERATE,   // every chosen sector regenerated over its data as it stands
    CORRECT,      // the correctable ones restored from their parity, the others regenerated
    CORRECT_ONLY  // the correctable ones restored, every other one left as it is
};

// What the repair does with one listed sector.
enum class RepairAction { REGENERATE, REFRAME, CORRECT, LEAVE };

// A missing sector holds nothing to restore from, and is never written. A
// sector whose mode byte or subheader copy is damaged is given back as its
// codes confirm it: the frame they confirm, regenerated, or a correction
// from the parity where only that confirms it (in CORRECT_ONLY too); one
// whose frame nothing confirms is left. A Form 2 sector (row.form2) has
// no parity: its frame is put right where it is confirmed (CORRECT), and
// it is left otherwise, in every mode.
RepairAction RepairActionFor(const SectorRow &row, RepairMode mode);

// A listed sector and the index of its track in the disc.
struct TrackRow {
    SectorRow row;
    size_t track;
};

// A sector the user names: its address, and the number of its track (0
// when not given: any track that holds the address).
struct NamedSector {
    int track;
    uint32_t address;
    bool operator<(const NamedSector &other) const
    {
        return track != other.track ? track < other.track : address < other.address;
    }
};

// What choosing the named sectors among the listed ones came to.
struct SectorChoice {
    std::vector<NamedSector> unlisted;  // named, and not listed by the scan
    // Addresses named without a track that lie in several tracks (one file
    // laid out at two bases: the same address, two sectors), with the
    // numbers of those tracks.
    std::map<uint32_t, std::vector<int>> ambiguous;
    bool Sound() const { return unlisted.empty() && ambiguous.empty(); }
};

// Keeps in rows the ones to rewrite: every row when wanted is empty, else
// the named ones. Nothing may be written unless the choice is Sound.
SectorChoice ChooseRows(const Disc &disc, std::vector<TrackRow> &rows, const std::set<NamedSector> &wanted);

// The tracks (indices into disc.tracks) a repair must not write to: those
// whose headers contradict their layout or that have no header to confirm
// it, unless their base was forced (a repair at a wrong or guessed base
// would rewrite every header of a good image).
std::vector<size_t> UnsoundBases(const Disc &disc);

// The backup of a repair: what the rows to rewrite will be (the rows left
// are not written, so not saved), all in one file at one base. When they
// are not, oneFile is false and the two tracks are named.
struct BackupPlan {
    bool oneFile = true;
    size_t track = 0, otherTrack = 0;  // the first row's track, and the first of another file or base
    std::vector<PlannedWrite> writes;
};
BackupPlan PlanBackup(const Disc &disc, const std::vector<TrackRow> &rows, RepairMode mode);

// Rewrites the row's sector as the action for mode says (WRITE_LEFT for
// LEAVE, nothing written).
WriteOutcome RewriteRow(const Disc &disc, const TrackRow &row, RepairMode mode);

// Where the sector of an address lies in the disc's one file: where the
// track that holds its address puts it (the tracks of one file may lie at
// several bases: PREGAP, sessions); -1 in no track, or in several. A track
// holds its sectors from its first one, also those before where a scan
// starts (172): a replace, or a repair --from, may have written them. For
// restoring a backup.
int64_t OffsetOnDisc(const Disc &disc, uint32_t address);

#endif
