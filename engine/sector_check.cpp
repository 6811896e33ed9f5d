// The check of one block's sectors: which are listed, with which reasons
// and diagnosis, and how every sector counts, by the rules of the README's
// "How a sector of a data track is told apart". Touches nothing but its
// rows and counts, so any thread may check any block.
#include <dravonis/codec.h>
#include "engine/scan.h"

#include <string.h>

namespace {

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
    size_t hint = 0;
    return At(address, hint);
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
