// The image the repair suites mend: sectors 180, 200 and 230 of a clean
// one damaged where a regeneration mends them completely.
#pragma once

#include "test_sectors.h"

// clean with a sync byte of 180, a Q parity byte of 200 and the header
// address of 230 damaged.
inline TestImage DamagedTwin(const TestImage &clean)
{
    TestImage damaged = clean;
    damaged.At(180)[7] = 0x00;
    damaged.At(200)[2300] ^= 0x22;
    WriteSectorHeader(damaged.At(230).data(), SECTOR_MODE2_FORM1, 231);
    return damaged;
}
