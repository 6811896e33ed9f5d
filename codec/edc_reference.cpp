// The EDC one byte at a time through EdcTable: the plain definition that the
// fast ComputeEdc (edc.cpp) is tested against.
#include "codec/codec_reference.h"

uint32_t ComputeEdcReference(const uint8_t *buffer, int first, int last)
{
    uint32_t edc = 0;
    for (int i = first; i <= last; ++i)
        edc = EdcTable[(edc ^ buffer[i]) & 0xFF] ^ (edc >> 8);
    return edc;
}
