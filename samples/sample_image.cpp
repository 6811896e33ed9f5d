#include "samples/samples.h"

#include <dravonis/codec.h>

#include <cstring>
#include <vector>

namespace {

using Random = SampleRandom;

enum Kind { FORM1, FORM2, MODE1, MISMATCHED };

// Submode bytes: data (Form 1), real-time audio (Form 2: bit 0x20 set).
const uint8_t FORM1_SUBMODE = 0x08;
const uint8_t FORM2_SUBMODE = 0x64;

void MakeSector(uint8_t *s, Kind kind, uint32_t address, Random &random)
{
    for (int i = CD_SUBHEADER_OFFSET; i < CD_SECTOR_SIZE; ++i)
        s[i] = static_cast<uint8_t>(random.Next());
    if (kind == MODE1) {
        BuildSector(s, SECTOR_MODE1, static_cast<int>(address));
        return;
    }
    const uint8_t subheader[4] = {1, 0, kind == FORM2 ? FORM2_SUBMODE : FORM1_SUBMODE, kind == FORM2 ? uint8_t(1) : uint8_t(0)};
    for (int i = 0; i < 4; ++i)
        s[CD_SUBHEADER_OFFSET + i] = s[CD_SUBHEADER_OFFSET + 4 + i] = subheader[i];
    if (kind == MISMATCHED)
        s[CD_SUBHEADER_OFFSET + 4 + random.Below(4)] ^= random.NonZeroByte();
    BuildSector(s, kind == FORM2 ? SECTOR_MODE2_FORM2 : SECTOR_MODE2_FORM1, static_cast<int>(address));
}

// Changes one byte in [first, last] of the sector.
void FlipByte(uint8_t *s, int first, int last, Random &random)
{
    s[first + random.Below(static_cast<uint32_t>(last - first + 1))] ^= random.NonZeroByte();
}

// The damage a scan lists, each planted twice.
enum DamageKind { SYNC, ADDRESS, EDC, ECC_P, ECC_Q, DATA, DAMAGE_KINDS };

void PlantDamage(uint8_t *s, int damage, uint32_t address, Random &random)
{
    switch (damage) {
    case SYNC: FlipByte(s, CD_SYNC_OFFSET, CD_SYNC_OFFSET + CD_SYNC_SIZE - 1, random); break;
    case ADDRESS: WriteSectorHeader(s, SECTOR_MODE2_FORM1, address + 1 + random.Below(1000)); break;
    case EDC: FlipByte(s, CD_FORM1_EDC_OFFSET, CD_FORM1_EDC_OFFSET + CD_EDC_SIZE - 1, random); break;
    case ECC_P: FlipByte(s, CD_ECC_P_OFFSET, CD_ECC_P_OFFSET + CD_ECC_P_SIZE - 1, random); break;
    case ECC_Q: FlipByte(s, CD_ECC_Q_OFFSET, CD_ECC_Q_OFFSET + CD_ECC_Q_SIZE - 1, random); break;
    case DATA: FlipByte(s, CD_FORM1_DATA_OFFSET, CD_FORM1_DATA_OFFSET + CD_FORM1_DATA_SIZE - 1, random); break;
    }
}

// A random sector of the given kind at or past first, not used before.
uint32_t Pick(const std::vector<Kind> &kinds, std::vector<bool> &used, Kind kind, uint32_t first, uint32_t last,
              Random &random)
{
    for (;;) {
        const uint32_t i = first + random.Below(last - first + 1);
        if (kinds[i] == kind && !used[i]) {
            used[i] = true;
            return i;
        }
    }
}

} // namespace

SampleImage::SampleImage(uint64_t seed, uint32_t sectors) : random_{seed}, kinds_(sectors, FORM1), damage_(sectors, -1)
{
    Random &random = random_;
    // The layout: the first 22 sectors Form 1 (a disc's system area), then
    // runs of each kind, starting with at least 13 more Form 1 sectors so
    // that the damage below always has its places.
    std::vector<Kind> kinds(sectors, FORM1);
    for (uint32_t i = 22 + 13 + random.Below(28); i < sectors;) {
        const uint32_t pick = random.Below(100);
        const Kind kind = pick < 55 ? FORM1 : pick < 85 ? FORM2 : pick < 95 ? MODE1 : MISMATCHED;
        for (uint32_t run = 1 + random.Below(kind == MISMATCHED ? 3 : 60); run > 0 && i < sectors; --run)
            kinds[i++] = kind;
    }
    // Every kind must occur past the system area for the damage below.
    kinds[22 + 40] = FORM2;
    kinds[22 + 41] = MODE1;
    kinds[22 + 42] = MISMATCHED;

    // Which sector gets which damage (index 0 = address 150).
    std::vector<bool> used(sectors, false);
    const uint32_t last = sectors - 1;
    for (int d = 0; d < DAMAGE_KINDS * 2; ++d)
        damage_[Pick(kinds, used, FORM1, 22, last, random)] = static_cast<int8_t>(d % DAMAGE_KINDS);
    const uint32_t ignoredAt[] = {
        Pick(kinds, used, FORM1, 0, 21, random), Pick(kinds, used, FORM2, 22, last, random),
        Pick(kinds, used, MODE1, 22, last, random), Pick(kinds, used, MISMATCHED, 22, last, random)};
    for (uint32_t i : ignoredAt)
        damage_[i] = ECC_P;
    summary_.listed = DAMAGE_KINDS * 2;
    summary_.ignored = sizeof ignoredAt / sizeof ignoredAt[0];
    for (uint32_t i = 0; i < sectors; ++i)
        kinds_[i] = static_cast<uint8_t>(kinds[i]);
}

void SampleImage::Next(uint32_t i, uint8_t *sector)
{
    const uint32_t address = 150 + i;
    MakeSector(sector, static_cast<Kind>(kinds_[i]), address, random_);
    if (damage_[i] >= 0)
        PlantDamage(sector, damage_[i], address, random_);
}

std::string CueSheetPathFor(const std::string &imagePath)
{
    const size_t slash = imagePath.find_last_of("/\\");
    const size_t dot = imagePath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? imagePath.substr(0, dot) : imagePath) + ".cue";
}

std::string SampleCueSheet(const std::string &imagePath)
{
    const size_t slash = imagePath.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    return "FILE \"" + name + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
}
