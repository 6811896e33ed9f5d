// CIRC decoder: undoes the encoder's stages in reverse order and adds the
// complementary delays. It corrects nothing: data bytes pass as they arrive
// and the parity bytes are dropped.
#include <cstring>
#include <utility>

#include <dravonis/channel.h>
#include "channel/circ_reorder.h"

int DecodeC1(uint8_t *)
{
    return 0;
}

int DecodeC2(uint8_t *frame)
{
    std::memmove(frame + 12, frame + 16, 12);
    return 0;
}

int CircDecode(uint8_t *src, uint8_t *dst, int twoFrameDelay, int delayLines, int oneFrameDelay, int reorder)
{
    for (int n = 0; n < CIRC_FRAMES_PER_CALL; ++n) {
        uint8_t *f = src + CIRC_CODED_FRAME_SIZE * n;
        uint8_t *out = dst + CIRC_DATA_FRAME_SIZE * n;
        const uint32_t c = CircFrameCount;

        if (oneFrameDelay)
            for (int j = 1; j < 32; j += 2)
                std::swap(f[j], CircOneFrameDelay[j]);
        for (int j = 12; j < 16; ++j) {
            f[j] ^= 0xFF;
            f[j + 16] ^= 0xFF;
        }
        DecodeC1(f);
        if (delayLines) {
            // Byte j leaves 108 - 4j frames later, so that every byte of the
            // C2 codeword has spent 108 frames in the two delay lines.
            for (uint32_t j = 0; j < 27; ++j) {
                const uint8_t t = CircDelayLines[c % CIRC_DELAY_ROWS][j];
                CircDelayLines[(c + CIRC_DELAY_ROWS - 4 * j) % CIRC_DELAY_ROWS][j] = f[j];
                f[j] = t;
            }
        }
        DecodeC2(f);
        if (reorder)
            ReorderWords(f, WordOrder::Restore);
        if (twoFrameDelay) {
            // Words 2, 3, 6, 7, 10, 11: the ones the encoder let pass.
            uint8_t *slot = CircTwoFrameDelay[c & 1];
            for (int j = 0; j < 24; ++j)
                if ((j / 4) % 2 == 1)
                    std::swap(f[j], slot[j]);
        }
        // Output frame n lies at or below its working frame; frames 1 and 2
        // overlap their source when decoding in place.
        if (out != f)
            std::memmove(out, f, CIRC_DATA_FRAME_SIZE);
        ++CircFrameCount;
    }
    return 0;
}
