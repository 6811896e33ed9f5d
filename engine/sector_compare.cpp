#include "codec.h"
#include "engine.h"

#include <string.h>

namespace {

struct SectorField {
    int first, size;
    unsigned damage;
};

// The fields a Form 1 rebuild rewrites. Bytes 15..2071 (mode byte, subheader
// and user data) are input to the rebuild and come out as they went in.
const SectorField RebuiltFields[] = {
    {0, 12, DAMAGE_SYNC},
    {12, 3, DAMAGE_ADDRESS},
    {2072, 4, DAMAGE_EDC},
    {2076, 172, DAMAGE_ECC_P},
    {2248, 104, DAMAGE_ECC_Q},
};

} // namespace

unsigned CompareRebuiltSector(const uint8_t *stored, const uint8_t *rebuilt)
{
    unsigned damage = 0;
    for (const SectorField &field : RebuiltFields)
        if (memcmp(stored + field.first, rebuilt + field.first, static_cast<size_t>(field.size)) != 0)
            damage |= field.damage;
    return damage;
}
