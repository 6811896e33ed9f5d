// What a sector's own codes say of it: passes, fails, passes only as the
// all-zero sector, or has no code to check.
#ifndef DRAVONIS_DISC_MERGE_CODES_H
#define DRAVONIS_DISC_MERGE_CODES_H

#include <cstdint>

enum class CodeCheck {
    PASS,
    ZERO,    // passes only as the all-zero sector (bytes 16..2351 zero), which every dropout reads as
    FAIL,
    NO_CODE  // nothing to check: a Form 2 sector with a zero EDC, Mode 0
};

// The check of a data sector at address by its mode byte and subheader:
// Mode 1 and Form 1 by their EDC and every P and Q check, Form 2 by its
// EDC (sync and header included).
CodeCheck CheckSectorCodes(const uint8_t *sector, uint32_t address);

#endif
