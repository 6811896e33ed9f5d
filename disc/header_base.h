// Do a track's own sector headers confirm the address its layout gives it?
// A pure decision over headers the caller has read: the layout of a bare
// image or of a cue sheet can be wrong (a later track's file given alone, a
// sheet from another pressing), and a repair at wrong addresses would
// rewrite every header of a good image.
#ifndef DRAVONIS_DISC_HEADER_BASE_H
#define DRAVONIS_DISC_HEADER_BASE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The address a stored sector claims. False unless bytes 0..11 are the sync
// pattern and bytes 12..14 a valid MSF: seconds 00..59 and frames 00..74 in
// BCD, minutes 00..99 in BCD or A0..F9 (minutes 100..159, as the codec
// writes them). The mode byte is not looked at. Reads bytes 0..14 only.
bool StoredHeaderAddress(const uint8_t *sector, uint32_t &address);

// One examined header, as StoredHeaderAddress read it: the sector offset
// sectors after the track's first sector claims address. Sectors whose
// header StoredHeaderAddress refuses are left out.
struct HeaderSample {
    uint32_t offset;
    uint32_t address;
};

// The samples of count consecutive raw sectors (count * 2352 bytes), the
// first of which is the track's first sector.
std::vector<HeaderSample> HeaderSamplesOf(const uint8_t *sectors, uint32_t count);

enum class HeaderBaseVerdict {
    CONFIRMED,     // most headers agree with the layout: use it
    OTHER_BASE,    // nearly all agree on another first address: use that one
    CONTRADICTED,  // they agree on nothing clearly: keep the layout, warn, and
                   // repair only if the user forces a first address
    NO_HEADERS     // no usable header among the samples: nothing to go by, so
                   // repair only if the user forces a first address
};

// How many headers of a track take part (its first sectors that have one,
// wherever they lie; fewer if the track has fewer), and how many must
// agree before the layout is overruled.
enum { HEADER_CHECK_SECTORS = 32, HEADER_REBASE_MIN_AGREEING = 4 };

struct HeaderBaseDecision {
    HeaderBaseVerdict verdict = HeaderBaseVerdict::NO_HEADERS;
    uint64_t firstAddress = 0;  // the track's first address to use
    size_t samples = 0;         // headers that took part
    size_t agreeing = 0;        // of them, those that agree with firstAddress
};

// Each sample votes for the first address it implies (address - offset).
// Votes below lowestFirstAddress (a first address that would put the file's
// first sector before address 0) count as noise. With n samples:
// - CONFIRMED when more than half vote for computedFirstAddress: a few
//   damaged headers never move a track;
// - OTHER_BASE when one other first address has at least
//   HEADER_REBASE_MIN_AGREEING votes and at least 90% of all n (so one or
//   two stray headers cannot move a track, and nearly all must agree);
// - CONTRADICTED otherwise, n > 0; NO_HEADERS when n = 0.
// firstAddress is the other base for OTHER_BASE, else computedFirstAddress.
HeaderBaseDecision DecideHeaderBase(const std::vector<HeaderSample> &samples, uint64_t computedFirstAddress,
                                    uint64_t lowestFirstAddress = 0);

#endif
