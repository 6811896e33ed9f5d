// Sectors: built, checked and corrected one at a time, by the routines the
// scan and the repair use.
#include "api/api_internal.h"
#include "words/words.h"

#include <cstring>

namespace {

// One sector's own layout: the address alone, examined as a track of kind.
ImageLayout SectorLayout(int kind, uint32_t address)
{
    ImageLayout layout{};
    layout.fileFirstAddress = address;
    layout.examineFrom = address;
    // The end is exclusive: address 150 covers 150 up to 151. The address is widened before 1 is
    // added, so the largest 32-bit value does not wrap to 0.
    layout.endAddress = uint64_t{address} + 1;
    layout.sectorKind = kind;
    return layout;
}

// Checking and correcting take these two kinds only, while building accepts the whole range of
// kinds.
bool CheckedKind(int kind)
{
    return kind == DRAVONIS_KIND_MODE2_FORM1 || kind == DRAVONIS_KIND_MODE1;
}

// The class of a sector a check did not list, by the counter it went to.
int ClassOf(const SectorCounts &c, int kind)
{
    // Expects the counts of a single sector and returns at the first counter that is set.
    if (c.missing)
        return DRAVONIS_CLASS_MISSING;
    // A sector of the track's own kind is an examined one; a Form 1 sector in a Mode 1 track is
    // classed as FORM1. The kind comes in with the API's number and is compared with the
    // library's, so the two must agree.
    if (c.form1)
        return kind == SECTOR_MODE2_FORM1 ? DRAVONIS_CLASS_EXAMINED : DRAVONIS_CLASS_FORM1;
    if (c.mode1)
        return kind == SECTOR_MODE1 ? DRAVONIS_CLASS_EXAMINED : DRAVONIS_CLASS_MODE1;
    // The three counters differ only in the state of the EDC; the sector is Form 2 in each case.
    if (c.form2EdcCorrect || c.form2EdcZero || c.form2EdcWrong)
        return DRAVONIS_CLASS_FORM2;
    if (c.mode2Mixed)
        return DRAVONIS_CLASS_MODE2_MIXED;
    if (c.noSync)
        return DRAVONIS_CLASS_NO_SYNC;
    return DRAVONIS_CLASS_OTHER_MODE;
}

dravonis_result BadSize(size_t size)
{
    return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::SECTOR_BUFFER, size));
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_sector_build(uint8_t *sector, size_t size, dravonis_kind given, uint32_t address)
{
    // Cleared first, so that a message from an earlier call does not outlast a success.
    ClearMessage();
    const int kind = RawEnum(given);
    if (!sector || size < DRAVONIS_SECTOR_SIZE)
        return BadSize(size);
    // Relies on the kinds being numbered in order from MODE0 to MODE2_FORM2.
    if (kind < DRAVONIS_KIND_MODE0 || kind > DRAVONIS_KIND_MODE2_FORM2 || address > DRAVONIS_LAST_ADDRESS)
        return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::BUILT_SECTOR));
    BuildSector(sector, kind, static_cast<int>(address));
    return DRAVONIS_OK;
}

DRAVONIS_API dravonis_result dravonis_sector_check(const uint8_t *sector, size_t size, dravonis_kind given,
                                                   uint32_t address, dravonis_check *check)
{
    ClearMessage();
    const int kind = RawEnum(given);
    if (!sector || size < DRAVONIS_SECTOR_SIZE)
        return BadSize(size);
    if (!check || !CheckedKind(kind) || address > DRAVONIS_LAST_ADDRESS)
        return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::CHECKED_SECTOR));
    if (const dravonis_result unknown = CheckSize(check))
        return unknown;
    SectorRow row{};
    SectorCounts counts;
    // With a block of one sector, a return of 1 means that the row was filled in. Otherwise only
    // the counters tell what the sector is, and the other fields found stay zero.
    const int listed = CheckSectorBlock(sector, 1, address, SectorLayout(kind, address), &row, &counts);
    dravonis_check found{};
    // A first answer from the counters; a listed sector may replace it below.
    found.sector_class = ClassOf(counts, kind);
    if (listed == 1) {
        found.listed = 1;
        found.reasons = row.damage;
        found.diagnosis = row.diagnosis;
        found.corrected_bytes = row.correctedBytes;
        found.ambiguous = row.ambiguous;
        // A listed Form 2 sector stays one: only its frame is ever put right.
        if (!(row.damage & REASON_MISSING) && !row.form2)
            found.sector_class = DRAVONIS_CLASS_EXAMINED;
    }
    WriteSized(found, check);
    return DRAVONIS_OK;
}

DRAVONIS_API dravonis_result dravonis_sector_correct(uint8_t *sector, size_t size, dravonis_kind given,
                                                     uint32_t address, int *changed_bytes)
{
    ClearMessage();
    const int kind = RawEnum(given);
    if (!sector || size < DRAVONIS_SECTOR_SIZE)
        return BadSize(size);
    if (!CheckedKind(kind) || address > DRAVONIS_LAST_ADDRESS)
        return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::CORRECTED_SECTOR));
    // The work is done on a copy, so a sector that cannot be corrected is left as the caller had
    // it.
    uint8_t corrected[CD_SECTOR_SIZE];
    std::memcpy(corrected, sector, CD_SECTOR_SIZE);
    if (!PrepareRewrite(corrected, SectorLayout(kind, address), address, REWRITE_CORRECT))
        return Fail(DRAVONIS_ERR_NOT_CORRECTABLE, TEXT_NOT_CORRECTABLE);
    int changed = 0;
    // Compared before the copy goes back, while both versions still exist. Each differing byte
    // adds 1, so three changed bytes give 3.
    for (int i = 0; i < CD_SECTOR_SIZE; ++i)
        changed += corrected[i] != sector[i];
    std::memcpy(sector, corrected, CD_SECTOR_SIZE);
    if (changed_bytes)
        *changed_bytes = changed;
    return DRAVONIS_OK;
}

} // extern "C"
