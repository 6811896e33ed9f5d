// Four-pack subcode encoder and decoder: parity, symbol exchange and the
// eight-pack delay interleave, whose store lives on from call to call.
#include <cstring>
#include <utility>

#include <dravonis/channel.h>

// Zero at program start (static storage) and never reset.
uint32_t SubcodePackCounter;
uint8_t SubcodeDelayLines[8][24];

namespace {

// Its own inverse, so the decoder undoes it by doing it again.
void SwapSymbols(uint8_t *pack)
{
    std::swap(pack[1], pack[18]);
    std::swap(pack[2], pack[5]);
    std::swap(pack[3], pack[23]);
}

} // namespace

int EncodeSubcodePacks(const uint8_t *payloads, uint8_t *packs, int interleave, int swapSymbols)
{
    if (static_cast<const void *>(payloads) == static_cast<const void *>(packs))
        return -1;
    for (int n = 0; n < SUBCODE_PACKS_PER_CALL; ++n) {
        uint8_t *pack = packs + PACK_SIZE * n;
        const uint32_t c = SubcodePackCounter;
        std::memcpy(pack, payloads + PACK_PAYLOAD_SIZE * n, PACK_PAYLOAD_SIZE);
        EncodePackQ(pack);
        EncodePackP(pack);
        if (swapSymbols)
            SwapSymbols(pack);
        if (interleave) {
            // Position j leaves (j mod 8) packs later; read and write rows
            // differ for every delayed position.
            for (uint32_t j = 0; j < PACK_SIZE; ++j) {
                if (j % 8 == 0)
                    continue;
                const uint8_t t = SubcodeDelayLines[c % 8][j];
                SubcodeDelayLines[(c + j) % 8][j] = pack[j];
                pack[j] = t;
            }
        }
        ++SubcodePackCounter;
    }
    return 0;
}

int DecodeSubcodePacks(uint8_t *packs, uint8_t *payloads, int interleave, int swapSymbols)
{
    if (packs == payloads)
        return -1;
    for (int n = 0; n < SUBCODE_PACKS_PER_CALL; ++n) {
        uint8_t *pack = packs + PACK_SIZE * n;
        uint8_t *payload = payloads + PACK_PAYLOAD_SIZE * n;
        const uint32_t c = SubcodePackCounter;
        if (interleave) {
            // 7 - (j mod 8) packs here, so every symbol spends 7 in all.
            for (uint32_t j = 0; j < PACK_SIZE; ++j) {
                if (j % 8 == 7)
                    continue;
                const uint8_t t = SubcodeDelayLines[c % 8][j];
                SubcodeDelayLines[(c + 7 - j % 8) % 8][j] = pack[j];
                pack[j] = t;
            }
        }
        if (swapSymbols)
            SwapSymbols(pack);
        // The pack is left de-interleaved for the caller's parity checks; the
        // payload does not depend on them.
        payload[0] = pack[0];
        payload[1] = pack[1];
        std::memcpy(payload + 2, pack + 4, 16);
        ++SubcodePackCounter;
    }
    return 0;
}
