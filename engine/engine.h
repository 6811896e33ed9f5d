// Image scan and repair engine: the raw image file, its sector addressing and
// format probe, and the two passes behind the Scan and Regenerate commands.
//
// Two ways in. The dialog's commands, ScanImage and RegenerateSectors, reach
// their user only through EngineHost (the path field, the sector list,
// message boxes and the wait cursor) and open the image for each command.
// Beneath them lie functions over an image the caller has opened, which
// report what happened as values: the command line and the tests call those.
#ifndef DRAVONIS_ENGINE_H
#define DRAVONIS_ENGINE_H

#include "codec.h"

#include <stdint.h>

// The image path of the dialog's current command: at most 255 characters
// and a NUL. Filled from the host's path field by each pass (and by the
// dialog's Browse).
enum { IMAGE_PATH_SIZE = 256 };
extern char ImagePath[IMAGE_PATH_SIZE];

// ---- Image file layer (POSIX on Linux, Win32 on Windows) -------------------

#ifdef _WIN32
typedef void *ImageHandle;               // a Win32 HANDLE
#else
typedef intptr_t ImageHandle;            // a file descriptor
#endif
extern const ImageHandle INVALID_IMAGE_HANDLE;

// How a file is opened. Only regular files open, never a folder, a device
// or a pipe (which would block or never end).
enum FileAccess {
    // Reading and writing, exclusively: while it is open no other Dravonis
    // process can open the file at all. A file without write permission is
    // refused (even for root).
    FILE_READ_WRITE,
    // Reading only, shared with other readers; refused while another
    // Dravonis holds the file for writing, and holds off writers meanwhile.
    FILE_READ_SHARED
};

// Why an open or a create failed.
enum OpenFailure {
    OPEN_OK = 0,
    OPEN_MISSING,        // no such file (or a folder of the path is missing)
    OPEN_FOLDER,         // the path names a folder
    OPEN_NOT_FILE,       // a device, a pipe or a socket
    OPEN_DENIED,         // no permission
    OPEN_READ_ONLY,      // a read-only file or medium, opened for writing
    OPEN_IN_USE,         // held by another Dravonis (or, on Windows, another program)
    OPEN_EXISTS,         // CreateNewFile: a file of that name exists
    OPEN_PATH_TOO_LONG,  // longer than the platform or the dialog's path buffer takes
    OPEN_OTHER_ERROR
};

// Opens an existing file. INVALID_IMAGE_HANDLE on failure, with the reason
// in *failure (when failure is not null).
ImageHandle OpenExistingFile(const char *path, FileAccess access, OpenFailure *failure);
// OpenExistingFile(path, FILE_READ_WRITE, nullptr): how the dialog's passes open.
ImageHandle OpenImageFile(const char *path);
// Creates a new file for writing, never over an existing one, with
// permission bits no wider than those of model (an open file) or, when
// model is INVALID_IMAGE_HANDLE, the usual ones for new files.
ImageHandle CreateNewFile(const char *path, ImageHandle model, OpenFailure *failure);
// Closes and deletes a file made by CreateNewFile whose writing failed.
void DiscardNewFile(ImageHandle file, const char *path);
// Absolute position; 0 on success, -1 on failure.
int SeekImageFile(ImageHandle file, int64_t offset);
// Reads up to count bytes, retrying short reads; returns the bytes read
// (fewer than count only at the end of the file), or -1 on a read error.
int ReadImageFile(ImageHandle file, void *buffer, int count);
// Reads up to count bytes from offset on, as SeekImageFile and
// ReadImageFile would, but leaves the file position alone, so several
// threads may read one open file at once (pread, an OVERLAPPED ReadFile).
int ReadImageFileAt(ImageHandle file, int64_t offset, void *buffer, int count);
// Writes count bytes, retrying short writes; returns the bytes written, or -1.
int WriteImageFile(ImageHandle file, const void *buffer, int count);
// Length of the file in bytes, or -1.
int64_t ImageFileSize(ImageHandle file);
// Flushes what was written to the disk (fsync, FlushFileBuffers); 0 or -1.
int SyncImageFile(ImageHandle file);
// Closes the file and releases its lock; 0, or -1 when the close reported
// an error (a write that did not reach the disk).
int CloseImageFile(ImageHandle file);

// Which file an open file or a path is, whatever name reached it: its
// device and inode (on Windows the volume serial number and file index).
// Two names of one file, or a link, give the same identity.
struct FileIdentity {
    uint64_t volume;
    uint64_t file;
};
inline bool operator==(const FileIdentity &a, const FileIdentity &b)
{
    return a.volume == b.volume && a.file == b.file;
}
// 0, or -1 when it cannot be told (for a path: no such file).
int ImageFileIdentity(ImageHandle file, FileIdentity *identity);
int PathFileIdentity(const char *path, FileIdentity *identity);
// Flushes the folder that holds path to the disk, so that the name of a
// file just created survives a power cut (fsync of the folder on POSIX;
// NTFS journals its names itself). 0 or -1.
int SyncFolderOf(const char *path);

// Byte offset of a sector address in the image: (address - 150) * 2352,
// 0 below 150. 64-bit, so images of 2 GiB and more are served.
int64_t SectorFileOffset(int64_t address);

// The format probe: the file begins with the sync pattern and mode byte 2.
enum ProbeResult { PROBE_RAW_MODE2, PROBE_NOT_RAW_MODE2, PROBE_READ_ERROR };
// Leaves the file position at 0 whatever the result.
ProbeResult ProbeImageFile(ImageHandle file);
// 1 when ProbeImageFile says PROBE_RAW_MODE2, else 0.
int IsRawMode2Image(ImageHandle file);

// ---- Results ---------------------------------------------------------------

enum { SCAN_FIRST_ADDRESS = 172 };

// What became of a row's sector when it was to be rewritten.
enum WriteOutcome {
    WRITE_NONE = 0,       // not (yet) written
    WRITE_REGENERATED,    // rebuilt and written back whole
    WRITE_FAILED,         // not written (or put back as it was): see RegenerateSector
    WRITE_CORRECTED,      // its data restored from its own parity: see CorrectSector
    WRITE_LEFT            // deliberately not written (a repair that only corrects)
};

// Reasons of a row beyond the codec's DAMAGE_* bits (bits 0..5), in the
// order of the sector's bytes: the mode byte and the subheader copies come
// between the address and the EDC. A missing sector has that reason alone.
enum RowReason {
    REASON_MODE = 64,        // the mode byte is not the track's (2, or 1 for Mode 1)
    REASON_SUBHEADER = 128,  // the two subheader copies disagree
    REASON_MISSING = 256     // every byte one value: a sector the dumper could not read
};

// One listed sector: plain numbers, 8 bytes, so a list of every sector of an
// image costs little.
struct SectorRow {
    uint32_t address;
    uint32_t damage : 9;  // SectorDamage bits (codec.h) and RowReason bits
    uint32_t outcome : 3;  // WriteOutcome
    // SECTOR_DIAGNOSIS_* (codec.h), and for CORRECTABLE the bytes the
    // correction changes (at most 2336: twelve bits hold it).
    uint32_t diagnosis : 2;
    uint32_t correctedBytes : 12;
};

// How many sectors of each kind a scan met, for its summary. Blocks are
// counted apart and added up (Add), so blocks checked on several threads
// merge in any order. A sector counts once, by its first matching kind:
// a sector of the layout's kind (IsSectorOfKind, whatever its sync), a
// Mode 2 Form 1 sector, a sector without the sync pattern, then by its
// mode byte.
struct SectorCounts {
    uint64_t form1;            // Mode 2 Form 1 (a Form 1 layout examines these)
    uint64_t form2EdcCorrect;  // Mode 2 Form 2, with an EDC matching its data
    uint64_t form2EdcZero;     //   with a zero EDC (the Form 2 EDC is optional)
    uint64_t form2EdcWrong;    //   with another EDC
    uint64_t mode1;            // Mode 1 (a Mode 1 layout examines these)
    uint64_t mode2Mixed;       // Mode 2 whose two subheader copies disagree
    uint64_t noSync;           // no sync pattern: audio, or garbage
    uint64_t otherMode;        // a sync, and mode 0 or a mode byte above 2
    uint64_t missing;          // every byte one value (listed: REASON_MISSING)
    uint64_t listed;           // rows written
    uint64_t diagnosed[3];     // rows by SECTOR_DIAGNOSIS_*

    void Add(const SectorCounts &other);
    uint64_t Sectors() const;  // every sector counted, the rows aside
};

// Where the sectors to check lie in an image file.
struct ImageLayout {
    uint32_t fileFirstAddress;  // sector address of the file's first sector
    uint64_t firstAddress;      // the first address examined (not below fileFirstAddress)
    uint64_t endAddress;        // examining stops before this address
    int sectorKind;             // the kind checked: SECTOR_MODE2_FORM1 or SECTOR_MODE1
    // The sectors from here up to firstAddress (a track's sectors below 172:
    // the system area and the volume descriptors) are not examined, but
    // those a scan would list are counted (ScanResult::skippedDamaged), at
    // most SCAN_BLOCK_SECTORS of them. UINT64_MAX: none.
    uint64_t countedFrom = UINT64_MAX;
};
// 1 when sector is one of the kind a layout checks, else 0: for
// SECTOR_MODE2_FORM1 IsForm1Sector; for SECTOR_MODE1 mode byte 1 (a Mode 1
// track's sectors of another mode, such as the Mode 0 or Mode 2 sectors
// some discs put in its gaps, are neither checked nor rewritten). Reads
// bytes 15..23 only. 0 for any other kind.
int IsSectorOfKind(const uint8_t *sector, int kind);
// The DAMAGE_* bits (codec.h) of a sector of kind (IsSectorOfKind) at
// address: the fields that differ from the sector rebuilt there; 0 when
// it is sound.
unsigned DamageOf(const uint8_t *stored, uint32_t address, int kind);
// All 2352 bytes one value: what dumping tools write for a sector they
// could not read. Inside a data track it is damage to report, never a
// sector to rewrite (an all-zero sector even satisfies its own zero EDC
// and parity).
bool IsFillSector(const uint8_t *sector);
// A Form 2 sector whose form bit (0x20 of the submode) is lost in both
// subheader copies, so that it passes the Form 1 test: its Form 2 EDC, over
// bytes 16..2347 with the bit set back in both copies, matches (and is not
// zero: a zero EDC confirms nothing). Never to be rewritten as Form 1: a
// scan lists it with REASON_SUBHEADER, diagnosed CORRECTABLE (2 bytes), and
// only a correction (REWRITE_CORRECT) writes it, its form bits set back.
bool IsForm2WithLostFormBit(const uint8_t *sector);
// Sets the form bit back in both subheader copies.
void RestoreForm2Subheader(uint8_t *sector);

// How a sector's frame (mode byte, subheader copies) was found.
enum FrameSource {
    FRAME_NONE = 0,   // its codes confirm no sector of the kind
    FRAME_BY_EDC,     // the EDC confirms the frame as restored, and the data with it
    FRAME_BY_PARITY   // only a correction from the parity confirms it
};
// For a sector that fails the kind's test (IsSectorOfKind) because its mode
// byte or, for Mode 2, one subheader copy is damaged: the sector with the
// mode byte set and the subheader copy the EDC confirms taken for both, in
// out (CD_SECTOR_SIZE bytes), and the RowReason bits of what was wrong in
// *reasons. The data must have content (an all-zero one confirms itself).
// With FRAME_BY_PARITY, out holds the mode byte set and the copies as
// stored: only CorrectForm1Sector (CorrectMode1Sector) gives the sector
// back. The parity is tried only for a sector whose sync or header is its
// own, so that audio never pays for a decoding. Never a guessed subheader.
int RestoreSectorFrame(const uint8_t *sector, uint32_t address, int kind, uint8_t *out, unsigned *reasons);

// A sector that passes the kind's test by chance, such as CD audio whose
// bytes 15..23 happen to read as a Form 1 header (2 in 600 of real music)
// or Mode 1 (1 in 256): neither the sync pattern nor the header of its own
// address (damage holds both DAMAGE_SYNC and DAMAGE_ADDRESS), and nothing
// of its data confirmed by its codes (diagnosis SECTOR_DIAGNOSIS_DATA). It
// is no data sector: a scan counts it with the sectors without sync and
// never lists it, and no rewrite touches it. A data sector with only its
// sync, or only its header, damaged is still one, as is one whose codes
// confirm its data.
bool IsStraySector(unsigned damage, int diagnosis);
// The layout of the dialog's Scan: a file from address 150, examined from
// 172 to its end, Form 1 sectors checked.
ImageLayout DefaultImageLayout();

// How a pass ended.
enum PassStatus {
    PASS_COMPLETED,
    PASS_OPEN_FAILED,     // ScanResult::openFailure says why
    PASS_NOT_RAW_MODE2,
    PASS_READ_ERROR,      // at ScanResult::errorAddress
    PASS_STOPPED          // the observer asked the walk to stop
};

struct ScanResult {
    PassStatus status;
    OpenFailure openFailure;
    uint64_t errorAddress;   // PASS_READ_ERROR: the sector that could not be read whole
    uint64_t examined;       // whole sectors examined
    uint64_t total;          // whole sectors the walk would examine at most
    uint64_t listed;         // rows handed to the observer
    SectorCounts counts;     // the examined sectors by kind, the rows by diagnosis
    uint64_t skipped;        // whole sectors of the file before the layout's first address (never examined)
    uint32_t tailBytes;      // bytes of a partial sector at the end of the examined range (never examined)
    uint64_t skippedDamaged; // of the skipped ones from the layout's countedFrom, those a scan would list
};

// ---- The scan over an open image -------------------------------------------

// Sectors the walk reads at once: 110 KiB, few enough calls to cost next to
// nothing, small enough to stay in the CPU's cache (and on the dialog
// thread's stack). ScanImageFileParallel hands out blocks of this size.
constexpr int SCAN_BLOCK_SECTORS = 48;

// The scan's core: checks count sectors read into memory (count * 2352
// bytes), the first of them of address first, against layout's sector kind,
// and writes a row for each listed one to rows (room for count rows), in
// address order, with the diagnosis of the sector (only a listed sector is
// diagnosed). Returns the number of rows written. Adds the sectors by kind
// and the rows to *counts unless it is null. Touches nothing else, so
// blocks may be checked on several threads at once.
int CheckSectorBlock(const uint8_t *sectors, int count, uint32_t first, const ImageLayout &layout,
                     SectorRow *rows, SectorCounts *counts = nullptr);

// The diagnosis of a sector of the layout's kind: SECTOR_DIAGNOSIS_*, and
// for CORRECTABLE the bytes the correction changes in *correctedBytes.
int DiagnoseSector(const uint8_t *sector, uint32_t address, int sectorKind, int *correctedBytes);

// Told of each row as the walk finds it, in increasing address order.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    virtual void OnRow(const SectorRow &row) = 0;
    // Now and then: sectors examined so far and at most.
    virtual void OnProgress(uint64_t /*examined*/, uint64_t /*total*/) {}
    // Asked between blocks; true ends the walk with PASS_STOPPED.
    virtual bool StopRequested() { return false; }
};

// Walks an open image (the probe is the caller's) over layout's range up
// to the end of the file. Reads, never writes. Status PASS_COMPLETED,
// PASS_READ_ERROR or PASS_STOPPED.
ScanResult ScanImageFile(ImageHandle file, const ImageLayout &layout, ScanObserver &observer);

// The most threads a parallel scan runs: past a few, reading the file is
// all that is left to wait for.
enum { MAX_SCAN_JOBS = 64 };
// The cores of this machine (at least 1, at most MAX_SCAN_JOBS).
int DefaultScanJobs();

// ScanImageFile with the checks on jobs threads (at most MAX_SCAN_JOBS;
// 1 or less is ScanImageFile itself). The file is read in the same blocks,
// in the same order, and the walk ends where ScanImageFile ends it, so the
// rows, the result and the questions to the observer are the same for
// every jobs; the observer is called only on the calling thread. A few
// blocks past a stop request may be read meanwhile (never more than 4 per
// thread). Memory: one block of sectors and four blocks of rows per thread.
ScanResult ScanImageFileParallel(ImageHandle file, const ImageLayout &layout, ScanObserver &observer, int jobs);

// ---- Regenerating one sector -----------------------------------------------

// The one way a sector is written in place: sector (CD_SECTOR_SIZE bytes)
// over the whole sector at offset, which must lie wholly inside the file as
// it is at the time of the write (another program may have cut it short: a
// write past its end would grow it). A write that stops part-way (a full
// disk, a failing medium) would leave a sector half old, half new: original,
// the bytes read from there, is put back. True when the whole sector was
// written.
bool WriteSectorInPlace(ImageHandle file, int64_t offset, const uint8_t *sector, const uint8_t *original);

// Rebuilds the sector of address, where layout puts it in the file, in
// place, as a sector of the layout's kind. Nothing is written unless the
// address lies in the layout's file and range, the whole sector was read
// from that place, is still of that kind (IsSectorOfKind), may be rewritten
// (PrepareRewrite) and lies wholly inside the file as it is at the time of
// the write; a write that stops part-way is undone. WRITE_REGENERATED or
// WRITE_FAILED.
int RegenerateSector(ImageHandle file, const ImageLayout &layout, uint32_t address);

// What a rewrite puts in a sector's place.
enum RewriteKind {
    REWRITE_REGENERATE,  // sync, header, EDC and parity rebuilt over the data as it stands
    REWRITE_CORRECT,     // the data restored from the sector's own parity, then completed
    REWRITE_REFRAME      // a sector whose mode byte or subheader copy is damaged: its frame
                         // as its EDC confirms it (RestoreSectorFrame), then regenerated
};

// Turns the sector of address (as read from the image, CD_SECTOR_SIZE
// bytes) into what a rewrite of that kind writes. False, buffer unchanged,
// when nothing may be written: the sector is not of the layout's kind (for
// REWRITE_REGENERATE; the other two also take a sector whose frame its codes
// restore), it is a fill (IsFillSector), a Form 2 sector that lost its form
// bit, a stray (IsStraySector), or (REWRITE_CORRECT) its parity cannot
// restore it. The backup asks this too, to record what the repair will
// write.
bool PrepareRewrite(uint8_t *sector, const ImageLayout &layout, uint32_t address, RewriteKind kind);

// RegenerateSector for a sector whose frame its EDC restores (a row with
// REASON_MODE or REASON_SUBHEADER), with every guarantee of
// RegenerateSector. WRITE_REGENERATED or WRITE_FAILED.
int ReframeSector(ImageHandle file, const ImageLayout &layout, uint32_t address);

// RegenerateSector's twin for damaged data: restores the sector from its
// own parity (CorrectForm1Sector, CorrectMode1Sector by the layout's kind),
// in place, with every guarantee of RegenerateSector. Nothing is written
// when the sector as read now cannot be restored. WRITE_CORRECTED or
// WRITE_FAILED.
int CorrectSector(ImageHandle file, const ImageLayout &layout, uint32_t address);

// ---- The dialog's commands -------------------------------------------------

// Message box icon kinds the passes use.
enum MessageKind {
    MESSAGE_PLAIN,   // MB_OK, no icon
    MESSAGE_STOP,    // MB_ICONHAND
    MESSAGE_INFO     // MB_ICONASTERISK
};

// Texts of the passes, exactly as users see them.
extern const char TEXT_ERROR_OPENING[];      // "Error opening file."
extern const char TEXT_NOT_RAW_MODE2[];      // "This isn't a RAW Mode 2 image format, I can't go on."
extern const char TEXT_ERROR_READING[];      // "Error reading file."
extern const char TEXT_SCAN_COMPLETED[];     // "Scanning completed."
extern const char TEXT_NEEDS_REGENERATION[]; // "EDC/ECC needs to be regenerated"
extern const char TEXT_REGENERATED[];        // "EDC/ECC succesfully regenerated"
extern const char TEXT_REGENERATION_FAILED[];// "EDC/ECC regeneration failed"
extern const char CAPTION_ERROR[];           // "Error"
extern const char CAPTION_APP[];             // "Dravonis"

// "N sectors could not be regenerated." (singular for one) into buffer.
void FormatRegenerationFailures(char *buffer, int size, int count);

// What the dialog's commands need from the dialog. Rows are indexed from 0
// in the order they were added.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Copies the path field into buffer (at most size - 1 characters and a
    // NUL) and returns the full length of the field's text.
    virtual int GetPathText(char *buffer, int size) = 0;

    virtual void ClearSectorList() = 0;
    virtual void AddSectorListItem(uint32_t address, const char *info) = 0;
    virtual void RefreshSectorList() = 0;
    virtual int GetSectorListCount() = 0;
    virtual int IsSectorListItemChecked(int index) = 0;
    virtual uint32_t GetSectorListItemAddress(int index) = 0;
    virtual void SetSectorListItemInfo(int index, const char *info) = 0;

    // A modal message box; returns once the user has dismissed it.
    virtual void ShowMessage(const char *text, const char *caption, MessageKind kind) = 0;
    // Wait cursor on while a pass walks the file, off at its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// The Scan command: lists every Form 1 sector from address 172 whose sync,
// header address, EDC or ECC differ from its rebuilt copy. Returns what it
// also showed.
ScanResult ScanImage(EngineHost &host);

struct RegenerateResult {
    PassStatus status;        // PASS_COMPLETED or PASS_OPEN_FAILED (also for an empty list: nothing opened)
    OpenFailure openFailure;
    int regenerated, failed;  // ticked rows
};

// The Regenerate command: rewrites each ticked row's sector in place.
RegenerateResult RegenerateSectors(EngineHost &host);

#endif
