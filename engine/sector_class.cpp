// What a sector of an examined data track is when it is no plain sector of
// the track's kind: a dumper's fill, a Form 2 sector that lost its form bit,
// or a sector of the kind whose mode byte or subheader copies were damaged
// (its codes still say what it is).
#include <dravonis/codec.h>
#include "engine/scan.h"

#include <string.h>

namespace {

const uint8_t FORM2_BIT = 0x20;     // in the submode, byte 2 of each subheader copy
const uint8_t XA_AUDIO_BIT = 0x04;  // the submode's audio bit

bool Form1EdcMatches(const uint8_t *sector)
{
    const uint8_t *at = sector + CD_FORM1_EDC_OFFSET;
    const uint32_t stored = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    return stored == ComputeEdc(sector, CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1);
}

bool Mode1EdcMatches(const uint8_t *sector)
{
    const uint8_t *at = sector + CD_MODE1_EDC_OFFSET;
    const uint32_t stored = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    return stored == ComputeEdc(sector, 0, CD_MODE1_EDC_OFFSET - 1);
}

// An EDC over nothing but zeros is zero: zero data "confirms" itself.
bool HasContent(const uint8_t *sector, int first, int end)
{
    for (int i = first; i < end; ++i)
        if (sector[i] != 0)
            return true;
    return false;
}

bool IsSyncIntact(const uint8_t *sector)
{
    return memcmp(sector, SyncPattern, CD_SYNC_SIZE) == 0;
}

bool HeaderIsOwn(const uint8_t *sector, uint32_t address)
{
    uint8_t header[CD_HEADER_OFFSET + CD_HEADER_SIZE];
    WriteSectorHeader(header, SECTOR_MODE1, address);
    return memcmp(header + CD_HEADER_OFFSET, sector + CD_HEADER_OFFSET, CD_ADDRESS_SIZE) == 0;
}

// A Mode 2 candidate: the stored sector with mode byte 2 and both subheader
// copies taken from copy (0 or 1).
void Mode2Candidate(const uint8_t *sector, int copy, uint8_t *out)
{
    memcpy(out, sector, CD_SECTOR_SIZE);
    out[CD_MODE_OFFSET] = 2;
    memcpy(out + CD_SUBHEADER_OFFSET + 4 * (1 - copy), sector + CD_SUBHEADER_OFFSET + 4 * copy, 4);
}

// A gap's sector: mode byte 0 and nothing but zeros after the header. A
// mode byte of 0 over content is damage, and the sector is tried as the
// track's kind.
bool IsMode0Sector(const uint8_t *sector)
{
    return sector[CD_MODE_OFFSET] == 0 && !HasContent(sector, CD_SUBHEADER_OFFSET, CD_SECTOR_SIZE);
}

// Whether a Form 1 result's codes say anything: the subheader and data
// they cover are not all zero (trustZero), or its user data is not.
bool Form1Confirms(const uint8_t *result, bool trustZero)
{
    return HasContent(result, trustZero ? CD_SUBHEADER_OFFSET : CD_FORM1_DATA_OFFSET, CD_FORM1_EDC_OFFSET);
}

// The frame of a Form 1 sector from its codes. See RestoreSectorFrame.
// trustZero: the codes confirm a frame whatever the user data holds.
int RestoreForm1Frame(const uint8_t *sector, uint32_t address, bool useParity, bool trustZero, uint8_t *out)
{
    uint8_t candidate[CD_SECTOR_SIZE];
    for (int copy = 0; copy < 2; ++copy) {
        Mode2Candidate(sector, copy, candidate);
        if (IsForm1Sector(candidate) && Form1EdcMatches(candidate) && Form1Confirms(candidate, trustZero)) {
            memcpy(out, candidate, CD_SECTOR_SIZE);
            return FRAME_BY_EDC;
        }
    }
    if (!useParity)
        return FRAME_NONE;
    // The parity covers both copies: a correction puts the damaged one right.
    memcpy(candidate, sector, CD_SECTOR_SIZE);
    candidate[CD_MODE_OFFSET] = 2;
    uint8_t corrected[CD_SECTOR_SIZE];
    memcpy(corrected, candidate, CD_SECTOR_SIZE);
    if (CorrectForm1Sector(corrected, address) < 0 || !IsForm1Sector(corrected) || !Form1Confirms(corrected, trustZero))
        return FRAME_NONE;
    memcpy(out, candidate, CD_SECTOR_SIZE);
    return FRAME_BY_PARITY;
}

int RestoreMode1Frame(const uint8_t *sector, uint32_t address, bool useParity, bool trustZero, uint8_t *out)
{
    uint8_t candidate[CD_SECTOR_SIZE];
    memcpy(candidate, sector, CD_SECTOR_SIZE);
    candidate[CD_MODE_OFFSET] = 1;
    if (Mode1EdcMatches(candidate) && (trustZero || HasContent(candidate, CD_MODE1_DATA_OFFSET, CD_MODE1_EDC_OFFSET))) {
        memcpy(out, candidate, CD_SECTOR_SIZE);
        return FRAME_BY_EDC;
    }
    if (!useParity)
        return FRAME_NONE;
    uint8_t corrected[CD_SECTOR_SIZE];
    memcpy(corrected, candidate, CD_SECTOR_SIZE);
    if (CorrectMode1Sector(corrected, address) < 0 || !HasContent(corrected, CD_MODE1_DATA_OFFSET, CD_MODE1_EDC_OFFSET))
        return FRAME_NONE;
    memcpy(out, candidate, CD_SECTOR_SIZE);
    return FRAME_BY_PARITY;
}

} // namespace

int IsSectorOfKind(const uint8_t *sector, int kind)
{
    if (kind == SECTOR_MODE1)
        return sector[CD_MODE_OFFSET] == 1;
    return kind == SECTOR_MODE2_FORM1 && IsForm1Sector(sector);
}

bool IsFillSector(const uint8_t *sector)
{
    // Each byte equal to the next: one wide compare, and most sectors differ
    // at their first bytes (the sync pattern).
    return memcmp(sector, sector + 1, CD_SECTOR_SIZE - 1) == 0;
}

void RestoreForm2Subheader(uint8_t *sector)
{
    sector[CD_SUBHEADER_OFFSET + 2] |= FORM2_BIT;
    sector[CD_SUBHEADER_OFFSET + 6] |= FORM2_BIT;
}

namespace {

uint32_t StoredForm2Edc(const uint8_t *sector)
{
    const uint8_t *at = sector + CD_FORM2_EDC_OFFSET;
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

} // namespace

Form2EdcState Form2EdcOf(const uint8_t *sector)
{
    const uint32_t stored = StoredForm2Edc(sector);
    if (stored == 0)
        return FORM2_EDC_ZERO;
    return stored == ComputeEdc(sector, CD_SUBHEADER_OFFSET, CD_FORM2_EDC_OFFSET - 1) ? FORM2_EDC_CORRECT
                                                                                      : FORM2_EDC_WRONG;
}

bool IsForm2WithLostFormBit(const uint8_t *sector)
{
    const uint32_t stored = StoredForm2Edc(sector);
    if (stored == 0)
        return false;  // an optional EDC left out confirms nothing
    uint8_t form2[CD_SECTOR_SIZE];
    memcpy(form2, sector, CD_SECTOR_SIZE);
    RestoreForm2Subheader(form2);
    return stored == ComputeEdc(form2, CD_SUBHEADER_OFFSET, CD_FORM2_EDC_OFFSET - 1);
}

int RestoreSectorFrame(const uint8_t *sector, uint32_t address, int kind, uint8_t *out, unsigned *reasons,
                       bool placed)
{
    if (IsMode0Sector(sector))
        return FRAME_NONE;
    const bool sync = IsSyncIntact(sector), own = HeaderIsOwn(sector, address);
    const bool useParity = sync || own || placed, trustZero = (sync && own) || placed;
    const int found = kind == SECTOR_MODE1 ? RestoreMode1Frame(sector, address, useParity, trustZero, out)
                                           : RestoreForm1Frame(sector, address, useParity, trustZero, out);
    if (found == FRAME_NONE)
        return FRAME_NONE;
    unsigned r = out[CD_MODE_OFFSET] != sector[CD_MODE_OFFSET] ? REASON_MODE : 0;
    if (kind != SECTOR_MODE1 &&
        memcmp(sector + CD_SUBHEADER_OFFSET, sector + CD_SUBHEADER_OFFSET + 4, 4) != 0)
        r |= REASON_SUBHEADER;
    *reasons = r;
    return found;
}

namespace {

// The bytes in which the two sectors' frames (sync, header, subheader
// copies) differ, and which fields.
int FrameChanges(const uint8_t *stored, const uint8_t *framed, unsigned *reasons)
{
    int changed = stored[CD_MODE_OFFSET] != framed[CD_MODE_OFFSET];
    unsigned r = changed ? REASON_MODE : 0;
    for (int i = 0; i < CD_MODE_OFFSET; ++i)
        if (stored[i] != framed[i]) {
            ++changed;
            r |= i < CD_SYNC_SIZE ? DAMAGE_SYNC : DAMAGE_ADDRESS;
        }
    for (int i = CD_SUBHEADER_OFFSET; i < CD_SUBHEADER_OFFSET + 8; ++i)
        if (stored[i] != framed[i]) {
            ++changed;
            r |= REASON_SUBHEADER;
        }
    *reasons = r;
    return changed;
}

bool Form2EdcConfirms(const uint8_t *candidate, uint32_t stored)
{
    return (candidate[CD_SUBHEADER_OFFSET + 2] & FORM2_BIT) != 0 &&
           stored == ComputeEdc(candidate, CD_SUBHEADER_OFFSET, CD_FORM2_EDC_OFFSET - 1);
}

} // namespace

int RestoreForm2Frame(const uint8_t *sector, uint32_t address, bool placed, uint8_t *out, unsigned *reasons)
{
    if (IsMode0Sector(sector))
        return 0;
    const uint32_t stored = StoredForm2Edc(sector);
    const bool agree = memcmp(sector + CD_SUBHEADER_OFFSET, sector + CD_SUBHEADER_OFFSET + 4, 4) == 0;
    uint8_t candidate[CD_SECTOR_SIZE];
    bool found = false;
    if (stored != 0 && (placed || IsSyncIntact(sector) || HeaderIsOwn(sector, address))) {
        // One copy as the EDC confirms it, or both copies that lost the form bit.
        for (int copy = 0; copy < 2 && !found; ++copy) {
            Mode2Candidate(sector, copy, candidate);
            found = Form2EdcConfirms(candidate, stored);
        }
        if (!found && agree) {
            Mode2Candidate(sector, 0, candidate);
            RestoreForm2Subheader(candidate);
            found = Form2EdcConfirms(candidate, stored);
        }
    } else if (stored == 0 && placed && agree) {
        // Nothing in the sector confirms it: the file system does.
        Mode2Candidate(sector, 0, candidate);
        RestoreForm2Subheader(candidate);
        found = true;
    }
    if (!found)
        return 0;
    memcpy(candidate, SyncPattern, CD_SYNC_SIZE);
    WriteSectorHeader(candidate, SECTOR_MODE2_FORM2, address);
    const int changed = FrameChanges(sector, candidate, reasons);
    if (changed > 0)
        memcpy(out, candidate, CD_SECTOR_SIZE);
    return changed;
}

bool TakenAsForm2(const uint8_t *sector, SectorExpectation expect, int form1Diagnosis)
{
    // CD-ROM XA audio is Form 2 only: a submode with the audio bit is no
    // Form 1 sector, whatever a correction from the parity reaches.
    const bool audio = (sector[CD_SUBHEADER_OFFSET + 2] & XA_AUDIO_BIT) != 0;
    if (expect == EXPECT_FORM2 || (expect == EXPECT_MIXED && audio))
        return form1Diagnosis != SECTOR_DIAGNOSIS_CODES;
    return expect == EXPECT_MIXED && form1Diagnosis == SECTOR_DIAGNOSIS_DATA;
}

bool IsSoundSectorOfOtherKind(const uint8_t *sector, uint32_t address, int kind, Form2EdcState *form2)
{
    if (!IsSyncIntact(sector))
        return false;
    const uint8_t mode = sector[CD_MODE_OFFSET];
    if (mode == 1)
        return kind != SECTOR_MODE1 && DamageOf(sector, address, SECTOR_MODE1) == 0;
    if (mode != 2 || memcmp(sector + CD_SUBHEADER_OFFSET, sector + CD_SUBHEADER_OFFSET + 4, 4) != 0)
        return false;
    if (IsForm1Sector(sector))
        return kind != SECTOR_MODE2_FORM1 && DamageOf(sector, address, SECTOR_MODE2_FORM1) == 0;
    const Form2EdcState state = Form2EdcOf(sector);
    if (state == FORM2_EDC_WRONG)
        return false;
    *form2 = state;
    return true;
}

unsigned Form2DamageOf(const uint8_t *sector, uint32_t address)
{
    unsigned r = IsSyncIntact(sector) ? 0 : DAMAGE_SYNC;
    if (!HeaderIsOwn(sector, address))
        r |= DAMAGE_ADDRESS;
    if (sector[CD_MODE_OFFSET] != 2)
        r |= REASON_MODE;
    const uint8_t *sub = sector + CD_SUBHEADER_OFFSET;
    if (memcmp(sub, sub + 4, 4) != 0 || (sub[2] & FORM2_BIT) == 0)
        r |= REASON_SUBHEADER;
    if (Form2EdcOf(sector) == FORM2_EDC_WRONG)
        r |= DAMAGE_EDC;
    return r;
}
