// The P/Q product code's decoder, working on an ECC area: the 2340 bytes
// h[0..2339] from sector byte 12 on, laid out as ComputeEccP/ComputeEccQ
// read them. The sector routines (sector_correct.cpp) prepare the area (a
// Form 1 header reads as zero, bytes whose value is known are set to it) and
// judge the result by the EDC; this layer knows only the two codes.
#ifndef DRAVONIS_ECC_DECODE_H
#define DRAVONIS_ECC_DECODE_H

#include <dravonis/codec.h>

enum {
    // Two different areas that pass every P and Q check differ in at least
    // this many bytes. Their difference touches the P area (on the Q parity
    // alone a Q codeword would differ in its two parity bytes only, and two
    // checks allow no fewer than three), so some P codeword differs in three
    // bytes or more, and each of those lies on its own Q codeword, which
    // differs in two more.
    ECC_MIN_DISTANCE = 9,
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
// is not corrected there. held (unless null, ECC_AREA_BYTES bits, byte i at
// bit i % 64 of word i / 64) adds bytes to be kept as read for one attempt:
// the search for a rival holds the bytes a first result changed, so that the
// decoder has to explain the damage some other way.
enum { ECC_AREA_WORDS = (ECC_AREA_BYTES + 63) / 64 };
struct EccKnownBytes {
    int first[2];
    int count[2];
    const uint64_t *held = nullptr;
};

// Is area byte at in one of the runs of known (held bytes aside)?
inline bool InKnownRuns(const EccKnownBytes &known, int at)
{
    for (int i = 0; i < 2; ++i)
        if (at >= known.first[i] && at < known.first[i] + known.count[i])
            return true;
    return false;
}

// Is area byte at one the decoder never changes?
inline bool IsKnownByte(const EccKnownBytes &known, int at)
{
    return InKnownRuns(known, at) || (known.held && (known.held[at >> 6] >> (at & 63) & 1) != 0);
}

// The syndromes of the area as stored and what the decoder keeps with them:
// the position of the single error each codeword's syndromes describe (or
// -1), one bit for each codeword that has one, and how many codewords fail
// (all of them; the P codewords of each plane). Computed once
// (PrepareAreaSyndromes) and handed to every attempt.
struct EccAreaSyndromes {
    uint8_t p[ECC_P_SYNDROME_BYTES];
    uint8_t q[ECC_Q_SYNDROME_BYTES];
    int8_t pSingle[ECC_P_CODEWORDS];
    int8_t qSingle[ECC_Q_CODEWORDS];
    uint64_t pLocated[2];
    uint64_t qLocated;
    int failing;
    int failingP[2];
};

// The syndromes of h[0..2339] and all that goes with them.
void PrepareAreaSyndromes(const uint8_t *h, EccAreaSyndromes &s);

// The ways of decoding, each from the area as stored. A pattern that
// misleads one (a codeword of one direction that mimics a single error before
// the other direction has fixed its bytes; a dropout that reads as a
// consistent all-zero codeword) rarely misleads them all.
enum EccAttempt {
    ECC_GRADED_P_FIRST,    // single errors by trust, erasures once those stall
    ECC_GRADED_Q_FIRST,
    ECC_BOLD_P_FIRST,      // the same without the trust levels
    ECC_BOLD_Q_FIRST,
    ECC_PLAIN_P_FIRST,     // a drive's single-error iteration, no erasures
    ECC_PLAIN_Q_FIRST,
    ECC_CROSSINGS_P_FIRST, // the bold ones with all-zero codewords as suspects,
    ECC_CROSSINGS_Q_FIRST, // and erasures where exactly two suspect codewords
                           // of a plane cross the others
    ECC_DECODE_ATTEMPTS,
    ECC_CAUTIOUS_P_FIRST = ECC_DECODE_ATTEMPTS, // the graded levels and
                           // erasures only, never a bold correction: the
                           // rival search's quick look (an unchecked
                           // correction there only circles)
};

// Corrects h in place with the two codes in the given way; s holds the
// syndromes of h as given. The caller starts each attempt from a fresh copy
// and judges each result by the EDC. Returns 0 when every P and Q syndrome
// of the result is zero; the bytes may then still be wrong (a miscorrection
// onto another codeword), which only the EDC can tell. Otherwise h holds a
// partial attempt, to be discarded, and the result is the fewest codewords
// that failed at once during the attempt: how near it came. Past
// ECC_HOPELESS_FAILING after ECC_GRADED_P_FIRST the other graded and bold
// orders are not worth their time (measured: on random damage none of them
// ever rescued a sector that the first left with more than 17 failing
// codewords).
// *used (unless null) receives the ECC_USED_* bits of what the attempt made
// use of: the erasure step changed bytes, the crossings did, a P codeword
// read as all zeros was taken as a suspect. The ways differ only in those,
// so an attempt that used none of what sets it apart from a plainer way
// ran that way's course to the same result: ECC_CROSSINGS_* without
// ECC_USED_CROSSINGS and ECC_USED_ZERO_SUSPECTS is ECC_BOLD_* of its order,
// and ECC_BOLD_* without ECC_USED_ERASURE_STEP is ECC_PLAIN_*.
enum { ECC_HOPELESS_FAILING = 32 };
enum { ECC_USED_ERASURE_STEP = 1, ECC_USED_CROSSINGS = 2, ECC_USED_ZERO_SUSPECTS = 4 };
int DecodeEccArea(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, int attempt,
                  unsigned *used = nullptr);

// A run of area bytes taken as erasures: a scratch or a dropout wipes
// consecutive bytes. ECC_BURST_MAX_BYTES is the longest run whose erasures
// the two codes still fill (up to three in each P codeword).
struct EccWindow {
    int first, count;
};
enum { ECC_BURST_MAX_BYTES = 240, ECC_BURST_MAX_WINDOWS = 2 };

// Where a burst would lie, from the bytes that the P codewords with a single
// error point at (a burst of 87..171 bytes leaves such codewords across its
// middle): at most ECC_BURST_MAX_WINDOWS windows into windows, their number
// returned; 0 when those bytes do not cluster as a burst's do.
int PlaceBurstWindows(const EccAreaSyndromes &s, const EccKnownBytes &known, EccWindow windows[ECC_BURST_MAX_WINDOWS]);

// Where a burst too long for PlaceBurstWindows would lie (every P codeword
// with two wrong bytes or more), from the Q codewords with two wrong bytes
// side by side: one window into window and 1, or 0 when none is found.
int PlaceLongBurstWindow(const EccAreaSyndromes &s, const EccKnownBytes &known, EccWindow &window);

// Fills the bytes of window (never a known one) from the checks of both
// codes, codeword by codeword while one has at most two of them unfilled,
// then corrects what remains as ECC_GRADED_P_FIRST does. Result as for
// DecodeEccArea.
int DecodeEccBurst(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s, EccWindow window);

// Takes every byte where a failing P codeword crosses a failing Q codeword,
// and the Q parity of each failing Q codeword (never a known byte), as an
// erasure, fills what the checks of both codes
// fill, then corrects what remains as ECC_GRADED_P_FIRST does. Result as
// for DecodeEccArea.
int DecodeEccCrossings(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s);

// Takes the area bytes of erased (ECC_AREA_BYTES bits, byte i at bit i % 64
// of word i / 64; known bytes aside) as erasures and fills them from the
// checks of both codes, codeword by codeword while one has at most two of
// them unfilled, until no codeword changes; nothing else is corrected, so a
// wrong byte outside erased leaves its codewords failing. Returns how many
// codewords fail then: 0 when every P and Q check holds.
int DecodeEccErasures(uint8_t *h, const EccKnownBytes &known, const EccAreaSyndromes &s,
                      const uint64_t erased[ECC_AREA_WORDS]);

#endif
