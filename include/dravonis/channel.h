/* CD channel coding below the sector level: the sector scrambler, the CIRC
 * encoder and decoder of the audio/data channel, and the Reed-Solomon coding
 * and interleave of the R-W subcode packs.
 *
 * Plain routines over caller-owned fixed-size buffers; no routine checks its
 * pointers or sizes (callers always pass whole buffers) and none allocates.
 * Results are 0 on success and -1 for a rejected argument; checks return 1 or
 * 0. The CIRC and subcode delay stages keep their contents in the global
 * state declared below: zero at program start, never reset, one stream and
 * one thread at a time. Usable from C and C++. Every name begins with
 * dravonis_ (DRAVONIS_ for constants), so none meets a name of the calling
 * program. */
#ifndef DRAVONIS_CHANNEL_H
#define DRAVONIS_CHANNEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DRAVONIS_CIRC_DATA_FRAME_SIZE = 24,  /* F1 frame: 12 16-bit words                  */
    DRAVONIS_CIRC_CODED_FRAME_SIZE = 32, /* F2 frame: data, C2 parity 12..15, C1 28..31 */
    DRAVONIS_CIRC_FRAMES_PER_CALL = 98,  /* one raw sector's worth (2352 bytes)        */
    DRAVONIS_CIRC_DELAY_ROWS = 108,      /* longest delay-line delay, in frames        */
    DRAVONIS_PACK_SIZE = 24,             /* symbols of one R-W subcode pack            */
    DRAVONIS_PACK_PAYLOAD_SIZE = 18,     /* symbols 0, 1 and 4..19 of a pack           */
    DRAVONIS_SUBCODE_PACKS_PER_CALL = 4, /* one sector's subcode                       */
    DRAVONIS_SUBCODE_DELAY_ROWS = 8
};

/* ---- Sector scrambler ---------------------------------------------------- */

/* The scrambling sequence: x^15 + x + 1 shift register preset to 1, eight
 * output bits per byte, least significant bit first. Entry i scrambles sector
 * byte 12 + i. */
extern const uint8_t dravonis_scramble_table[2340];

/* In place on a 2352-byte raw sector: XORs bytes 12..2351 with
 * dravonis_scramble_table, then exchanges the two bytes of every 16-bit pair of
 * all 2352 bytes. Returns 0. */
int dravonis_scramble_sector(uint8_t *sector);

/* ---- CIRC ---------------------------------------------------------------- */

/* Logarithms (dravonis_gf_log256 sense) of the weight of codeword byte i in
 * parity byte k. C2 (28,24): parity bytes 12..15, indexed by frame position i
 * (entries 12..15 unused, zero). C1 (32,28): parity bytes 28..31, data
 * positions 0..27. */
extern const uint8_t dravonis_circ_c2_coeff[4][28];
extern const uint8_t dravonis_circ_c1_coeff[4][28];

/* Delay state shared by dravonis_circ_encode and dravonis_circ_decode. Both
 * advance the frame count once per frame; the two-frame and one-frame stages
 * use disjoint cells (encoder: words 0,1,4,5,8,9 / even positions; decoder: the
 * others), but the delay lines share columns 1..26, so with that stage on a
 * stream must be encoded completely before a stream is decoded, never
 * alternating. */
extern uint32_t dravonis_circ_frame_count;
extern uint8_t dravonis_circ_two_frame_delay[2][24];
extern uint8_t dravonis_circ_delay_lines[108][28];
extern uint8_t dravonis_circ_one_frame_delay[32];

/* Encodes 98 data frames (src, 98 x 24 bytes, read) into 98 coded frames (dst,
 * 98 x 32 bytes, written); the areas must not overlap. Switches are nonzero
 * for on. With all stages on, encoding then decoding delays the stream by
 * 2 (twoFrameDelay) + 108 (delayLines) + 1 (oneFrameDelay) frames; reorder
 * adds none. Returns 0. */
int dravonis_circ_encode(const uint8_t *src, uint8_t *dst, int twoFrameDelay, int delayLines,
                         int oneFrameDelay, int reorder);

/* frame[0..23] holds a data frame; on return frame[0..27] holds the C2
 * codeword: data 0..11, parity 12..15, data 12..23 moved to 16..27. Returns 0. */
int dravonis_encode_c2(uint8_t *frame);

/* frame[0..27] holds the C1 data; writes the C1 parity to frame[28..31].
 * Returns 0. */
int dravonis_encode_c1(uint8_t *frame);

/* Decodes 98 coded frames (src, 98 x 32 bytes, used as working space and so
 * changed) into 98 data frames (dst, 98 x 24 bytes), with the switches the
 * stream was encoded with. dst may equal src. No error detection or
 * correction: data bytes pass as they arrive, parity bytes are dropped.
 * Returns 0. */
int dravonis_circ_decode(uint8_t *src, uint8_t *dst, int twoFrameDelay, int delayLines, int oneFrameDelay,
                         int reorder);

/* The decoder's Reed-Solomon steps. dravonis_decode_c1 changes nothing;
 * dravonis_decode_c2 drops the C2 parity, moving frame[16..27] down to
 * frame[12..23]. Both return 0. */
int dravonis_decode_c1(uint8_t *frame);
int dravonis_decode_c2(uint8_t *frame);

/* ---- R-W subcode packs --------------------------------------------------- */

/* GF(2^6), polynomial x^6 + x + 1 (0x43), alpha = 2. dravonis_gf_exp64[i] =
 * alpha^i for i in 0..62; dravonis_gf_log64[s] = i with dravonis_gf_exp64[i] =
 * s for s != 0, dravonis_gf_log64[0] = 0. */
extern const uint8_t dravonis_gf_exp64[63];
extern const uint8_t dravonis_gf_log64[64];

/* Logarithms of the weight of symbol i in Q parity symbol 2 / 3 (i = 0, 1) and
 * in P parity symbol 20..23 (i = 0..19). */
extern const uint8_t dravonis_pack_q_coeff0[2];
extern const uint8_t dravonis_pack_q_coeff1[2];
extern const uint8_t dravonis_pack_p_coeff0[20];
extern const uint8_t dravonis_pack_p_coeff1[20];
extern const uint8_t dravonis_pack_p_coeff2[20];
extern const uint8_t dravonis_pack_p_coeff3[20];

/* A 24-byte pack: symbols 0, 1, Q parity 2..3, data 4..19, P parity 20..23.
 * Symbols are the low six bits of each byte; bits 6 and 7 ride along untouched
 * and every parity byte written has them clear.
 *
 * To encode a payload: copy its 18 bytes to pack[0..17], then
 * dravonis_encode_pack_q (moves pack[2..17] to pack[4..19], writes the Q
 * parity), then dravonis_encode_pack_p (reads pack[0..19], writes
 * pack[20..23]). Both return 0. dravonis_check_pack_q (reads pack[0..3]) and
 * dravonis_check_pack_p (reads pack[0..23]) return 0 when every syndrome is
 * zero, else 1. */
int dravonis_encode_pack_q(uint8_t *pack);
int dravonis_encode_pack_p(uint8_t *pack);
int dravonis_check_pack_q(const uint8_t *pack);
int dravonis_check_pack_p(const uint8_t *pack);

/* Interleave state shared by dravonis_encode_subcode_packs and
 * dravonis_decode_subcode_packs: the count of packs through either routine (its
 * value mod 8 is the phase) and the bytes in transit, row r leaving with the
 * next pack processed at phase r. */
extern uint32_t dravonis_subcode_pack_counter;
extern uint8_t dravonis_subcode_delay_lines[8][24];

/* Encodes four 18-byte payloads (payloads, 72 bytes, read) into four coded
 * packs (packs, 96 bytes, written): Q and P parity, then with swapSymbols the
 * exchange of positions 1/18, 2/5, 3/23, then with interleave a delay of
 * (j mod 8) packs for position j. Returns 0, or -1 without touching anything
 * when payloads == packs. */
int dravonis_encode_subcode_packs(const uint8_t *payloads, uint8_t *packs, int interleave, int swapSymbols);

/* Undoes dravonis_encode_subcode_packs with the same flags: packs (96 bytes) is
 * de-interleaved and un-exchanged in place, then the four payloads are taken
 * out into payloads (72 bytes). With interleave, payload n is the one encoded 7
 * packs earlier. Parity is neither checked nor corrected: a caller that wants
 * to know can run dravonis_check_pack_q/dravonis_check_pack_p on the packs left
 * in packs. Returns 0, or -1 without touching anything when packs == payloads. */
int dravonis_decode_subcode_packs(uint8_t *packs, uint8_t *payloads, int interleave, int swapSymbols);

#ifdef __cplusplus
}
#endif

/* The names from before the prefix, for one release more, to a program that
 * defines DRAVONIS_SPEC_NAMES before the include (Dravonis's own code does);
 * without it none of them is defined. */
#ifdef DRAVONIS_SPEC_NAMES
#define CIRC_DATA_FRAME_SIZE   DRAVONIS_CIRC_DATA_FRAME_SIZE
#define CIRC_CODED_FRAME_SIZE  DRAVONIS_CIRC_CODED_FRAME_SIZE
#define CIRC_FRAMES_PER_CALL   DRAVONIS_CIRC_FRAMES_PER_CALL
#define CIRC_DELAY_ROWS        DRAVONIS_CIRC_DELAY_ROWS
#define PACK_SIZE              DRAVONIS_PACK_SIZE
#define PACK_PAYLOAD_SIZE      DRAVONIS_PACK_PAYLOAD_SIZE
#define SUBCODE_PACKS_PER_CALL DRAVONIS_SUBCODE_PACKS_PER_CALL
#define SUBCODE_DELAY_ROWS     DRAVONIS_SUBCODE_DELAY_ROWS
#define ScrambleTable          dravonis_scramble_table
#define ScrambleSector         dravonis_scramble_sector
#define CircC2Coeff            dravonis_circ_c2_coeff
#define CircC1Coeff            dravonis_circ_c1_coeff
#define CircEncode             dravonis_circ_encode
#define CircDecode             dravonis_circ_decode
#define CircFrameCount         dravonis_circ_frame_count
#define CircTwoFrameDelay      dravonis_circ_two_frame_delay
#define CircDelayLines         dravonis_circ_delay_lines
#define CircOneFrameDelay      dravonis_circ_one_frame_delay
#define EncodeC2               dravonis_encode_c2
#define EncodeC1               dravonis_encode_c1
#define DecodeC1               dravonis_decode_c1
#define DecodeC2               dravonis_decode_c2
#define GfExp64                dravonis_gf_exp64
#define GfLog64                dravonis_gf_log64
#define PackQCoeff0            dravonis_pack_q_coeff0
#define PackQCoeff1            dravonis_pack_q_coeff1
#define PackPCoeff0            dravonis_pack_p_coeff0
#define PackPCoeff1            dravonis_pack_p_coeff1
#define PackPCoeff2            dravonis_pack_p_coeff2
#define PackPCoeff3            dravonis_pack_p_coeff3
#define EncodePackQ            dravonis_encode_pack_q
#define EncodePackP            dravonis_encode_pack_p
#define CheckPackQ             dravonis_check_pack_q
#define CheckPackP             dravonis_check_pack_p
#define EncodeSubcodePacks     dravonis_encode_subcode_packs
#define DecodeSubcodePacks     dravonis_decode_subcode_packs
#define SubcodePackCounter     dravonis_subcode_pack_counter
#define SubcodeDelayLines      dravonis_subcode_delay_lines
#endif

#endif
