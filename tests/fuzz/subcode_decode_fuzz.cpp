// DecodeSubcodePacks on arbitrary packs with arbitrary switches, and the
// round trip of arbitrary payloads: each comes back (after seven packs with
// interleave) and every de-interleaved pack passes both parity checks.
#include <dravonis/channel.h>
#include "fuzz_target.h"

#include <cstring>
#include <vector>

namespace {

// PACKS has to exceed the seven-pack delay, or the round trip with interleave would compare
// nothing; eight calls ensure that whatever one call holds.
constexpr int CALLS = 8, PACKS = CALLS * SUBCODE_PACKS_PER_CALL;
constexpr int PAYLOAD_BYTES = SUBCODE_PACKS_PER_CALL * PACK_PAYLOAD_SIZE;
constexpr int PACK_BYTES = SUBCODE_PACKS_PER_CALL * PACK_SIZE;

} // namespace

FUZZ_TARGET(FuzzSubcodeDecode)
{
    FuzzInput in{data, size};
    const uint8_t flags = in.Byte();
    // Bit 0 switches interleave and bit 1 the symbol swap, as in the seeds: flags 0x03 turns both
    // on.
    const int interleave = flags & 1, swapSymbols = flags >> 1 & 1;

    uint8_t packs[PACK_BYTES], payloads[PAYLOAD_BYTES];
    in.Fill(packs, sizeof packs);
    uint8_t untouched[PACK_BYTES];
    memcpy(untouched, packs, sizeof packs);
    const uint32_t counter = SubcodePackCounter;
    // Decoding in place must be refused before anything changes, so the packs and the counter are
    // compared with copies taken beforehand.
    FUZZ_CHECK(DecodeSubcodePacks(packs, packs, interleave, swapSymbols) == -1);
    FUZZ_CHECK(memcmp(packs, untouched, sizeof packs) == 0 && SubcodePackCounter == counter);
    FUZZ_CHECK(DecodeSubcodePacks(packs, payloads, interleave, swapSymbols) == 0);
    FUZZ_CHECK(SubcodePackCounter == counter + SUBCODE_PACKS_PER_CALL);

    std::vector<uint8_t> source(CALLS * PAYLOAD_BYTES), coded(CALLS * PACK_BYTES), out(CALLS * PAYLOAD_BYTES);
    in.Fill(source.data(), source.size());
    for (int call = 0; call < CALLS; ++call)
        FUZZ_CHECK(EncodeSubcodePacks(&source[call * PAYLOAD_BYTES], &coded[call * PACK_BYTES], interleave, swapSymbols) == 0);
    for (int call = 0; call < CALLS; ++call)
        FUZZ_CHECK(DecodeSubcodePacks(&coded[call * PACK_BYTES], &out[call * PAYLOAD_BYTES], interleave, swapSymbols) == 0);
    const int delay = interleave ? 7 : 0;
    // With interleave, output pack 7 is source pack 0, and outputs 0 to 6 are skipped because they
    // still depend on earlier calls. The parity checks read coded after decoding, when it holds
    // the de-interleaved packs.
    for (int n = delay; n < PACKS; ++n) {
        FUZZ_CHECK(memcmp(&out[n * PACK_PAYLOAD_SIZE], &source[(n - delay) * PACK_PAYLOAD_SIZE], PACK_PAYLOAD_SIZE) == 0);
        FUZZ_CHECK(CheckPackQ(&coded[n * PACK_SIZE]) == 0 && CheckPackP(&coded[n * PACK_SIZE]) == 0);
    }
    return 0;
}
