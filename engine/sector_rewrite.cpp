// Rewriting one sector in place: what a regeneration, a correction or a
// reframing puts there, and the one guarded write path of all three.
#include <dravonis/codec.h>
#include "engine/scan.h"

#include <string.h>

bool WriteSectorInPlace(ImageHandle file, int64_t offset, const uint8_t *sector, const uint8_t *original)
{
    if (ImageFileSize(file) < offset + CD_SECTOR_SIZE || SeekImageFile(file, offset) != 0)
        return false;
    if (WriteImageFile(file, sector, CD_SECTOR_SIZE) == CD_SECTOR_SIZE)
        return true;
    // Where even putting the old bytes back fails, nothing more can be done.
    if (SeekImageFile(file, offset) == 0)
        WriteImageFile(file, original, CD_SECTOR_SIZE);
    return false;
}

namespace {

// A sector the layout's kind fails: one whose frame its codes restore (or,
// in a file of the kind, its parity whatever its sync and header), or a
// Form 2 sector whose frame its EDC or its Form 2 file confirms.
bool PrepareReframe(uint8_t *sector, const ImageLayout &layout, uint32_t address, RewriteKind kind,
                    SectorExpectation expect)
{
    // Never a guessed frame, and never in a plain regeneration (the
    // dialog's, which writes the frame as it reads it).
    if (kind == REWRITE_REGENERATE)
        return false;
    const int sectorKind = layout.sectorKind;
    uint8_t rebuilt[CD_SECTOR_SIZE];
    unsigned reasons = 0;
    const int frame = RestoreSectorFrame(sector, address, sectorKind, rebuilt, &reasons,
                                         expect == EXPECT_FORM1 || expect == EXPECT_MIXED);
    // A Form 2 file's sector is Form 1 only where its EDC says so.
    if (frame == FRAME_BY_EDC || (frame == FRAME_BY_PARITY && expect != EXPECT_FORM2)) {
        // Where only the parity says what the frame was, only a correction
        // gives it back.
        if (frame == FRAME_BY_PARITY && kind == REWRITE_REFRAME)
            return false;
        if (kind == REWRITE_REFRAME)
            BuildSector(rebuilt, sectorKind, static_cast<int>(address));
        else if ((sectorKind == SECTOR_MODE1 ? CorrectMode1Sector(rebuilt, address)
                                             : CorrectForm1Sector(rebuilt, address)) < 0)
            return false;
        memcpy(sector, rebuilt, CD_SECTOR_SIZE);
        return true;
    }
    // A Form 2 sector gets its frame back and nothing else: it has no parity.
    if (sectorKind != SECTOR_MODE2_FORM1 || kind != REWRITE_CORRECT ||
        RestoreForm2Frame(sector, address, expect == EXPECT_FORM2 || expect == EXPECT_MIXED, rebuilt, &reasons) == 0)
        return false;
    memcpy(sector, rebuilt, CD_SECTOR_SIZE);
    return true;
}

} // namespace

bool PrepareRewrite(uint8_t *sector, const ImageLayout &layout, uint32_t address, RewriteKind kind,
                    SectorExpectation expect)
{
    const int sectorKind = layout.sectorKind;
    if ((sectorKind != SECTOR_MODE2_FORM1 && sectorKind != SECTOR_MODE1) || address > LAST_HEADER_ADDRESS ||
        IsFillSector(sector))
        return false;
    if (!IsSectorOfKind(sector, sectorKind))
        return PrepareReframe(sector, layout, address, kind, expect);
    if (sectorKind == SECTOR_MODE2_FORM1 && IsForm2WithLostFormBit(sector)) {
        // Form 1 codes would overwrite its Form 2 data; a correction
        // gives it its form bits back, as its own EDC confirms them.
        if (kind != REWRITE_CORRECT)
            return false;
        RestoreForm2Subheader(sector);
        return true;
    }
    const unsigned damage = DamageOf(sector, address, sectorKind);
    if (sectorKind == SECTOR_MODE2_FORM1 && (expect == EXPECT_FORM2 || expect == EXPECT_MIXED) && damage != 0 &&
        TakenAsForm2(sector, expect, DiagnoseSector(sector, address, sectorKind, nullptr))) {
        // A Form 2 file's sector that lost its form bit is never rewritten
        // as Form 1: it gets its form bits back where its file confirms it.
        uint8_t form2[CD_SECTOR_SIZE];
        unsigned reasons = 0;
        if (kind != REWRITE_CORRECT || RestoreForm2Frame(sector, address, true, form2, &reasons) == 0)
            return false;
        memcpy(sector, form2, CD_SECTOR_SIZE);
        return true;
    }
    // Music that only looks like a sector of the kind: a rewrite would put
    // codes over it, unless the file system places a file there. Only a
    // sector whose sync and header are both wrong pays for the diagnosis.
    if (expect == EXPECT_NONE && (damage & (DAMAGE_SYNC | DAMAGE_ADDRESS)) == (DAMAGE_SYNC | DAMAGE_ADDRESS) &&
        IsStraySector(damage, DiagnoseSector(sector, address, sectorKind, nullptr)))
        return false;
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, sector, CD_SECTOR_SIZE);
    if (kind != REWRITE_CORRECT)
        BuildSector(rebuilt, sectorKind, static_cast<int>(address));
    else if ((sectorKind == SECTOR_MODE1 ? CorrectMode1Sector(rebuilt, address)
                                         : CorrectForm1Sector(rebuilt, address)) < 0)
        return false;  // the parity cannot restore the data: the buffer stays as it was
    memcpy(sector, rebuilt, CD_SECTOR_SIZE);
    return true;
}

namespace {

// The one write path of both rewrites. Nothing is written unless the whole
// sector was read from that place and is still of the layout's kind: the
// dialog's rows carry no file name, so the file may have changed or be
// another one, and Form 1 parity over a Form 2 or Mode 1 sector (or Mode 1
// parity over a Mode 2 one) would destroy it. The file's length is asked
// again just before the write: another program may have cut the file short
// since the read (WriteSectorInPlace asks).
WriteOutcome RewriteSector(ImageHandle file, const ImageLayout &layout, uint32_t address, RewriteKind kind,
                           WriteOutcome done, SectorExpectation expect)
{
    // Before the file's first sector there is none: offset 0 belongs to it.
    // The dialog's range starts at 172, but its rows may name any sector:
    // only the file's start bounds them.
    if (address < layout.fileFirstAddress || address >= layout.endAddress)
        return WRITE_FAILED;
    // Its header would get a minute byte that is no BCD (A0 for minute 100).
    if (address > LAST_HEADER_ADDRESS)
        return WRITE_NO_HEADER;
    const int64_t offset = SectorOffsetIn(layout.fileFirstAddress, address);
    uint8_t original[CD_SECTOR_SIZE];
    if (SeekImageFile(file, offset) != 0 || ReadImageFile(file, original, CD_SECTOR_SIZE) != CD_SECTOR_SIZE)
        return WRITE_FAILED;
    uint8_t sector[CD_SECTOR_SIZE];
    memcpy(sector, original, CD_SECTOR_SIZE);
    if (!PrepareRewrite(sector, layout, address, kind, expect))
        return WRITE_FAILED;
    return WriteSectorInPlace(file, offset, sector, original) ? done : WRITE_FAILED;
}

} // namespace

WriteOutcome RegenerateSector(ImageHandle file, const ImageLayout &layout, uint32_t address, SectorExpectation expect)
{
    return RewriteSector(file, layout, address, REWRITE_REGENERATE, WRITE_REGENERATED, expect);
}

WriteOutcome ReframeSector(ImageHandle file, const ImageLayout &layout, uint32_t address, SectorExpectation expect)
{
    return RewriteSector(file, layout, address, REWRITE_REFRAME, WRITE_REGENERATED, expect);
}

WriteOutcome CorrectSector(ImageHandle file, const ImageLayout &layout, uint32_t address, SectorExpectation expect)
{
    return RewriteSector(file, layout, address, REWRITE_CORRECT, WRITE_CORRECTED, expect);
}
