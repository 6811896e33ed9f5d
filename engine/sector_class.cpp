// What a sector of an examined data track is when it is no plain sector of
// the track's kind: a dumper's fill, a Form 2 sector that lost its form bit,
// or a sector of the kind whose mode byte or subheader copies were damaged
// (its codes still say what it is).
#include <dravonis/codec.h>
#include "scan.h"

#include <string.h>

namespace {

const uint8_t FORM2_BIT = 0x20;  // in the submode, byte 2 of each subheader copy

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
    uint8_t header[CD_SECTOR_SIZE];
    memcpy(header, sector, CD_HEADER_OFFSET + CD_HEADER_SIZE);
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

// The frame of a Form 1 sector from its codes. See RestoreSectorFrame.
int RestoreForm1Frame(const uint8_t *sector, uint32_t address, bool useParity, uint8_t *out)
{
    uint8_t candidate[CD_SECTOR_SIZE];
    for (int copy = 0; copy < 2; ++copy) {
        Mode2Candidate(sector, copy, candidate);
        if (IsForm1Sector(candidate) && Form1EdcMatches(candidate) &&
            HasContent(candidate, CD_FORM1_DATA_OFFSET, CD_FORM1_EDC_OFFSET)) {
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
    if (CorrectForm1Sector(corrected, address) < 0 || !IsForm1Sector(corrected) ||
        !HasContent(corrected, CD_FORM1_DATA_OFFSET, CD_FORM1_EDC_OFFSET))
        return FRAME_NONE;
    memcpy(out, candidate, CD_SECTOR_SIZE);
    return FRAME_BY_PARITY;
}

int RestoreMode1Frame(const uint8_t *sector, uint32_t address, bool useParity, uint8_t *out)
{
    uint8_t candidate[CD_SECTOR_SIZE];
    memcpy(candidate, sector, CD_SECTOR_SIZE);
    candidate[CD_MODE_OFFSET] = 1;
    if (Mode1EdcMatches(candidate) && HasContent(candidate, CD_MODE1_DATA_OFFSET, CD_MODE1_EDC_OFFSET)) {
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

int RestoreSectorFrame(const uint8_t *sector, uint32_t address, int kind, uint8_t *out, unsigned *reasons)
{
    const bool framed = IsSyncIntact(sector) || HeaderIsOwn(sector, address);
    const int found = kind == SECTOR_MODE1 ? RestoreMode1Frame(sector, address, framed, out)
                                           : RestoreForm1Frame(sector, address, framed, out);
    if (found == FRAME_NONE)
        return FRAME_NONE;
    unsigned r = out[CD_MODE_OFFSET] != sector[CD_MODE_OFFSET] ? REASON_MODE : 0;
    if (kind != SECTOR_MODE1 &&
        memcmp(sector + CD_SUBHEADER_OFFSET, sector + CD_SUBHEADER_OFFSET + 4, 4) != 0)
        r |= REASON_SUBHEADER;
    *reasons = r;
    return found;
}
