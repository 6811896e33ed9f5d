// The scan: walks an image in blocks of sectors and lists every sector of
// the layout's kind whose sync, header address, EDC, ECC (or, Mode 1, the
// reserved bytes) differ from a rebuilt copy.
#include <dravonis/codec.h>
#include "dialog_commands.h"
#include "pass_support.h"
#include "scan_walk.h"

#include <string.h>

#include <vector>

namespace {

enum { PROGRESS_INTERVAL = 4096 };

// Whole sectors from the layout's first address up to the end of the file
// or the layout's end, whichever comes first; 0 when the size is unknown.
uint64_t SectorsToExamine(ImageHandle file, const ImageLayout &layout)
{
    const int64_t size = ImageFileSize(file);
    if (size < 0)
        return 0;
    const uint64_t end = ExaminedEnd(layout, size);
    return end > layout.examineFrom ? end - layout.examineFrom : 0;
}

// The sectors the walk never looks at: those of the file before the
// layout's first address (150..171 of the default layout), and a partial
// sector where the examined range ends with the file.
void CountUnexamined(ImageHandle file, const ImageLayout &layout, ScanResult &result)
{
    const int64_t size = ImageFileSize(file);
    if (size < 0)
        return;
    const uint64_t fileEnd = layout.fileFirstAddress + static_cast<uint64_t>(size) / CD_SECTOR_SIZE;
    const uint64_t end = ExaminedEnd(layout, size);
    const uint64_t inFile = end > layout.fileFirstAddress ? end - layout.fileFirstAddress : 0;
    const uint64_t before = layout.examineFrom > layout.fileFirstAddress ? layout.examineFrom - layout.fileFirstAddress : 0;
    result.skipped = before < inFile ? before : inFile;
    if (layout.endAddress >= fileEnd)
        result.tailBytes = static_cast<uint32_t>(static_cast<uint64_t>(size) % CD_SECTOR_SIZE);
}

int ReadSectors(ImageHandle file, const ImageLayout &layout, uint64_t address, uint8_t *buffer, int count,
                BlockReads how);

// The sectors from layout.countedFrom up to its first examined address that
// a scan of them would list. A sector that cannot be read is not counted:
// the walk's own reads report read errors where they happen.
void CountSkippedDamage(ImageHandle file, const ImageLayout &layout, ScanResult &result)
{
    if (layout.countedFrom >= layout.examineFrom || layout.countedFrom < layout.fileFirstAddress)
        return;
    const uint64_t wanted = layout.examineFrom - layout.countedFrom;
    const int count = static_cast<int>(wanted < SCAN_BLOCK_SECTORS ? wanted : SCAN_BLOCK_SECTORS);
    std::vector<uint8_t> sectors(static_cast<size_t>(count) * CD_SECTOR_SIZE);
    const int whole = ReadSectors(file, layout, layout.countedFrom, sectors.data(), count, BlockReads::POSITIONED);
    if (whole <= 0)
        return;
    ImageLayout counted = layout;
    counted.examineFrom = layout.countedFrom;
    SectorRow rows[SCAN_BLOCK_SECTORS];
    result.skippedDamaged = static_cast<uint64_t>(
        CheckSectorBlock(sectors.data(), whole, static_cast<uint32_t>(layout.countedFrom), counted, rows));
}

// Reads up to count sectors from address on into buffer. Returns the whole
// sectors read (fewer than count only at the end of the file; a trailing
// partial sector is not counted), or -1 when the seek or the read failed.
int ReadSectors(ImageHandle file, const ImageLayout &layout, uint64_t address, uint8_t *buffer, int count,
                BlockReads how)
{
    const int64_t offset = SectorOffsetIn(layout.fileFirstAddress, address);
    if (how == BlockReads::POSITIONED) {
        const int bytes = ReadImageFileAt(file, offset, buffer, count * CD_SECTOR_SIZE);
        return bytes < 0 ? -1 : bytes / CD_SECTOR_SIZE;
    }
    if (SeekImageFile(file, offset) != 0)
        return -1;
    const int bytes = ReadImageFile(file, buffer, count * CD_SECTOR_SIZE);
    return bytes < 0 ? -1 : bytes / CD_SECTOR_SIZE;
}

void CountForm2(Form2EdcState state, SectorCounts &counts)
{
    switch (state) {
    case FORM2_EDC_ZERO: ++counts.form2EdcZero; break;
    case FORM2_EDC_CORRECT: ++counts.form2EdcCorrect; break;
    case FORM2_EDC_WRONG: ++counts.form2EdcWrong; break;
    }
}

// Counts a sector the layout does not examine by its kind. Only a Form 2
// sector costs more than a glance: its EDC, whose state the summary shows.
void CountOtherSector(const uint8_t *sector, SectorCounts &counts)
{
    if (IsForm1Sector(sector)) {  // in a Mode 1 layout
        ++counts.form1;
        return;
    }
    if (memcmp(sector + CD_SYNC_OFFSET, SyncPattern, CD_SYNC_SIZE) != 0) {
        ++counts.noSync;
        return;
    }
    const uint8_t *sub = sector + CD_SUBHEADER_OFFSET;
    switch (sector[CD_MODE_OFFSET]) {
    case 1:
        ++counts.mode1;
        return;
    case 2:
        if (memcmp(sub, sub + 4, 4) != 0) {
            ++counts.mode2Mixed;
        } else {
            // Copies agree and the sector is not Form 1: Form 2.
            CountForm2(Form2EdcOf(sector), counts);
        }
        return;
    default:
        ++counts.otherMode;
        return;
    }
}

} // namespace

// Only sectors of the layout's kind are ever listed, so only they are
// checked, and a sector that passes the check equals its rebuilt copy:
// only a failing one is rebuilt, to learn which fields differ.
unsigned DamageOf(const uint8_t *stored, uint32_t address, int kind)
{
    const bool mode1 = kind == SECTOR_MODE1;
    if (mode1 ? VerifyMode1Sector(stored, static_cast<int>(address)) : VerifyForm1Sector(stored, static_cast<int>(address)))
        return 0;
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, stored, CD_SECTOR_SIZE);
    BuildSector(rebuilt, kind, static_cast<int>(address));
    return mode1 ? CompareRebuiltMode1Sector(stored, rebuilt) : CompareRebuiltSector(stored, rebuilt);
}

void SectorCounts::Add(const SectorCounts &other)
{
    form1 += other.form1;
    form2EdcCorrect += other.form2EdcCorrect;
    form2EdcZero += other.form2EdcZero;
    form2EdcWrong += other.form2EdcWrong;
    mode1 += other.mode1;
    mode2Mixed += other.mode2Mixed;
    noSync += other.noSync;
    otherMode += other.otherMode;
    missing += other.missing;
    listed += other.listed;
    for (int i = 0; i < 3; ++i)
        diagnosed[i] += other.diagnosed[i];
}

uint64_t SectorCounts::Sectors() const
{
    return form1 + form2EdcCorrect + form2EdcZero + form2EdcWrong + mode1 + mode2Mixed + noSync + otherMode + missing;
}

int DiagnoseSector(const uint8_t *sector, uint32_t address, int sectorKind, int *correctedBytes, int *ambiguous)
{
    return sectorKind == SECTOR_MODE1 ? DiagnoseMode1SectorAmbiguity(sector, address, correctedBytes, ambiguous)
                                      : DiagnoseForm1SectorAmbiguity(sector, address, correctedBytes, ambiguous);
}


bool IsStraySector(unsigned damage, int diagnosis)
{
    return (damage & DAMAGE_SYNC) != 0 && (damage & DAMAGE_ADDRESS) != 0 && diagnosis == SECTOR_DIAGNOSIS_DATA;
}

uint64_t ExaminedEnd(const ImageLayout &layout, int64_t fileSize)
{
    const uint64_t fileEnd = layout.fileFirstAddress + static_cast<uint64_t>(fileSize < 0 ? 0 : fileSize) / CD_SECTOR_SIZE;
    return layout.endAddress < fileEnd ? layout.endAddress : fileEnd;
}

int IsSectorOfKind(const uint8_t *sector, int kind)
{
    if (kind == SECTOR_MODE1)
        return sector[CD_MODE_OFFSET] == 1;
    return kind == SECTOR_MODE2_FORM1 && IsForm1Sector(sector);
}

SectorExpectation ExpectedSectors::At(uint32_t address, size_t &hint) const
{
    // A walk asks in increasing order: the run of the last answer, or the next.
    if (hint < count && runs[hint].first <= address) {
        if (address < runs[hint].end)
            return runs[hint].expect;
        if (hint + 1 == count || address < runs[hint + 1].first)
            return EXPECT_NONE;
        if (address < runs[hint + 1].end)
            return runs[++hint].expect;
    }
    size_t low = 0, high = count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (runs[mid].end <= address)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < count)
        hint = low;
    return low < count && runs[low].first <= address ? runs[low].expect : EXPECT_NONE;
}

SectorExpectation ExpectedSectors::At(uint32_t address) const
{
    size_t low = 0, high = count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (runs[mid].end <= address)
            low = mid + 1;
        else
            high = mid;
    }
    return low < count && runs[low].first <= address ? runs[low].expect : EXPECT_NONE;
}

ImageLayout DefaultImageLayout()
{
    return ImageLayout{150, SCAN_FIRST_ADDRESS, UINT64_MAX, SECTOR_MODE2_FORM1};
}

namespace {

// Whether a sector that fails the kind's test may be one of the kind whose
// mode byte or subheader copy was damaged. What plainly is something else
// (a Form 2 sector, a gap's Mode 0 sector, a sound sector of the other
// mode) is not looked at further, so the sectors a clean track holds cost
// nothing more.
bool MayHaveDamagedFrame(const uint8_t *sector, uint32_t address, int kind)
{
    if (memcmp(sector, SyncPattern, CD_SYNC_SIZE) != 0)
        return true;
    const uint8_t mode = sector[CD_MODE_OFFSET];
    const bool copiesAgree = memcmp(sector + CD_SUBHEADER_OFFSET, sector + CD_SUBHEADER_OFFSET + 4, 4) == 0;
    // Mode 0 over content is damage (RestoreSectorFrame tells a gap's sector).
    if (mode == 2 && copiesAgree && kind == SECTOR_MODE1)
        return false;
    if (kind == SECTOR_MODE2_FORM1 && mode == 2)
        return !copiesAgree;  // agreeing copies that fail the test say Form 2
    if (kind == SECTOR_MODE2_FORM1 && mode == 1)
        return DamageOf(sector, address, SECTOR_MODE1) != 0;  // a sound Mode 1 sector is one
    return true;
}

// The rows and counts of one block as CheckSectorBlock builds them.
class BlockRows {
public:
    BlockRows(SectorRow *rows, int kind) : rows_(rows), ofKind_(kind == SECTOR_MODE1 ? counts.mode1 : counts.form1) {}

    void Add(uint32_t address, unsigned damage, int diagnosis, int corrected = 0, int ambiguous = 0,
             SectorExpectation expect = EXPECT_NONE, bool form2 = false)
    {
        SectorRow &row = rows_[listed++];
        row.address = address;
        row.damage = damage & 0x1FF;
        row.outcome = WRITE_NONE;
        row.diagnosis = static_cast<uint32_t>(diagnosis) & 0x3;
        row.correctedBytes = static_cast<uint32_t>(corrected) & 0xFFF;
        row.ambiguous = ambiguous != 0;
        row.expected = static_cast<uint32_t>(expect) & 0x3;
        row.form2 = form2;
        ++counts.diagnosed[diagnosis];
    }
    void Missing(uint32_t address)
    {
        ++counts.missing;
        Add(address, REASON_MISSING, SECTOR_DIAGNOSIS_DATA);
    }
    // A damaged sector of the kind, diagnosed: sector is its frame as its
    // codes restore it. Copies that still say Form 2 are put right only by
    // the correction (REASON_SUBHEADER).
    void OfKind(const uint8_t *sector, uint32_t address, int kind, unsigned reasons, SectorExpectation expect)
    {
        if (kind == SECTOR_MODE2_FORM1 && !IsForm1Sector(sector))
            reasons |= REASON_SUBHEADER;
        ++ofKind_;
        int corrected = 0, ambiguous = 0;
        const int diagnosis = DiagnoseSector(sector, address, kind, &corrected, &ambiguous);
        Add(address, reasons | DamageOf(sector, address, kind), diagnosis, corrected, ambiguous, expect);
    }

    void CountOfKind() { ++ofKind_; }

    SectorCounts counts{};
    int listed = 0;
    size_t hint = 0;  // for ExpectedSectors::At

private:
    SectorRow *rows_;
    uint64_t &ofKind_;
};

// What the layout's file system places at address, as far as the track's
// kind can hold it: a Mode 1 track has no Form 2 files.
SectorExpectation ExpectationOf(const ImageLayout &layout, uint32_t address, size_t &hint)
{
    if (layout.expected.count == 0)
        return EXPECT_NONE;
    const SectorExpectation expect = layout.expected.At(address, hint);
    return layout.sectorKind == SECTOR_MODE1 && expect != EXPECT_FORM1 ? EXPECT_NONE : expect;
}

// A sector of a Form 2 file that passes the Form 1 test, fails its codes
// and is taken as Form 2 (TakenAsForm2): its form bits back where its EDC
// is zero (the file system confirms it), else damage nothing restores.
void ListLostFormBit(const uint8_t *sector, uint32_t address, unsigned damage, SectorExpectation expect, BlockRows &b)
{
    uint8_t framed[CD_SECTOR_SIZE];
    unsigned reasons = 0;
    const int changed = RestoreForm2Frame(sector, address, true, framed, &reasons);
    if (changed > 0) {
        CountForm2(Form2EdcOf(framed), b.counts);
        b.Add(address, reasons, SECTOR_DIAGNOSIS_CORRECTABLE, changed, 0, expect, true);
        return;
    }
    memcpy(framed, sector, CD_SECTOR_SIZE);
    RestoreForm2Subheader(framed);
    ++b.counts.form2EdcWrong;
    b.Add(address, (damage & (DAMAGE_SYNC | DAMAGE_ADDRESS)) | REASON_SUBHEADER | Form2DamageOf(framed, address),
          SECTOR_DIAGNOSIS_DATA, 0, 0, expect, true);
}

// A sector of the kind (IsSectorOfKind) that fails its check.
void CheckDamagedOfKind(const uint8_t *sector, uint32_t address, unsigned damage, const ImageLayout &layout,
                        BlockRows &b)
{
    const int kind = layout.sectorKind;
    if (IsFillSector(sector)) {  // 0x02 in every byte passes the Form 1 test
        b.Missing(address);
        return;
    }
    const SectorExpectation expect = ExpectationOf(layout, address, b.hint);
    if (kind == SECTOR_MODE2_FORM1 && IsForm2WithLostFormBit(sector)) {
        // Its own EDC gives its subheader back: two bytes.
        ++b.counts.form2EdcCorrect;
        b.Add(address, REASON_SUBHEADER, SECTOR_DIAGNOSIS_CORRECTABLE, 2, 0, expect, true);
        return;
    }
    // Only a listed sector is decoded: clean ones never pay for it.
    int corrected = 0, ambiguous = 0;
    const int diagnosis = DiagnoseSector(sector, address, kind, &corrected, &ambiguous);
    if (kind == SECTOR_MODE2_FORM1 && TakenAsForm2(sector, expect, diagnosis)) {
        ListLostFormBit(sector, address, damage, expect, b);
        return;
    }
    // Bytes that pass the test by chance are no data sector, unless the
    // file system places a file there.
    if (expect == EXPECT_NONE && IsStraySector(damage, diagnosis)) {
        ++b.counts.noSync;
        return;
    }
    b.CountOfKind();
    b.Add(address, damage, diagnosis, corrected, ambiguous, expect);
}

// A sector that fails the kind's test (IsSectorOfKind).
void CheckOtherSector(const uint8_t *sector, uint32_t address, const ImageLayout &layout, BlockRows &b, bool count)
{
    const int kind = layout.sectorKind;
    if (IsFillSector(sector)) {
        b.Missing(address);
        return;
    }
    // A sound sector of another kind (most often Form 2): no damage, in a
    // file or not. Its EDC, once read, is not read again.
    Form2EdcState form2 = FORM2_EDC_WRONG;
    if (IsSoundSectorOfOtherKind(sector, address, kind, &form2)) {
        if (form2 != FORM2_EDC_WRONG)
            CountForm2(form2, b.counts);
        else
            CountOtherSector(sector, b.counts);
        return;
    }
    const SectorExpectation expect = ExpectationOf(layout, address, b.hint);
    const bool form2File = expect == EXPECT_FORM2 || expect == EXPECT_MIXED;
    uint8_t framed[CD_SECTOR_SIZE];
    unsigned reasons = 0;
    if (expect != EXPECT_NONE || MayHaveDamagedFrame(sector, address, kind)) {
        // A Form 2 file's sector is Form 1 only where its EDC says so.
        const int frame =
            RestoreSectorFrame(sector, address, kind, framed, &reasons, expect == EXPECT_FORM1 || expect == EXPECT_MIXED);
        if (frame == FRAME_BY_EDC || (frame == FRAME_BY_PARITY && expect != EXPECT_FORM2)) {
            b.OfKind(framed, address, kind, reasons, expect);
            return;
        }
        const int changed =
            kind == SECTOR_MODE2_FORM1 ? RestoreForm2Frame(sector, address, form2File, framed, &reasons) : 0;
        if (changed > 0) {
            CountForm2(Form2EdcOf(framed), b.counts);
            b.Add(address, reasons, SECTOR_DIAGNOSIS_CORRECTABLE, changed, 0, expect, true);
            return;
        }
    }
    if (expect == EXPECT_FORM1) {
        // Inside a file of the kind, and nothing confirms it: its data is
        // damaged past what its codes restore.
        memcpy(framed, sector, CD_SECTOR_SIZE);
        framed[CD_MODE_OFFSET] = kind == SECTOR_MODE1 ? 1 : 2;
        reasons = framed[CD_MODE_OFFSET] != sector[CD_MODE_OFFSET] ? REASON_MODE : 0;
        // Copies that disagree, or that agree on Form 2: nothing says what
        // the subheader was, so no repair writes it.
        if (kind == SECTOR_MODE2_FORM1 && !IsForm1Sector(framed))
            reasons |= REASON_SUBHEADER;
        b.CountOfKind();
        b.Add(address, reasons | DamageOf(framed, address, kind), SECTOR_DIAGNOSIS_DATA, 0, 0, expect);
        return;
    }
    if (form2File) {
        // A Form 2 file's sector that fails its EDC, or is no Form 2 sector.
        CountOtherSector(sector, b.counts);
        b.Add(address, Form2DamageOf(sector, address), SECTOR_DIAGNOSIS_DATA, 0, 0, expect, true);
        return;
    }
    if (count)
        CountOtherSector(sector, b.counts);
}

} // namespace

int CheckSectorBlock(const uint8_t *sectors, int count, uint32_t first, const ImageLayout &layout, SectorRow *rows,
                     SectorCounts *counts)
{
    if (layout.sectorKind != SECTOR_MODE2_FORM1 && layout.sectorKind != SECTOR_MODE1)
        return 0;
    // Counted here and added once, so that callers' counts stay untouched
    // by half a block.
    const int kind = layout.sectorKind;
    BlockRows b(rows, kind);
    for (int i = 0; i < count; ++i) {
        const uint32_t address = first + static_cast<uint32_t>(i);
        const uint8_t *sector = sectors + static_cast<size_t>(i) * CD_SECTOR_SIZE;
        if (!IsSectorOfKind(sector, kind)) {
            CheckOtherSector(sector, address, layout, b, counts != nullptr);
            continue;
        }
        const unsigned damage = DamageOf(sector, address, kind);
        if (damage == 0)
            b.CountOfKind();
        else
            CheckDamagedOfKind(sector, address, damage, layout, b);
    }
    b.counts.listed = static_cast<uint64_t>(b.listed);
    if (counts)
        counts->Add(b.counts);
    return b.listed;
}

void ReadBlock(ImageHandle file, const ImageLayout &layout, uint8_t *buffer, CheckedBlock &block, BlockReads how)
{
    const int count = block.count;
    const int read = ReadSectors(file, layout, block.address, buffer, count, how);
    block.failed = read < 0;
    block.whole = read;
    if (!block.failed)
        return;
    int whole = 0;
    while (whole < count) {
        const int one = ReadSectors(file, layout, block.address + whole, buffer + whole * CD_SECTOR_SIZE, 1, how);
        if (one != 1) {
            block.failed = one < 0;
            break;
        }
        ++whole;
    }
    if (whole == count)
        block.failed = false;
    block.whole = whole;
}

void CheckBlock(const uint8_t *buffer, const ImageLayout &layout, CheckedBlock &block)
{
    block.counts = SectorCounts{};
    block.listed =
        CheckSectorBlock(buffer, block.whole, static_cast<uint32_t>(block.address), layout, block.rows, &block.counts);
}

ScanWalk::ScanWalk(ImageHandle file, const ImageLayout &layout, ScanObserver &observer)
    : observer_(observer),
      first_(layout.examineFrom),
      // Sector addresses are 32-bit: the walk goes no further.
      limit_(layout.endAddress < uint64_t{UINT32_MAX} + 1 ? layout.endAddress : uint64_t{UINT32_MAX} + 1),
      nextProgress_(PROGRESS_INTERVAL)
{
    result_.total = SectorsToExamine(file, layout);
    CountUnexamined(file, layout, result_);
    CountSkippedDamage(file, layout, result_);
    observer_.OnProgress(0, result_.total);
}

int ScanWalk::BlockCount(uint64_t address) const
{
    if (address >= limit_)
        return 0;
    return limit_ - address < SCAN_BLOCK_SECTORS ? static_cast<int>(limit_ - address) : SCAN_BLOCK_SECTORS;
}

bool ScanWalk::StopRequested()
{
    if (!observer_.StopRequested())
        return false;
    result_.status = PASS_STOPPED;
    return true;
}

bool ScanWalk::Merge(const CheckedBlock &block)
{
    for (int i = 0; i < block.listed; ++i)
        observer_.OnRow(block.rows[i]);
    result_.examined += static_cast<uint64_t>(block.whole);
    result_.counts.Add(block.counts);
    if (result_.examined >= nextProgress_) {
        observer_.OnProgress(result_.examined, result_.total);
        nextProgress_ = (result_.examined / PROGRESS_INTERVAL + 1) * PROGRESS_INTERVAL;
    }
    if (block.failed) {
        result_.status = PASS_READ_ERROR;
        result_.errorAddress = block.address + static_cast<uint64_t>(block.whole);
    }
    return block.whole == block.count;
}

ScanResult ScanWalk::Finish()
{
    observer_.OnProgress(result_.examined, result_.total);
    // The file's size promised more whole sectors than the reads gave: a
    // read came back short in the middle (a failing medium, or the file cut
    // short under the walk), which must not pass for the end of the image.
    if (result_.status == PASS_COMPLETED && result_.examined < result_.total) {
        result_.status = PASS_READ_ERROR;
        result_.errorAddress = first_ + result_.examined;
    }
    return result_;
}

// The walk ends at the first read that does not return a whole sector: the
// end of the file, a trailing partial sector (never examined), or an error.
ScanResult ScanImageFile(ImageHandle file, const ImageLayout &layout, ScanObserver &observer)
{
    ScanWalk walk(file, layout, observer);
    return WalkOnThisThread(file, layout, walk);
}

ScanResult WalkOnThisThread(ImageHandle file, const ImageLayout &layout, ScanWalk &walk)
{
    uint8_t buffer[SCAN_BLOCK_SECTORS * CD_SECTOR_SIZE];
    CheckedBlock block;
    for (uint64_t address = walk.FirstAddress(); (block.count = walk.BlockCount(address)) > 0;
         address += static_cast<uint64_t>(block.count)) {
        if (walk.StopRequested())
            break;
        block.address = address;
        ReadBlock(file, layout, buffer, block, BlockReads::SEEK_AND_READ);
        CheckBlock(buffer, layout, block);
        if (!walk.Merge(block))
            break;
    }
    return walk.Finish();
}

namespace {

// The dialog's rows: each listed sector appended and shown at once.
class SectorListObserver final : public ScanObserver {
public:
    explicit SectorListObserver(EngineHost &host) : host_(host) {}
    void OnRow(const SectorRow &row) override
    {
        // Its Regenerate writes a sector's frame as it reads it: a damaged
        // mode byte or subheader would be sealed in, a missing sector holds
        // nothing to regenerate, and a Form 2 sector is never rewritten as
        // Form 1.
        if (row.form2 || (row.damage & (REASON_MODE | REASON_SUBHEADER | REASON_MISSING)))
            return;
        host_.AddSectorListItem(row.address, TEXT_NEEDS_REGENERATION);
        host_.RefreshSectorList();
    }

private:
    EngineHost &host_;
};

} // namespace

ScanResult ScanImage(EngineHost &host)
{
    ScanResult result;
    result.status = PASS_OPEN_FAILED;
    const ImageHandle file = OpenImageOfHost(host, result.openFailure);
    if (file == INVALID_IMAGE_HANDLE)
        return result;

    if (!IsRawMode2Image(file)) {
        // The list keeps the rows of the previous scan.
        host.ShowMessage(TEXT_NOT_RAW_MODE2, CAPTION_ERROR, MESSAGE_PLAIN);
        host.ShowMessage(TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO);
        CloseImageFile(file);
        result.status = PASS_NOT_RAW_MODE2;
        return result;
    }

    host.ClearSectorList();
    host.RefreshSectorList();
    host.BeginWaitCursor();
    SectorListObserver observer(host);
    result = ScanImageFile(file, DefaultImageLayout(), observer);
    host.EndWaitCursor();

    // A failed read must not pass for the end of the image: the rows found
    // so far stay, but the user learns that the rest was not examined.
    if (result.status == PASS_READ_ERROR)
        host.ShowMessage(TEXT_ERROR_READING, CAPTION_ERROR, MESSAGE_STOP);
    host.ShowMessage(TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO);
    // Closed only now, so the file stays closed to others while the boxes show.
    CloseImageFile(file);
    return result;
}
