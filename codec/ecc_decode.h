// The P/Q product code's decoder, working on an ECC area: the 2340 bytes
// h[0..2339] from sector byte 12 on, laid out as ComputeEccP/ComputeEccQ
// read them. The sector routines (sector_correct.cpp) prepare the area (a
// Form 1 header reads as zero, bytes whose value is known are set to it) and
// judge the result by the EDC; this layer knows only the two codes.
#ifndef DRAVONIS_ECC_DECODE_H
#define DRAVONIS_ECC_DECODE_H

#include "codec.h"

enum {
    ECC_AREA_BYTES = 2340,  // sector bytes 12..2351
    ECC_P_CODEWORDS = 86,   // column c, plane b: index 2c + b
    ECC_Q_CODEWORDS = 52,   // diagonal d, plane b: index 2d + b
    ECC_P_CODEWORD_BYTES = 26,
    ECC_Q_CODEWORD_BYTES = 45
};

// Syndromes of every codeword of the area as given, in the layout that
// ComputeEccSyndromes (codec.h) documents. Reads h[0..2339].
void ComputeAreaSyndromes(const uint8_t *h, uint8_t syndromesP[ECC_P_SYNDROME_BYTES],
                          uint8_t syndromesQ[ECC_Q_SYNDROME_BYTES]);

// Up to two runs of area bytes whose value the caller knows and has written
// (a Form 1 header that the parity saw as zero; Mode 1's header and its zero
// bytes): the decoder never changes them, and a codeword that points at one
// is not corrected there.
struct EccKnownBytes {
    int first[2];
    int count[2];
};

// Corrects h in place with the two codes, in one of ECC_DECODE_ATTEMPTS ways
// (0..ECC_DECODE_ATTEMPTS-1); the caller starts each attempt from a fresh
// copy and judges each result by the EDC. Returns 0 when every P and Q
// syndrome of the result is zero; the bytes may then still be wrong (a
// miscorrection onto another codeword), which only the EDC can tell.
// Otherwise h holds a partial attempt, to be discarded, and the result is
// the fewest codewords that failed at once during the attempt: how near it
// came. Past ECC_HOPELESS_FAILING after attempt 0 the other orders are not
// worth their time (measured: on random damage none of them ever rescued a
// sector that attempt 0 left with more than 17 failing codewords).
enum { ECC_DECODE_ATTEMPTS = 4, ECC_HOPELESS_FAILING = 32 };
int DecodeEccArea(uint8_t *h, const EccKnownBytes &known, int attempt);

#endif
