// The CIRC word reordering, private to the encoder and decoder. In the
// encoder word m (bytes 2m, 2m + 1) of a data frame moves to word place
// 3 (m mod 4) + (m div 4), so that the six words the two-frame stage delays
// stand in bytes 0..11; the decoder moves every word back.
#pragma once

#include <cstdint>
#include <cstring>

enum class WordOrder { Reorder, Restore };

inline void ReorderWords(uint8_t *frame, WordOrder direction)
{
    uint8_t old[24];
    std::memcpy(old, frame, sizeof old);
    for (int m = 0; m < 12; ++m) {
        const int place = 3 * (m % 4) + m / 4;
        const int to = direction == WordOrder::Reorder ? place : m;
        const int from = direction == WordOrder::Reorder ? m : place;
        frame[2 * to] = old[2 * from];
        frame[2 * to + 1] = old[2 * from + 1];
    }
}
