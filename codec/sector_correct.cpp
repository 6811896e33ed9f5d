// Correction and diagnosis of Mode 1 and Form 1 sectors: what the builder
// rebuilds from the address (sync, header) is written first, bytes whose
// value is known are set to it, the product code corrects the rest on a
// copy, and only a result that the builder itself would leave unchanged
// (EDC and parity consistent) replaces the caller's sector.
#include "codec.h"
#include "ecc_decode.h"

#include <string.h>

namespace {

struct SectorCode {
    int kind;
    int edcFirst, edcLast; // range the EDC covers; the EDC itself follows it
    int dataLast;          // user data (and subheader) is 16..dataLast
    int zeroFirst, zeroCount; // area bytes that the parity saw as zero
};

// Form 1: the parity saw a zero header. Mode 1: the real header, and the
// eight zero bytes 2068..2075 (area 2056..2063).
constexpr SectorCode kForm1 = {SECTOR_MODE2_FORM1, 16, 2071, 2071, 0, 4};
constexpr SectorCode kMode1 = {SECTOR_MODE1, 0, 2063, 2063, 2056, 8};

bool StoredEdcMatches(const uint8_t *sector, const SectorCode &code)
{
    const uint8_t *at = sector + code.edcLast + 1;
    const uint32_t stored = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    return ComputeEdc(sector, code.edcFirst, code.edcLast) == stored;
}

bool PassesRebuild(const uint8_t *sector, const SectorCode &code, uint32_t address)
{
    uint8_t rebuilt[CD_SECTOR_SIZE];
    memcpy(rebuilt, sector, CD_SECTOR_SIZE);
    BuildSector(rebuilt, code.kind, static_cast<int>(address));
    return memcmp(rebuilt, sector, CD_SECTOR_SIZE) == 0;
}

int CountChanged(const uint8_t *a, const uint8_t *b, int first, int last)
{
    int changed = 0;
    for (int i = first; i <= last; ++i)
        changed += a[i] != b[i];
    return changed;
}

// Writes the restored sector into out. Returns the bytes of 16..2351 that
// differ from the stored sector, or -1; dataChanged tells whether any of
// them is user data.
int Restore(const uint8_t *sector, const SectorCode &code, uint32_t address, uint8_t *out, bool &dataChanged)
{
    memcpy(out, sector, CD_SECTOR_SIZE);
    memcpy(out, SyncPattern, sizeof SyncPattern);
    WriteSectorHeader(out, code.kind, address);
    if (StoredEdcMatches(out, code)) {
        // The data passes its own check: keep it, whatever the parity says.
        BuildSector(out, code.kind, static_cast<int>(address));
    } else {
        // The header (as the address gives it, or zero) and the zero bytes
        // are known: the decoder keeps them.
        const EccKnownBytes known = {{0, code.zeroFirst}, {4, code.zeroCount}};
        bool restored = false;
        for (int attempt = 0; attempt < ECC_DECODE_ATTEMPTS && !restored; ++attempt) {
            uint8_t h[ECC_AREA_BYTES];
            memcpy(h, sector + 12, sizeof h);
            memcpy(h, out + 12, 4);
            memset(h + code.zeroFirst, 0, static_cast<size_t>(code.zeroCount));
            const int failing = DecodeEccArea(h, known, attempt);
            if (attempt == 0 && failing > ECC_HOPELESS_FAILING)
                break;
            if (failing > 0)
                continue;
            memcpy(out + 16, h + 4, sizeof h - 4);
            restored = PassesRebuild(out, code, address);
        }
        if (!restored)
            return -1;
    }
    dataChanged = memcmp(out + 16, sector + 16, static_cast<size_t>(code.dataLast - 15)) != 0;
    return CountChanged(out, sector, 16, CD_SECTOR_SIZE - 1);
}

int Correct(uint8_t *sector, const SectorCode &code, uint32_t address)
{
    uint8_t out[CD_SECTOR_SIZE];
    bool dataChanged = false;
    const int changed = Restore(sector, code, address, out, dataChanged);
    if (changed >= 0)
        memcpy(sector, out, CD_SECTOR_SIZE);
    return changed;
}

int Diagnose(const uint8_t *sector, const SectorCode &code, uint32_t address, int *correctedBytes)
{
    uint8_t out[CD_SECTOR_SIZE];
    bool dataChanged = false;
    const int changed = Restore(sector, code, address, out, dataChanged);
    const int diagnosis = changed < 0     ? SECTOR_DIAGNOSIS_DATA
                          : dataChanged ? SECTOR_DIAGNOSIS_CORRECTABLE
                                        : SECTOR_DIAGNOSIS_CODES;
    if (correctedBytes)
        *correctedBytes = diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE ? changed : 0;
    return diagnosis;
}

} // namespace

int ComputeEccSyndromes(const uint8_t *sector, int kind, uint8_t syndromesP[ECC_P_SYNDROME_BYTES],
                        uint8_t syndromesQ[ECC_Q_SYNDROME_BYTES])
{
    if (kind != SECTOR_MODE1 && kind != SECTOR_MODE2_FORM1)
        return -1;
    uint8_t h[ECC_AREA_BYTES];
    memcpy(h, sector + 12, sizeof h);
    if (kind == SECTOR_MODE2_FORM1)
        memset(h, 0, 4);
    ComputeAreaSyndromes(h, syndromesP, syndromesQ);
    int failing = 0;
    for (int k = 0; k < ECC_P_SYNDROME_BYTES / 2; ++k)
        failing += (syndromesP[k] | syndromesP[k + ECC_P_SYNDROME_BYTES / 2]) != 0;
    for (int m = 0; m < ECC_Q_SYNDROME_BYTES / 2; ++m)
        failing += (syndromesQ[m] | syndromesQ[m + ECC_Q_SYNDROME_BYTES / 2]) != 0;
    return failing;
}

int CorrectForm1Sector(uint8_t *sector, uint32_t address)
{
    return Correct(sector, kForm1, address);
}

int CorrectMode1Sector(uint8_t *sector, uint32_t address)
{
    return Correct(sector, kMode1, address);
}

int DiagnoseForm1Sector(const uint8_t *sector, uint32_t address, int *correctedBytes)
{
    return Diagnose(sector, kForm1, address, correctedBytes);
}

int DiagnoseMode1Sector(const uint8_t *sector, uint32_t address, int *correctedBytes)
{
    return Diagnose(sector, kMode1, address, correctedBytes);
}
