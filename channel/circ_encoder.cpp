// CIRC encoder: 98 data frames of 24 bytes into 98 coded frames of 32 bytes.
#include <cstring>
#include <utility>

#include <dravonis/channel.h>
#include "channel/circ_reorder.h"
#include <dravonis/codec.h>

namespace {

// parity[k] ^= d * alpha^coeff[k][i] for every nonzero byte d = frame[i] of
// the given positions.
void AddParity(const uint8_t *frame, int first, int last, const uint8_t (*coeff)[28], uint8_t *parity)
{
    for (int i = first; i <= last; ++i) {
        const uint8_t d = frame[i];
        if (d == 0)
            continue;
        const unsigned logD = GfLog256[d];
        for (int k = 0; k < 4; ++k)
            parity[k] ^= GfExp256[(logD + coeff[k][i]) % 255];
    }
}

} // namespace

int EncodeC2(uint8_t *frame)
{
    std::memmove(frame + 16, frame + 12, 12);
    std::memset(frame + 12, 0, 4);
    AddParity(frame, 0, 11, CircC2Coeff, frame + 12);
    AddParity(frame, 16, 27, CircC2Coeff, frame + 12);
    return 0;
}

int EncodeC1(uint8_t *frame)
{
    std::memset(frame + 28, 0, 4);
    AddParity(frame, 0, 27, CircC1Coeff, frame + 28);
    return 0;
}

int CircEncode(const uint8_t *src, uint8_t *dst, int twoFrameDelay, int delayLines, int oneFrameDelay, int reorder)
{
    for (int n = 0; n < CIRC_FRAMES_PER_CALL; ++n) {
        uint8_t *f = dst + CIRC_CODED_FRAME_SIZE * n;
        const uint32_t c = CircFrameCount;
        std::memcpy(f, src + CIRC_DATA_FRAME_SIZE * n, CIRC_DATA_FRAME_SIZE);

        if (twoFrameDelay) {
            // Words 0, 1, 4, 5, 8, 9 wait in the slot until it is next used.
            uint8_t *slot = CircTwoFrameDelay[c & 1];
            for (int j = 0; j < 24; ++j)
                if ((j / 4) % 2 == 0)
                    std::swap(f[j], slot[j]);
        }
        if (reorder)
            ReorderWords(f, WordOrder::Reorder);
        EncodeC2(f);
        if (delayLines) {
            // Byte j leaves 4j frames later. Read before write: for j = 27 the
            // two rows coincide.
            for (uint32_t j = 1; j < 28; ++j) {
                const uint8_t t = CircDelayLines[c % CIRC_DELAY_ROWS][j];
                CircDelayLines[(c + 4 * j) % CIRC_DELAY_ROWS][j] = f[j];
                f[j] = t;
            }
        }
        EncodeC1(f);
        if (oneFrameDelay)
            for (int j = 0; j < 32; j += 2)
                std::swap(f[j], CircOneFrameDelay[j]);
        for (int j = 12; j < 16; ++j) {
            f[j] ^= 0xFF;
            f[j + 16] ^= 0xFF;
        }
        ++CircFrameCount;
    }
    return 0;
}
