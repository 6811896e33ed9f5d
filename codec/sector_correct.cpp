// Correction and diagnosis of Mode 1 and Form 1 sectors: what the builder
// rebuilds from the address (sync, header) is written first, bytes whose
// value is known are set to it, the product code corrects the rest on a
// copy, and only a result that the builder itself would leave unchanged
// (EDC and parity consistent) replaces the caller's sector.
#include <dravonis/codec.h>
#include "codec/ecc_decode.h"

#include <string.h>

namespace {

struct SectorCode {
    int kind;
    int edcFirst, edcLast; // range the EDC covers; the EDC itself follows it
    int dataLast;          // user data (and subheader) is 16..dataLast
    int zeroFirst, zeroCount; // area bytes that the parity saw as zero
    int (*verify)(const uint8_t *, uint32_t); // EDC, parity and every fixed byte
    // Form 1 parity covers a zero header, and the EDC of zeros is zero: the
    // sector whose bytes 16..2351 are all zero passes every check at every
    // address, and a dropout (bytes read as zero) pulls sparse sectors
    // towards it.
    bool zeroSectorPasses;
};

int VerifyForm1(const uint8_t *sector, uint32_t address)
{
    return VerifyForm1Sector(sector, address);
}

// Form 1: the parity saw a zero header. Mode 1: the real header, and the
// eight zero bytes 2068..2075 (area 2056..2063).
constexpr SectorCode kForm1 = {SECTOR_MODE2_FORM1, 16, 2071, 2071, 0, 4, VerifyForm1, true};
constexpr SectorCode kMode1 = {SECTOR_MODE1, 0, 2063, 2063, 2056, 8, VerifyMode1Sector, false};

// A result that changes more bytes than this is checked for a rival before
// it is kept. Two sound sectors differ in ECC_MIN_DISTANCE bytes or more;
// the nearest two built (a P column solved to keep the EDC, with its
// parity: tests/codec/twin_sectors.h) differ in 18, so a result that
// changed 9 may have a rival nearer than itself.
constexpr int RIVAL_RADIUS = 8;

// The held decodings of a rival search run where at most this many
// codewords fail. Measured on sectors between two sound ones: every rival
// they reached lay within 16 failing codewords (a sound sector a few bytes
// away differs in a few codewords); beyond that, as on every class of
// heavy damage, they reached none and cost as much as an attempt each.
constexpr int RIVAL_MAX_FAILING = 24;

bool AllZero(const uint8_t *bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

bool StoredEdcMatches(const uint8_t *sector, const SectorCode &code)
{
    const uint8_t *at = sector + code.edcLast + 1;
    const uint32_t stored = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    return ComputeEdc(sector, code.edcFirst, code.edcLast) == stored;
}

int CountChanged(const uint8_t *a, const uint8_t *b, int first, int last)
{
    int changed = 0;
    for (int i = first; i <= last; ++i)
        changed += a[i] != b[i];
    return changed;
}

// The sectors that the decoding attempts reach and that pass every check.
// The first is kept in out (sync and header already written); a second one
// that differs makes the sector ambiguous: the parity and the EDC cannot
// tell which of the two was recorded.
class Candidates {
public:
    Candidates(const SectorCode &code, uint32_t address, const uint8_t *h0, uint8_t *out)
        : code_(code), address_(address), h0_(h0), out_(out)
    {
    }

    // Judges a decoded area h (sector bytes 12..2351; its first four, the
    // header as the parity saw it, are not copied): true when it passes.
    bool Offer(const uint8_t *h, bool qFirst = false)
    {
        if (kept_)
            return OfferRival(h);
        if (found_ && Same(h)) {
            (qFirst ? byQ_ : byP_) = true;
            return true;
        }
        if (!Passes(h))
            return false;
        if (found_) {
            ambiguous_ = true;
            return true;
        }
        memcpy(out_ + 16, h + 4, ECC_AREA_BYTES - 4);
        found_ = true;
        (qFirst ? byQ_ : byP_) = true;
        changed_ = Distance(h);
        if (IsZeroSector(h) && !ZeroSectorAllowed(changed_))
            ambiguous_ = true;
        return true;
    }

    // Judges what a rival search reached: a second sound sector that the
    // first result is not clearly nearer than (at most half as far) makes
    // the sector ambiguous; the zero sector, where it is no result, is no
    // rival either. True when it passes.
    bool OfferRival(const uint8_t *h)
    {
        if (Same(h))
            return true;
        if (!Passes(h))
            return false;
        const int distance = Distance(h);
        if (2 * changed_ > distance && (!IsZeroSector(h) || ZeroSectorAllowed(distance)))
            ambiguous_ = true;
        return true;
    }

    // Takes the sector already in out (the stored data, which its EDC
    // confirms, with its codes rebuilt) as the result: whatever an attempt
    // reaches is then a rival.
    void Keep()
    {
        found_ = kept_ = true;
        changed_ = Distance(out_ + 12);
    }

    // Two different sectors that pass the P and Q checks differ in at least
    // ECC_MIN_DISTANCE bytes. A result that changed fewer than half as many
    // bytes of the stored area is therefore the only sector that near:
    // whatever else an attempt could reach lies farther from what was read.
    bool FoundUnique() const { return found_ && !ambiguous_ && 2 * changed_ < ECC_MIN_DISTANCE; }

    // Nothing another attempt reaches can change the outcome: the result
    // has no rival, or a second one has already made the sector ambiguous,
    // or a P-first and a Q-first order both reached it (the orders that a
    // sector between two sound ones splits between) and, changing more
    // than RIVAL_RADIUS bytes, it faces the rival search anyway.
    bool Decided() const { return FoundUnique() || ambiguous_ || (byP_ && byQ_ && changed_ > RIVAL_RADIUS); }

    bool Found() const { return found_; }
    bool Ambiguous() const { return ambiguous_; }
    int Changed() const { return changed_; }

    // The result as an area (its first four bytes are the header as the
    // address gives it, not as the parity saw it).
    const uint8_t *ResultArea() const { return out_ + 12; }

private:
    bool Same(const uint8_t *h) const { return memcmp(out_ + 16, h + 4, ECC_AREA_BYTES - 4) == 0; }

    bool Passes(const uint8_t *h) const
    {
        uint8_t trial[CD_SECTOR_SIZE];
        memcpy(trial, out_, 16);
        memcpy(trial + 16, h + 4, ECC_AREA_BYTES - 4);
        return code_.verify(trial, address_) != 0;
    }

    int Distance(const uint8_t *h) const
    {
        int changed = 0;
        for (int i = 4; i < ECC_AREA_BYTES; ++i)
            changed += h[i] != h0_[i];
        return changed;
    }

    bool IsZeroSector(const uint8_t *h) const { return code_.zeroSectorPasses && AllZero(h + 4, ECC_AREA_BYTES - 4); }

    // The zero sector passes at every address, and a dropout reads as zeros,
    // so zeros that were read prove nothing: it is kept only where the
    // sector's own subheader copies say it is one (both zero) and only a few
    // stray bytes stand between it and what was read.
    bool ZeroSectorAllowed(int distance) const
    {
        return AllZero(h0_ + 4, CD_SUBHEADER_SIZE) && distance <= RIVAL_RADIUS;
    }

    const SectorCode &code_;
    const uint32_t address_;
    const uint8_t *h0_; // the area as stored
    uint8_t *out_;
    bool found_ = false, ambiguous_ = false, kept_ = false;
    bool byP_ = false, byQ_ = false; // the result was reached P first, Q first
    int changed_ = 0; // bytes of the area the first result changed
};

// Runs every decoding attempt that applies to the area h0 and offers each
// result that clears every syndrome, so that a second sector that passes
// every check shows up. Not all of them apply:
// - past ECC_HOPELESS_FAILING after the first graded order, the bold orders
//   and the second graded one never rescue a sector;
// - burst windows only where the syndromes place a burst, and the wider
//   window only where the first one fails; the window of a burst too long
//   for those (PlaceLongBurstWindow) only where every other way fails.
// Stopping at the first result that passes would miss the other: on a
// sector a few bytes from two of them, the P-first orders may reach one
// and the Q-first orders the other. A result too near to have a rival
// (Candidates::FoundUnique), a second one (the sector is then ambiguous
// whatever the rest reach), one that both a P-first and a Q-first order
// reached, or a filled burst too long for the other ways, ends the search;
// the last two are then checked by the rival search (SearchRivals).
// Measured (bench/README.md): ending there changed no outcome on any class
// of damage or sector between two sound ones, and halved the cost of
// bursts and scattered bytes.
void Decode(const uint8_t *h0, const EccKnownBytes &known, const EccAreaSyndromes &syndromes, Candidates &candidates)
{
    uint8_t h[ECC_AREA_BYTES];
    // Returns the fewest failing codewords (0 and an offer when all clear).
    const auto attempt = [&](int way, unsigned *used) {
        memcpy(h, h0, sizeof h);
        const int failing = DecodeEccArea(h, known, syndromes, way, used);
        if (failing == 0)
            candidates.Offer(h, way % 2 == 1);
        return failing;
    };
    const bool hopeless = attempt(ECC_GRADED_P_FIRST, nullptr) > ECC_HOPELESS_FAILING;
    if (!hopeless && !candidates.Decided())
        attempt(ECC_GRADED_Q_FIRST, nullptr);
    // A burst placed by the syndromes and filled as erasures: where it is
    // longer than the plain P pass corrects (two wrong bytes in some P
    // codeword), the other orders only fail on it, and the rival search
    // follows.
    EccWindow windows[ECC_BURST_MAX_WINDOWS];
    const int count = candidates.Decided() ? 0 : PlaceBurstWindows(syndromes, known, windows);
    for (int i = 0; i < count; ++i) {
        memcpy(h, h0, sizeof h);
        if (DecodeEccBurst(h, known, syndromes, windows[i]) == 0 && candidates.Offer(h)) {
            if (candidates.Changed() > ECC_P_CODEWORDS)
                return;
            break;
        }
    }
    // The crossings first: where they used nothing of their own, the bold
    // order ran the same course, and where that used no erasure either, so
    // did the plain one (ECC_USED_*); those are not run again.
    for (int qFirst = 0; qFirst < 2 && !candidates.Decided(); ++qFirst) {
        unsigned used = 0;
        attempt(ECC_CROSSINGS_P_FIRST + qFirst, &used);
        // used: of the bold course, once that has run (in either form)
        bool boldRan = (used & (ECC_USED_CROSSINGS | ECC_USED_ZERO_SUSPECTS)) == 0;
        if (!boldRan && !hopeless && !candidates.Decided()) {
            attempt(ECC_BOLD_P_FIRST + qFirst, &used);
            boldRan = true;
        }
        if ((!boldRan || (used & ECC_USED_ERASURE_STEP)) && !candidates.Decided())
            attempt(ECC_PLAIN_P_FIRST + qFirst, nullptr);
    }
    if (candidates.Decided())
        return;
    EccWindow window;
    if (PlaceLongBurstWindow(syndromes, known, window)) {
        memcpy(h, h0, sizeof h);
        if (DecodeEccBurst(h, known, syndromes, window) == 0)
            candidates.Offer(h);
    }
}

// One bit for each area byte in which a and b differ (byte i: bit i % 64 of
// bits[i / 64]).
void DifferingBytes(const uint8_t *a, const uint8_t *b, uint64_t bits[ECC_AREA_WORDS])
{
    for (int w = 0; w < ECC_AREA_WORDS; ++w) {
        const int first = 64 * w, count = ECC_AREA_BYTES - first < 64 ? ECC_AREA_BYTES - first : 64;
        uint64_t word = 0;
        for (int i = 0; i < count; ++i)
            word |= static_cast<uint64_t>(a[first + i] != b[first + i]) << i;
        bits[w] = word;
    }
}

// A result that changed more than RIVAL_RADIUS bytes may not be the
// nearest sound sector: an iterative decoder follows the first codewords
// it trusts, and a sector between two sound ones leads it to either. The
// hypothesis the result rejected is decoded afresh: that the bytes it
// changed were right as read (held, so the decoder has to explain the
// damage some other way: with the graded levels, and with erasures where
// the failing codewords cross). A second sound sector reached, unless the
// result is at most half as far, makes the sector ambiguous. (Zero runs
// the result kept, taken as windows of erasures, were tried too: on no
// class of damage did they reach a rival the other checks had not, and
// they cost 2 to 8 us on every sparse sector.)
void SearchRivals(const uint8_t *h0, const EccKnownBytes &known, const EccAreaSyndromes &syndromes,
                  Candidates &candidates)
{
    uint8_t h[ECC_AREA_BYTES];
    if (syndromes.failing <= RIVAL_MAX_FAILING) {
        uint64_t held[ECC_AREA_WORDS];
        DifferingBytes(candidates.ResultArea(), h0, held);
        held[0] &= ~uint64_t{15}; // the header, as the parity saw it
        EccKnownBytes holding = known;
        holding.held = held;
        memcpy(h, h0, sizeof h);
        if (DecodeEccArea(h, holding, syndromes, ECC_CAUTIOUS_P_FIRST) == 0)
            candidates.OfferRival(h);
        memcpy(h, h0, sizeof h);
        if (!candidates.Ambiguous() && DecodeEccCrossings(h, holding, syndromes) == 0)
            candidates.OfferRival(h);
    }
}

// Does the stored EDC confirm the data? The EDC of zeros is zero: where the
// zero sector passes, data and EDC read as zeros confirm nothing unless the
// parity reads as zeros too (the zero sector itself).
bool EdcConfirmsData(const uint8_t *sector, const SectorCode &code)
{
    if (!StoredEdcMatches(sector, code))
        return false;
    const int edcEnd = code.edcLast + 1 + CD_EDC_SIZE;
    return !code.zeroSectorPasses || !AllZero(sector + 16, edcEnd - 16) ||
           AllZero(sector + edcEnd, CD_SECTOR_SIZE - edcEnd);
}

// What every correction starts from: out, the sector with the sync and the
// header of the address; h0, its area as the parity saw it (the header as
// the address gives it, or zero, and the zero bytes zero). Returns those
// bytes as known: the decoder keeps them.
EccKnownBytes PrepareArea(const uint8_t *sector, const SectorCode &code, uint32_t address, uint8_t *out,
                          uint8_t h0[ECC_AREA_BYTES])
{
    memcpy(out, sector, CD_SECTOR_SIZE);
    memcpy(out, SyncPattern, sizeof SyncPattern);
    WriteSectorHeader(out, code.kind, address);
    memcpy(h0, sector + 12, ECC_AREA_BYTES);
    memcpy(h0, out + 12, 4);
    memset(h0 + code.zeroFirst, 0, static_cast<size_t>(code.zeroCount));
    return {{0, code.zeroFirst}, {4, code.zeroCount}};
}

// Writes the restored sector into out. Returns the bytes of 16..2351 that
// differ from the stored sector, or -1; dataChanged tells whether any of
// them is user data; ambiguous tells whether -1 came from two results that
// both pass (or a result the codes cannot tell from another).
int Restore(const uint8_t *sector, const SectorCode &code, uint32_t address, uint8_t *out, bool &dataChanged,
            bool &ambiguous)
{
    ambiguous = false;
    uint8_t h0[ECC_AREA_BYTES];
    const EccKnownBytes known = PrepareArea(sector, code, address, out, h0);
    Candidates candidates(code, address, h0, out);
    const bool kept = EdcConfirmsData(out, code);
    if (kept) {
        // The data passes its own check: keep it, and rebuild its codes. A
        // difference that leaves the EDC as it was (a column solved for it,
        // with its parity) passes that check too, so a rebuild that changes
        // more than RIVAL_RADIUS bytes is held against what the parity
        // reaches.
        BuildSector(out, code.kind, address);
        candidates.Keep();
    }
    if (!kept || candidates.Changed() > RIVAL_RADIUS) {
        EccAreaSyndromes syndromes;
        PrepareAreaSyndromes(h0, syndromes);
        Decode(h0, known, syndromes, candidates);
        if (candidates.Found() && !candidates.Ambiguous() && candidates.Changed() > RIVAL_RADIUS)
            SearchRivals(h0, known, syndromes, candidates);
    }
    ambiguous = candidates.Ambiguous();
    if (!candidates.Found() || ambiguous) {
        memcpy(out, sector, CD_SECTOR_SIZE);
        return -1;
    }
    dataChanged = memcmp(out + 16, sector + 16, static_cast<size_t>(code.dataLast - 15)) != 0;
    return CountChanged(out, sector, 16, CD_SECTOR_SIZE - 1);
}

int Correct(uint8_t *sector, const SectorCode &code, uint32_t address)
{
    uint8_t out[CD_SECTOR_SIZE];
    bool dataChanged = false, ambiguous = false;
    const int changed = Restore(sector, code, address, out, dataChanged, ambiguous);
    if (changed >= 0)
        memcpy(sector, out, CD_SECTOR_SIZE);
    return changed;
}

// The erasure map of a sector (byte i at bit i % 8 of map[i / 8]) as one
// over its area: sector byte 12 on.
void AreaErasures(const uint8_t *map, uint64_t erased[ECC_AREA_WORDS])
{
    memset(erased, 0, ECC_AREA_WORDS * sizeof erased[0]);
    for (int j = 0; j < ERASURE_MAP_BYTES; ++j)
        for (unsigned bits = map[j]; bits != 0; bits &= bits - 1) {
            const int i = 8 * j + __builtin_ctz(bits) - 12;
            if (i >= 0)
                erased[i >> 6] |= uint64_t{1} << (i & 63);
        }
}

// The erasures filled from the two codes, nothing else corrected; the
// result judged as every other (EDC, parity, fixed bytes, the zero sector's
// rule). Filling erasures has one answer where it fills them all, so no
// rival is searched for.
int CorrectErasures(uint8_t *sector, const SectorCode &code, uint32_t address, const uint8_t *map)
{
    uint8_t out[CD_SECTOR_SIZE], h0[ECC_AREA_BYTES], h[ECC_AREA_BYTES];
    const EccKnownBytes known = PrepareArea(sector, code, address, out, h0);
    uint64_t erased[ECC_AREA_WORDS];
    AreaErasures(map, erased);
    EccAreaSyndromes syndromes;
    PrepareAreaSyndromes(h0, syndromes);
    memcpy(h, h0, sizeof h);
    Candidates candidates(code, address, h0, out);
    if (DecodeEccErasures(h, known, syndromes, erased) != 0 || !candidates.Offer(h) || candidates.Ambiguous())
        return -1;
    const int changed = CountChanged(out, sector, 16, CD_SECTOR_SIZE - 1);
    memcpy(sector, out, CD_SECTOR_SIZE);
    return changed;
}

int Diagnose(const uint8_t *sector, const SectorCode &code, uint32_t address, int *correctedBytes, int *ambiguous)
{
    uint8_t out[CD_SECTOR_SIZE];
    bool dataChanged = false, tied = false;
    const int changed = Restore(sector, code, address, out, dataChanged, tied);
    const int diagnosis = changed < 0     ? SECTOR_DIAGNOSIS_DATA
                          : dataChanged ? SECTOR_DIAGNOSIS_CORRECTABLE
                                        : SECTOR_DIAGNOSIS_CODES;
    if (correctedBytes)
        *correctedBytes = diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE ? changed : 0;
    if (ambiguous)
        *ambiguous = tied ? 1 : 0;
    return diagnosis;
}

} // namespace

int ComputeEccSyndromes(const uint8_t *sector, int kind, uint8_t syndromesP[ECC_P_SYNDROME_BYTES],
                        uint8_t syndromesQ[ECC_Q_SYNDROME_BYTES])
{
    if (kind != SECTOR_MODE1 && kind != SECTOR_MODE2_FORM1)
        return -1;
    uint8_t h[ECC_AREA_BYTES];
    memcpy(h, sector + 12, sizeof h);
    if (kind == SECTOR_MODE2_FORM1)
        memset(h, 0, 4);
    ComputeAreaSyndromes(h, syndromesP, syndromesQ);
    int failing = 0;
    for (int k = 0; k < ECC_P_SYNDROME_BYTES / 2; ++k)
        failing += (syndromesP[k] | syndromesP[k + ECC_P_SYNDROME_BYTES / 2]) != 0;
    for (int m = 0; m < ECC_Q_SYNDROME_BYTES / 2; ++m)
        failing += (syndromesQ[m] | syndromesQ[m + ECC_Q_SYNDROME_BYTES / 2]) != 0;
    return failing;
}

int CorrectForm1Sector(uint8_t *sector, uint32_t address)
{
    return Correct(sector, kForm1, address);
}

int CorrectMode1Sector(uint8_t *sector, uint32_t address)
{
    return Correct(sector, kMode1, address);
}

int DiagnoseForm1Sector(const uint8_t *sector, uint32_t address, int *correctedBytes)
{
    return Diagnose(sector, kForm1, address, correctedBytes, nullptr);
}

int DiagnoseMode1Sector(const uint8_t *sector, uint32_t address, int *correctedBytes)
{
    return Diagnose(sector, kMode1, address, correctedBytes, nullptr);
}

int DiagnoseForm1SectorAmbiguity(const uint8_t *sector, uint32_t address, int *correctedBytes, int *ambiguous)
{
    return Diagnose(sector, kForm1, address, correctedBytes, ambiguous);
}

int DiagnoseMode1SectorAmbiguity(const uint8_t *sector, uint32_t address, int *correctedBytes, int *ambiguous)
{
    return Diagnose(sector, kMode1, address, correctedBytes, ambiguous);
}

int CorrectSectorErasures(uint8_t *sector, int kind, uint32_t address, const uint8_t erasures[ERASURE_MAP_BYTES])
{
    if (kind == SECTOR_MODE1)
        return CorrectErasures(sector, kMode1, address, erasures);
    if (kind == SECTOR_MODE2_FORM1)
        return CorrectErasures(sector, kForm1, address, erasures);
    return -1;
}
