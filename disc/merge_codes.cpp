// What a sector's own codes say of it, for the merge.
#include "disc/merge_codes.h"

#include "engine/scan.h"

#include <algorithm>

namespace {

// A Form 2 sector's frame (sync, header, mode, subheader) and its EDC,
// which may be zero: then nothing confirms its data.
CodeCheck CheckForm2(const uint8_t *s, uint32_t address)
{
    if (Form2DamageOf(s, address) != 0)
        return CodeCheck::FAIL;
    return Form2EdcOf(s) == FORM2_EDC_ZERO ? CodeCheck::NO_CODE : CodeCheck::PASS;
}

} // namespace

CodeCheck CheckSectorCodes(const uint8_t *s, uint32_t address)
{
    bool passes = false;
    if (s[CD_MODE_OFFSET] == 1)
        passes = VerifyMode1Sector(s, address) != 0;
    else if (s[CD_MODE_OFFSET] == 2 && IsForm1Sector(s))
        passes = VerifyForm1Sector(s, address) != 0;
    else if (s[CD_MODE_OFFSET] == 2)
        return CheckForm2(s, address);
    else if (s[CD_MODE_OFFSET] == 0)
        return CodeCheck::NO_CODE;
    if (!passes)
        return CodeCheck::FAIL;
    const bool zero = std::all_of(s + CD_SUBHEADER_OFFSET, s + CD_SECTOR_SIZE, [](uint8_t b) { return b == 0; });
    return zero ? CodeCheck::ZERO : CodeCheck::PASS;
}
