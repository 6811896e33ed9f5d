/* CD channel coding below the sector level: the sector scrambler, the CIRC
 * encoder and decoder of the audio/data channel, and the Reed-Solomon coding
 * and interleave of the R-W subcode packs.
 *
 * Plain routines over caller-owned fixed-size buffers; no routine checks its
 * pointers or sizes (callers always pass whole buffers) and none allocates.
 * Results are 0 on success and -1 for a rejected argument; checks return 1 or
 * 0. The CIRC and subcode delay stages keep their contents in the global
 * state declared below: zero at program start, never reset, one stream and
 * one thread at a time. Usable from C and C++. */
#ifndef DRAVONIS_CHANNEL_H
#define DRAVONIS_CHANNEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CIRC_DATA_FRAME_SIZE = 24,  /* F1 frame: 12 16-bit words                  */
    CIRC_CODED_FRAME_SIZE = 32, /* F2 frame: data, C2 parity 12..15, C1 28..31 */
    CIRC_FRAMES_PER_CALL = 98,  /* one raw sector's worth (2352 bytes)        */
    CIRC_DELAY_ROWS = 108,      /* longest delay-line delay, in frames        */
    PACK_SIZE = 24,             /* symbols of one R-W subcode pack            */
    PACK_PAYLOAD_SIZE = 18,     /* symbols 0, 1 and 4..19 of a pack           */
    SUBCODE_PACKS_PER_CALL = 4, /* one sector's subcode                       */
    SUBCODE_DELAY_ROWS = 8
};

/* ---- Sector scrambler ---------------------------------------------------- */

/* The scrambling sequence: x^15 + x + 1 shift register preset to 1, eight
 * output bits per byte, least significant bit first. Entry i scrambles sector
 * byte 12 + i. */
extern const uint8_t ScrambleTable[2340];

/* In place on a 2352-byte raw sector: XORs bytes 12..2351 with ScrambleTable,
 * then exchanges the two bytes of every 16-bit pair of all 2352 bytes.
 * Returns 0. */
int ScrambleSector(uint8_t *sector);

/* ---- CIRC ---------------------------------------------------------------- */

/* Logarithms (GfLog256 sense) of the weight of codeword byte i in parity byte
 * k. C2 (28,24): parity bytes 12..15, indexed by frame position i (entries
 * 12..15 unused, zero). C1 (32,28): parity bytes 28..31, data positions 0..27. */
extern const uint8_t CircC2Coeff[4][28];
extern const uint8_t CircC1Coeff[4][28];

/* Delay state shared by CircEncode and CircDecode. Both advance the frame
 * count once per frame; the two-frame and one-frame stages use disjoint cells
 * (encoder: words 0,1,4,5,8,9 / even positions; decoder: the others), but the
 * delay lines share columns 1..26, so with that stage on a stream must be
 * encoded completely before a stream is decoded, never alternating. */
extern uint32_t CircFrameCount;
extern uint8_t CircTwoFrameDelay[2][24];
extern uint8_t CircDelayLines[108][28];
extern uint8_t CircOneFrameDelay[32];

/* Encodes 98 data frames (src, 98 x 24 bytes, read) into 98 coded frames (dst,
 * 98 x 32 bytes, written); the areas must not overlap. Switches are nonzero
 * for on. With all stages on, encoding then decoding delays the stream by
 * 2 (twoFrameDelay) + 108 (delayLines) + 1 (oneFrameDelay) frames; reorder
 * adds none. Returns 0. */
int CircEncode(const uint8_t *src, uint8_t *dst, int twoFrameDelay, int delayLines, int oneFrameDelay,
               int reorder);

/* frame[0..23] holds a data frame; on return frame[0..27] holds the C2
 * codeword: data 0..11, parity 12..15, data 12..23 moved to 16..27. Returns 0. */
int EncodeC2(uint8_t *frame);

/* frame[0..27] holds the C1 data; writes the C1 parity to frame[28..31].
 * Returns 0. */
int EncodeC1(uint8_t *frame);

/* Decodes 98 coded frames (src, 98 x 32 bytes, used as working space and so
 * changed) into 98 data frames (dst, 98 x 24 bytes), with the switches the
 * stream was encoded with. dst may equal src. No error detection or
 * correction: data bytes pass as they arrive, parity bytes are dropped.
 * Returns 0. */
int CircDecode(uint8_t *src, uint8_t *dst, int twoFrameDelay, int delayLines, int oneFrameDelay, int reorder);

/* The decoder's Reed-Solomon steps. DecodeC1 changes nothing; DecodeC2 drops
 * the C2 parity, moving frame[16..27] down to frame[12..23]. Both return 0. */
int DecodeC1(uint8_t *frame);
int DecodeC2(uint8_t *frame);

/* ---- R-W subcode packs --------------------------------------------------- */

/* GF(2^6), polynomial x^6 + x + 1 (0x43), alpha = 2. GfExp64[i] = alpha^i for
 * i in 0..62; GfLog64[s] = i with GfExp64[i] = s for s != 0, GfLog64[0] = 0. */
extern const uint8_t GfExp64[63];
extern const uint8_t GfLog64[64];

/* Logarithms of the weight of symbol i in Q parity symbol 2 / 3 (i = 0, 1) and
 * in P parity symbol 20..23 (i = 0..19). */
extern const uint8_t PackQCoeff0[2];
extern const uint8_t PackQCoeff1[2];
extern const uint8_t PackPCoeff0[20];
extern const uint8_t PackPCoeff1[20];
extern const uint8_t PackPCoeff2[20];
extern const uint8_t PackPCoeff3[20];

/* A 24-byte pack: symbols 0, 1, Q parity 2..3, data 4..19, P parity 20..23.
 * Symbols are the low six bits of each byte; bits 6 and 7 ride along untouched
 * and every parity byte written has them clear.
 *
 * To encode a payload: copy its 18 bytes to pack[0..17], then EncodePackQ
 * (moves pack[2..17] to pack[4..19], writes the Q parity), then EncodePackP
 * (reads pack[0..19], writes pack[20..23]). Both return 0.
 * CheckPackQ (reads pack[0..3]) and CheckPackP (reads pack[0..23]) return 0
 * when every syndrome is zero, else 1. */
int EncodePackQ(uint8_t *pack);
int EncodePackP(uint8_t *pack);
int CheckPackQ(const uint8_t *pack);
int CheckPackP(const uint8_t *pack);

/* Interleave state shared by EncodeSubcodePacks and DecodeSubcodePacks: the
 * count of packs through either routine (its value mod 8 is the phase) and the
 * bytes in transit, row r leaving with the next pack processed at phase r. */
extern uint32_t SubcodePackCounter;
extern uint8_t SubcodeDelayLines[8][24];

/* Encodes four 18-byte payloads (payloads, 72 bytes, read) into four coded
 * packs (packs, 96 bytes, written): Q and P parity, then with swapSymbols the
 * exchange of positions 1/18, 2/5, 3/23, then with interleave a delay of
 * (j mod 8) packs for position j. Returns 0, or -1 without touching anything
 * when payloads == packs. */
int EncodeSubcodePacks(const uint8_t *payloads, uint8_t *packs, int interleave, int swapSymbols);

/* Undoes EncodeSubcodePacks with the same flags: packs (96 bytes) is
 * de-interleaved and un-exchanged in place, then the four payloads are taken
 * out into payloads (72 bytes). With interleave, payload n is the one encoded
 * 7 packs earlier. Parity is neither checked nor corrected: a caller that
 * wants to know can run CheckPackQ/CheckPackP on the packs left in packs.
 * Returns 0, or -1 without touching anything when packs == payloads. */
int DecodeSubcodePacks(uint8_t *packs, uint8_t *payloads, int interleave, int swapSymbols);

#ifdef __cplusplus
}
#endif

#endif
