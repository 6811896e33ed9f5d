#include <dravonis/codec.h>

#include <string.h>

namespace {

struct SectorField {
    int first, size;
    unsigned damage;
};

// The fields a Form 1 rebuild rewrites. The mode byte, the subheader and
// the user data are input to the rebuild and come out as they went in.
const SectorField RebuiltFields[] = {
    {CD_SYNC_OFFSET, CD_SYNC_SIZE, DAMAGE_SYNC},
    {CD_HEADER_OFFSET, CD_ADDRESS_SIZE, DAMAGE_ADDRESS},
    {CD_FORM1_EDC_OFFSET, CD_EDC_SIZE, DAMAGE_EDC},
    {CD_ECC_P_OFFSET, CD_ECC_P_SIZE, DAMAGE_ECC_P},
    {CD_ECC_Q_OFFSET, CD_ECC_Q_SIZE, DAMAGE_ECC_Q},
};

// A Mode 1 rebuild writes its EDC right after the user data (no subheader
// comes first) and zeroes the 8 bytes between the EDC and the P parity.
const SectorField RebuiltMode1Fields[] = {
    {CD_SYNC_OFFSET, CD_SYNC_SIZE, DAMAGE_SYNC},
    {CD_HEADER_OFFSET, CD_ADDRESS_SIZE, DAMAGE_ADDRESS},
    {CD_MODE1_EDC_OFFSET, CD_EDC_SIZE, DAMAGE_EDC},
    {CD_MODE1_ZERO_OFFSET, CD_MODE1_ZERO_SIZE, DAMAGE_RESERVED},
    {CD_ECC_P_OFFSET, CD_ECC_P_SIZE, DAMAGE_ECC_P},
    {CD_ECC_Q_OFFSET, CD_ECC_Q_SIZE, DAMAGE_ECC_Q},
};

template <size_t N>
unsigned CompareFields(const SectorField (&fields)[N], const uint8_t *stored, const uint8_t *rebuilt)
{
    unsigned damage = 0;
    for (const SectorField &field : fields)
        if (memcmp(stored + field.first, rebuilt + field.first, static_cast<size_t>(field.size)) != 0)
            damage |= field.damage;
    return damage;
}

} // namespace

unsigned CompareRebuiltSector(const uint8_t *stored, const uint8_t *rebuilt)
{
    return CompareFields(RebuiltFields, stored, rebuilt);
}

unsigned CompareRebuiltMode1Sector(const uint8_t *stored, const uint8_t *rebuilt)
{
    return CompareFields(RebuiltMode1Fields, stored, rebuilt);
}
