// ComputeEdc: the widest routine this CPU runs. edc_reference.cpp keeps the
// byte-at-a-time form these are tested against.
//
// Sliced (portable): sixteen bytes per step. The register after 16 bytes is
// the XOR of what each byte, followed by the zero bytes that come after it,
// leaves in a register that starts from 0, with the old register folded into
// the first four bytes; EdcSliceTable[k] holds those remainders for k
// trailing zero bytes.
#include "codec_fast.h"

namespace {

inline uint32_t Load32(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

#ifdef DRAVONIS_ECC_X86
bool HasPclmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

bool HasVpclmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") && HasPclmul();
}
#endif

} // namespace

uint32_t ComputeEdcSliced(const uint8_t *buffer, int first, int last)
{
    // t[k]: the remainders of a byte followed by k zero bytes.
    static const uint32_t *const t[16] = {EdcTable,          EdcSliceTable[0],  EdcSliceTable[1],  EdcSliceTable[2],
                                          EdcSliceTable[3],  EdcSliceTable[4],  EdcSliceTable[5],  EdcSliceTable[6],
                                          EdcSliceTable[7],  EdcSliceTable[8],  EdcSliceTable[9],  EdcSliceTable[10],
                                          EdcSliceTable[11], EdcSliceTable[12], EdcSliceTable[13], EdcSliceTable[14]};
    const uint8_t *p = buffer + first;
    int count = last - first + 1;
    uint32_t edc = 0;
    for (; count >= 16; count -= 16, p += 16) {
        const uint32_t a = Load32(p) ^ edc, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
        edc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    for (; count > 0; --count, ++p)
        edc = t[0][(edc ^ *p) & 0xFF] ^ (edc >> 8);
    return edc;
}

const EdcRoutine EdcRoutineSliced = {"sliced", ComputeEdcSliced};

int AvailableEdcRoutines(const EdcRoutine *list[], int capacity)
{
    int count = 0;
    if (count < capacity)
        list[count++] = &EdcRoutineSliced;
#ifdef DRAVONIS_ECC_X86
    if (count < capacity && HasPclmul())
        list[count++] = &EdcRoutinePclmul;
    if (count < capacity && HasVpclmul())
        list[count++] = &EdcRoutineVpclmul;
#endif
    return count;
}

uint32_t ComputeEdc(const uint8_t *buffer, int first, int last)
{
#ifdef DRAVONIS_ECC_X86
    if (HasVpclmul())
        return EdcRoutineVpclmul.edc(buffer, first, last);
    if (HasPclmul())
        return EdcRoutinePclmul.edc(buffer, first, last);
#endif
    return ComputeEdcSliced(buffer, first, last);
}
