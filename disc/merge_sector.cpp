// The decision for one address, in the order that trusts the codes most:
// a copy that passes, the vote, a choice per run of differing bytes, the
// parity; only then a guess, named as one.
#include "disc/merge_sector.h"
#include "disc/merge_codes.h"
#include "disc/merge_runs.h"

#include "engine/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::array<uint8_t, CD_SECTOR_SIZE>;

struct Copy {
    const uint8_t *bytes;
    size_t dump;
    CodeCheck check;
};

uint64_t Bit(size_t dump) { return uint64_t{1} << dump; }

bool Alike(const uint8_t *a, const uint8_t *b) { return std::memcmp(a, b, CD_SECTOR_SIZE) == 0; }

uint64_t MaskOf(const std::vector<Copy> &copies)
{
    uint64_t mask = 0;
    for (const Copy &c : copies)
        mask |= Bit(c.dump);
    return mask;
}

// The dumps among held whose copy is bytes.
uint64_t Holders(const std::vector<Copy> &held, const uint8_t *bytes)
{
    uint64_t mask = 0;
    for (const Copy &c : held)
        if (Alike(c.bytes, bytes))
            mask |= Bit(c.dump);
    return mask;
}

// The copies the dumps hold, their codes not yet checked.
std::vector<Copy> HeldCopies(const SectorCopies &c)
{
    std::vector<Copy> held;
    for (size_t d = 0; d < c.count; ++d)
        if (c.copies[d])
            held.push_back({c.copies[d], d, CodeCheck::NO_CODE});
    return held;
}

// The copies that count: no fill (an unread sector), and no copy that
// passes only as the zero sector while another one says something else.
std::vector<Copy> Readable(const std::vector<Copy> &held)
{
    std::vector<Copy> readable, zero;
    for (const Copy &c : held)
        if (!IsFillSector(c.bytes))
            (c.check == CodeCheck::ZERO ? zero : readable).push_back(c);
    return readable.empty() ? zero : readable;
}

SectorMerge Taken(const uint8_t *bytes, MergeOutcome outcome, uint64_t from, uint8_t *out)
{
    std::memcpy(out, bytes, CD_SECTOR_SIZE);
    return {outcome, from};
}

// Every dump holds the same bytes.
SectorMerge AllAlike(const SectorCopies &c, const std::vector<Copy> &held, uint8_t *out)
{
    const Copy &first = held.front();
    if (!c.audio && IsFillSector(first.bytes))
        return Taken(first.bytes, MergeOutcome::MISSING, 0, out);
    const bool fails = !c.audio && CheckSectorCodes(first.bytes, c.address) == CodeCheck::FAIL;
    return Taken(first.bytes, fails ? MergeOutcome::KEPT : MergeOutcome::SAME, MaskOf(held), out);
}

// The copies that pass: one sector (copied), or several (a conflict: the
// one most dumps hold, the earliest on a tie). False when none passes.
bool TakePassing(const std::vector<Copy> &readable, const std::vector<Copy> &held, uint8_t *out, SectorMerge &merge)
{
    const Copy *best = nullptr;
    int bestHolders = 0;
    bool differ = false;
    for (const Copy &c : readable) {
        if (c.check != CodeCheck::PASS && c.check != CodeCheck::ZERO)
            continue;
        const int holders = std::popcount(Holders(held, c.bytes));
        differ = differ || (best && !Alike(best->bytes, c.bytes));
        if (!best || holders > bestHolders) {
            best = &c;
            bestHolders = holders;
        }
    }
    if (!best)
        return false;
    merge = Taken(best->bytes, differ ? MergeOutcome::CONFLICT : MergeOutcome::COPIED, Holders(held, best->bytes), out);
    return true;
}

// Each byte the value most copies hold; the first copy's where no value
// holds more than every other.
void Vote(const std::vector<Copy> &copies, uint8_t *out)
{
    const size_t n = copies.size();
    for (size_t p = 0; p < CD_SECTOR_SIZE; ++p) {
        uint8_t chosen = copies[0].bytes[p];
        size_t best = 0;
        bool tie = false;
        for (size_t i = 0; i < n; ++i) {
            size_t votes = 0;
            for (size_t j = 0; j < n; ++j)
                votes += copies[j].bytes[p] == copies[i].bytes[p];
            if (votes > best) {
                best = votes, chosen = copies[i].bytes[p], tie = false;
            } else if (votes == best && copies[i].bytes[p] != chosen) {
                tie = true;
            }
        }
        out[p] = tie ? copies[0].bytes[p] : chosen;
    }
}

} // namespace

SectorMerge MergeSector(const SectorCopies &c, uint8_t *out)
{
    std::vector<Copy> held = HeldCopies(c);
    if (held.empty())
        return {MergeOutcome::MISSING, 0};
    if (std::all_of(held.begin(), held.end(), [&](const Copy &k) { return Alike(k.bytes, held[0].bytes); }))
        return AllAlike(c, held, out);
    if (!c.audio)
        for (Copy &k : held)
            k.check = CheckSectorCodes(k.bytes, c.address);
    const std::vector<Copy> readable = Readable(held);
    if (readable.empty())
        return Taken(held[0].bytes, MergeOutcome::MISSING, 0, out);
    SectorMerge merge;
    if (TakePassing(readable, held, out, merge))
        return merge;
    // Every copy read alike where there is no code: as sure as a vote gets.
    const bool unanimous = std::all_of(readable.begin(), readable.end(),
                                       [&](const Copy &k) { return Alike(k.bytes, readable[0].bytes); });
    if (unanimous && readable.size() >= 2 && (c.audio || readable[0].check == CodeCheck::NO_CODE))
        return Taken(readable[0].bytes, MergeOutcome::VOTED, MaskOf(readable), out);
    Bytes guess;
    Vote(readable, guess.data());
    const CodeCheck voted = c.audio ? CodeCheck::NO_CODE : CheckSectorCodes(guess.data(), c.address);
    if (readable.size() >= 3 && (voted == CodeCheck::PASS || voted == CodeCheck::NO_CODE))
        return Taken(guess.data(), MergeOutcome::VOTED, MaskOf(readable), out);
    std::vector<const uint8_t *> bytes;
    std::vector<size_t> dumps;
    for (const Copy &k : readable)
        bytes.push_back(k.bytes), dumps.push_back(k.dump);
    if (!c.audio && MergeUnproven(c.address, bytes, dumps, guess.data(), out, merge))
        return merge;
    for (const Copy &k : readable)
        if (c.audio || k.check == CodeCheck::NO_CODE)
            return Taken(k.bytes, MergeOutcome::UNVERIFIED, Bit(k.dump), out);
    return Taken(guess.data(), MergeOutcome::LOST, MaskOf(readable), out);
}
