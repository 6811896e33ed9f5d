// Sector scrambler: the raw sector one step down towards the disc.
#include <utility>

#include <dravonis/channel.h>

int ScrambleSector(uint8_t *sector)
{
    // XOR first, at the positions of the unexchanged sector; the sync pattern
    // (bytes 0..11) is not scrambled but is exchanged with the rest.
    for (int i = 0; i < 2340; ++i)
        sector[12 + i] ^= ScrambleTable[i];
    for (int k = 0; k < 2352; k += 2)
        std::swap(sector[k], sector[k + 1]);
    return 0;
}
