#include "codec.h"

uint32_t ComputeEdc(const uint8_t *buffer, int first, int last)
{
    uint32_t edc = 0;
    for (int i = first; i <= last; ++i)
        edc = EdcTable[(edc ^ buffer[i]) & 0xFF] ^ (edc >> 8);
    return edc;
}
