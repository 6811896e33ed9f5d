// The scan and the rewrites over an image the caller has opened: layouts,
// rows, counts, the observer, the scan on one thread and on several, and
// the guarded rewrite of one sector. Everything reports as values; the
// command line and the tests call these.
#ifndef DRAVONIS_ENGINE_SCAN_H
#define DRAVONIS_ENGINE_SCAN_H

#include <dravonis/codec.h>
#include "engine/image_file.h"

#include <stddef.h>
#include <stdint.h>

// ---- Results ---------------------------------------------------------------

enum { SCAN_FIRST_ADDRESS = 172 };

// What became of a row's sector when it was to be rewritten.
enum WriteOutcome {
    WRITE_NONE = 0,       // not (yet) written
    WRITE_REGENERATED,    // rebuilt and written back whole
    WRITE_FAILED,         // not written (or put back as it was): see RegenerateSector
    WRITE_CORRECTED,      // its data restored from its own parity: see CorrectSector
    WRITE_LEFT,           // deliberately not written (a repair that only corrects)
    WRITE_NO_HEADER       // not written: its address lies past LAST_HEADER_ADDRESS
};

// The last address a sector header can carry: 99:59:74, its minutes two
// BCD digits. The codec writes the minutes from 100 on as A0..F9 (no BCD):
// such a header is never written into an image.
enum : uint32_t { LAST_HEADER_ADDRESS = 99 * 4500 + 59 * 75 + 74 };

// Reasons of a row beyond the codec's DAMAGE_* bits (bits 0..5), in the
// order of the sector's bytes: the mode byte and the subheader copies come
// between the address and the EDC. A missing sector has that reason alone.
enum RowReason {
    REASON_MODE = 64,        // the mode byte is not the track's (2, or 1 for Mode 1)
    REASON_SUBHEADER = 128,  // the two subheader copies disagree, or say the other form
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
    // DATA because two corrections reach different sectors that both pass
    // every check: nothing is corrected, and the row says why.
    uint32_t ambiguous : 1;
    // What the file system says the sector holds (SectorExpectation), for
    // the rewrite to know it as the scan did.
    uint32_t expected : 2;
    // Listed as a Form 2 sector: a rewrite may put its frame right (mode
    // byte, subheader copies) and nothing else; there is no parity.
    uint32_t form2 : 1;
};
static_assert(sizeof(SectorRow) == 8, "a row of every sector of an image must stay cheap");

// How many sectors of each kind a scan met, for its summary. Blocks are
// counted apart and added up (Add), so blocks checked on several threads
// merge in any order. A sector counts once, by its first matching kind:
// a sector of the layout's kind (IsSectorOfKind, whatever its sync), a
// Mode 2 Form 1 sector, a sector without the sync pattern, then by its
// mode byte.
struct SectorCounts {
    uint64_t form1 = 0;            // Mode 2 Form 1 (a Form 1 layout examines these)
    uint64_t form2EdcCorrect = 0;  // Mode 2 Form 2, with an EDC matching its data
    uint64_t form2EdcZero = 0;     //   with a zero EDC (the Form 2 EDC is optional)
    uint64_t form2EdcWrong = 0;    //   with another EDC
    uint64_t mode1 = 0;            // Mode 1 (a Mode 1 layout examines these)
    uint64_t mode2Mixed = 0;       // Mode 2 whose two subheader copies disagree
    uint64_t noSync = 0;           // no sync pattern: audio, or garbage
    uint64_t otherMode = 0;        // a sync, and mode 0 or a mode byte above 2
    uint64_t missing = 0;          // every byte one value (listed: REASON_MISSING)
    uint64_t listed = 0;           // rows written
    uint64_t diagnosed[3] = {};    // rows by SECTOR_DIAGNOSIS_*

    void Add(const SectorCounts &other);
    uint64_t Sectors() const;  // every sector counted, the rows aside
};

// What the file system says a sector holds: the data of a Form 1 file or
// of a directory, of a Form 2 file, of an interleaved (mixed) file, or
// nothing known. A sector placed in a file is listed when it fails as what
// the file holds, whatever its sync and header say.
enum SectorExpectation { EXPECT_NONE = 0, EXPECT_FORM1 = 1, EXPECT_FORM2 = 2, EXPECT_MIXED = 3 };
// A run of sector addresses [first, end) of one expectation.
struct ExpectedRun {
    uint32_t first, end;
    SectorExpectation expect;
};
// Runs in increasing order, disjoint, owned by the caller; none by default.
struct ExpectedSectors {
    const ExpectedRun *runs = nullptr;
    size_t count = 0;
    // O(log count); EXPECT_NONE outside every run.
    SectorExpectation At(uint32_t address) const;
    // The same for addresses asked in increasing order: hint (0 at first)
    // keeps the run last found, so the next answer costs a compare or two.
    SectorExpectation At(uint32_t address, size_t &hint) const;
};

// Where the sectors to check lie in an image file.
struct ImageLayout {
    uint32_t fileFirstAddress;  // sector address of the file's first sector
    uint64_t examineFrom;       // the first address examined (not below fileFirstAddress)
    uint64_t endAddress;        // examining stops before this address
    int sectorKind;             // the kind checked: SECTOR_MODE2_FORM1 or SECTOR_MODE1
    // The sectors from here up to examineFrom (a track's sectors below 172:
    // the system area and the volume descriptors) are not examined, but
    // those a scan would list are counted (ScanResult::skippedDamaged), at
    // most SCAN_BLOCK_SECTORS of them. UINT64_MAX: none.
    uint64_t countedFrom = UINT64_MAX;
    // What the file system places where (the dialog's scan knows none).
    ExpectedSectors expected{};
};
// Where the sector of address lies in a file whose first sector has address
// fileFirstAddress (address not below it): 64-bit, so files of 2 GiB and
// more are served.
inline int64_t SectorOffsetIn(uint64_t fileFirstAddress, uint64_t address)
{
    return static_cast<int64_t>(address - fileFirstAddress) * CD_SECTOR_SIZE;
}
// Where layout's range ends in a file of fileSize bytes: its end address,
// or the address after the file's last whole sector, whichever comes first.
uint64_t ExaminedEnd(const ImageLayout &layout, int64_t fileSize);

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
// What the EDC of a Form 2 sector (over bytes 16..2347, stored at 2348)
// says of its data. Its EDC is optional: zero confirms nothing.
enum Form2EdcState { FORM2_EDC_ZERO, FORM2_EDC_CORRECT, FORM2_EDC_WRONG };
Form2EdcState Form2EdcOf(const uint8_t *sector);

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
// *reasons. An EDC over nothing but zeros is zero, so an all-zero content
// confirms itself: for a sector with the sync pattern and the header of its
// own address (or placed), the codes are taken at their word whatever its
// user data holds, but not for a result whose subheader and data are all
// zero (a gap's sector, the all-zero trap); for any other sector only over
// user data that is not all zero. With
// FRAME_BY_PARITY, out holds the mode byte set and the copies as stored:
// only CorrectForm1Sector (CorrectMode1Sector) gives the sector back. The
// parity is tried only for a sector whose sync or header is its own, or
// that the file system places in a file of the kind (placed), so that
// audio never pays for a decoding. Never a guessed subheader.
int RestoreSectorFrame(const uint8_t *sector, uint32_t address, int kind, uint8_t *out, unsigned *reasons,
                       bool placed = false);

// The frame of a Mode 2 Form 2 sector put right, in out (CD_SECTOR_SIZE
// bytes): its mode byte set to 2, and its subheader copies as its Form 2
// EDC (over bytes 16..2347, never zero) confirms them, for a sector with
// the sync pattern or the header of its own address; or, for a sector the
// file system places in a Form 2 file (placed), the form bit set back in
// both copies that agree on everything else, whatever its EDC. Returns the
// bytes changed (0: no Form 2 frame confirmed, out unchanged) and the
// RowReason bits in *reasons. Nothing but the mode byte and the subheader
// ever changes.
int RestoreForm2Frame(const uint8_t *sector, uint32_t address, bool placed, uint8_t *out, unsigned *reasons);

// A sound sector of another kind than kind, which a file may hold beside
// its own (a Form 2 sector with the sync pattern, agreeing copies and an
// EDC that matches or is zero, a sound Mode 1 sector in a Mode 2 track, a
// sound Form 1 sector in a Mode 1 track): never damage. For a Form 2 one,
// *form2 gets its EDC's state (else it is left as it is).
bool IsSoundSectorOfOtherKind(const uint8_t *sector, uint32_t address, int kind, Form2EdcState *form2);
// What differs in a sector taken as Form 2 (a Form 2 file's): DAMAGE_SYNC,
// DAMAGE_ADDRESS, REASON_MODE, REASON_SUBHEADER (copies that disagree, or
// no form bit), DAMAGE_EDC (a Form 2 EDC that is neither zero nor right).
unsigned Form2DamageOf(const uint8_t *sector, uint32_t address);

// Whether a sector that passes the Form 1 test but fails its codes, in a
// file the file system says is Form 2 (or interleaved, mixed), is a Form 2
// sector that lost its form bit: in a Form 2 file unless its EDC confirms
// its data as Form 1 (diagnosis CODES); in an interleaved file the same
// for a submode with the audio bit (XA audio is Form 2 only), else only
// when its codes confirm nothing (DATA).
bool TakenAsForm2(const uint8_t *sector, SectorExpectation expect, int form1Diagnosis);

// A sector that passes the kind's test by chance, such as CD audio whose
// bytes 15..23 happen to read as a Form 1 header (2 in 600 of real music)
// or Mode 1 (1 in 256): neither the sync pattern nor the header of its own
// address (damage holds both DAMAGE_SYNC and DAMAGE_ADDRESS), and nothing
// of its data confirmed by its codes (diagnosis SECTOR_DIAGNOSIS_DATA). It
// is no data sector: a scan counts it with the sectors without sync and
// never lists it, and no rewrite touches it, unless the file system places
// a file there (ImageLayout::expected). A data sector with only its sync,
// or only its header, damaged is still one, as is one whose codes confirm
// its data.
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
    PassStatus status = PASS_COMPLETED;
    OpenFailure openFailure = OPEN_OK;
    uint64_t errorAddress = 0;    // PASS_READ_ERROR: the sector that could not be read whole
    uint64_t examined = 0;        // whole sectors examined
    uint64_t total = 0;           // whole sectors the walk would examine at most
    SectorCounts counts;          // the examined sectors by kind, the rows (counts.listed) by diagnosis
    uint64_t skipped = 0;         // whole sectors of the file before the layout's first address (never examined)
    uint32_t tailBytes = 0;       // bytes of a partial sector at the end of the examined range (never examined)
    uint64_t skippedDamaged = 0;  // of the skipped ones from the layout's countedFrom, those a scan would list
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
// for CORRECTABLE the bytes the correction changes in *correctedBytes. With
// ambiguous (may be null), 1 when it is DATA because two corrections reach
// different sectors that both pass every check, else 0.
int DiagnoseSector(const uint8_t *sector, uint32_t address, int sectorKind, int *correctedBytes,
                   int *ambiguous = nullptr);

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
// place, as a sector of the layout's kind. Nothing is written for an
// address past LAST_HEADER_ADDRESS (WRITE_NO_HEADER), nor unless the
// address lies in the layout's file and range, the whole sector was read
// from that place, is still of that kind (IsSectorOfKind), may be rewritten
// (PrepareRewrite) and lies wholly inside the file as it is at the time of
// the write; a write that stops part-way is undone. WRITE_REGENERATED,
// WRITE_NO_HEADER or WRITE_FAILED.
WriteOutcome RegenerateSector(ImageHandle file, const ImageLayout &layout, uint32_t address,
                              SectorExpectation expect = EXPECT_NONE);

// What a rewrite puts in a sector's place.
enum RewriteKind {
    REWRITE_REGENERATE,  // sync, header, EDC and parity rebuilt over the data as it stands
    REWRITE_CORRECT,     // the data restored from the sector's own parity, then completed
    REWRITE_REFRAME      // a sector whose mode byte or subheader copy is damaged: its frame
                         // as its EDC confirms it (RestoreSectorFrame), then regenerated
};

// Turns the sector of address (as read from the image, CD_SECTOR_SIZE
// bytes) into what a rewrite of that kind writes. False, buffer unchanged,
// when nothing may be written: its address lies past LAST_HEADER_ADDRESS
// (every rewrite writes its header), the sector is not of the layout's kind (for
// REWRITE_REGENERATE; the other two also take a sector whose frame its codes
// restore), it is a fill (IsFillSector), a stray (IsStraySector), or
// (REWRITE_CORRECT) its parity cannot restore it. A Form 2 sector is only
// ever corrected (REWRITE_CORRECT): its frame put right as its EDC, or its
// Form 2 file, confirms it (RestoreForm2Frame), nothing else. expect is
// what the file system places there (the row's): a sector of a file of the
// kind is rewritten whatever its sync and header say, and a Form 2 file's
// sector that passes the Form 1 test is Form 2 unless its codes say it is
// Form 1 (TakenAsForm2). The backup asks this too, to record what the
// repair will write.
bool PrepareRewrite(uint8_t *sector, const ImageLayout &layout, uint32_t address, RewriteKind kind,
                    SectorExpectation expect = EXPECT_NONE);

// RegenerateSector for a sector whose frame its EDC restores (a row with
// REASON_MODE or REASON_SUBHEADER), with every guarantee of
// RegenerateSector. WRITE_REGENERATED or WRITE_FAILED.
WriteOutcome ReframeSector(ImageHandle file, const ImageLayout &layout, uint32_t address,
                           SectorExpectation expect = EXPECT_NONE);

// RegenerateSector's twin for damaged data: restores the sector from its
// own parity (CorrectForm1Sector, CorrectMode1Sector by the layout's kind),
// in place, with every guarantee of RegenerateSector. Nothing is written
// when the sector as read now cannot be restored. WRITE_CORRECTED or
// WRITE_FAILED.
WriteOutcome CorrectSector(ImageHandle file, const ImageLayout &layout, uint32_t address,
                           SectorExpectation expect = EXPECT_NONE);

#endif
