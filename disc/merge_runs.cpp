// The choice per run and the parity, for a sector no copy proves.
#include "disc/merge_runs.h"

#include "disc/merge_codes.h"

#include <dravonis/codec.h>

#include <array>
#include <cstring>

namespace {

using Bytes = std::array<uint8_t, CD_SECTOR_SIZE>;

uint64_t Bit(size_t dump) { return uint64_t{1} << dump; }

// Bytes where the copies differ, one run after another; options: the
// copies whose bytes there differ from every earlier option's.
struct Run {
    size_t first, count;
    std::vector<size_t> options;
};

bool DiffersAt(const std::vector<const uint8_t *> &copies, size_t p)
{
    for (size_t i = 1; i < copies.size(); ++i)
        if (copies[i][p] != copies[0][p])
            return true;
    return false;
}

std::vector<Run> DifferingRuns(const std::vector<const uint8_t *> &copies)
{
    std::vector<Run> runs;
    for (size_t p = 0; p < CD_SECTOR_SIZE; ++p) {
        if (!DiffersAt(copies, p))
            continue;
        if (!runs.empty() && runs.back().first + runs.back().count == p)
            ++runs.back().count;
        else
            runs.push_back({p, 1, {}});
    }
    for (Run &r : runs)
        for (size_t i = 0; i < copies.size(); ++i) {
            bool seen = false;
            for (size_t o : r.options)
                seen = seen || std::memcmp(copies[o] + r.first, copies[i] + r.first, r.count) == 0;
            if (!seen)
                r.options.push_back(i);
        }
    return runs;
}

// How many ways the runs can be chosen, counted up to one past the limit.
uint64_t Combinations(const std::vector<Run> &runs)
{
    uint64_t n = 1;
    for (const Run &r : runs) {
        n *= r.options.size();
        if (n > MERGE_MAX_COMBINATIONS)
            return MERGE_MAX_COMBINATIONS + 1;
    }
    return n;
}

// The sectors that passed: the first, whether another one passed too, and
// the dumps whose bytes reach the first.
struct Found {
    bool any = false, twice = false;
    Bytes bytes{};
    uint64_t from = 0;
};

void Consider(const uint8_t *candidate, uint32_t address, uint64_t from, Found &found)
{
    if (CheckSectorCodes(candidate, address) != CodeCheck::PASS)
        return;
    if (!found.any) {
        std::memcpy(found.bytes.data(), candidate, CD_SECTOR_SIZE);
        found.any = true;
        found.from = from;
    } else if (std::memcmp(found.bytes.data(), candidate, CD_SECTOR_SIZE) != 0) {
        found.twice = true;
    } else {
        found.from |= from;
    }
}

// Every choice of one option a run, as an odometer over the runs.
void SearchCombinations(uint32_t address, const std::vector<const uint8_t *> &copies, const std::vector<size_t> &dumps,
                        const std::vector<Run> &runs, Found &found)
{
    Bytes candidate;
    std::memcpy(candidate.data(), copies[0], CD_SECTOR_SIZE);
    std::vector<size_t> digit(runs.size(), 0);
    for (;;) {
        uint64_t from = 0;
        for (size_t r = 0; r < runs.size(); ++r)
            from |= Bit(dumps[runs[r].options[digit[r]]]);
        Consider(candidate.data(), address, from, found);
        size_t r = 0;
        for (; r < runs.size(); ++r) {
            digit[r] = (digit[r] + 1) % runs[r].options.size();
            const Run &run = runs[r];
            std::memcpy(candidate.data() + run.first, copies[run.options[digit[r]]] + run.first, run.count);
            if (digit[r] != 0)
                break;
        }
        if (r == runs.size())
            return;
    }
}

// The bytes where the copies differ, as the codec takes erasures.
using ErasureMap = std::array<uint8_t, ERASURE_MAP_BYTES>;

ErasureMap Erasures(const std::vector<Run> &runs)
{
    ErasureMap map{};
    for (const Run &r : runs)
        for (size_t p = r.first; p < r.first + r.count; ++p)
            map[p / 8] |= static_cast<uint8_t>(1u << (p % 8));
    return map;
}

// The kind whose parity covers bytes, or -1 for one without parity.
int ParityKind(const uint8_t *bytes)
{
    if (bytes[CD_MODE_OFFSET] == 1)
        return SECTOR_MODE1;
    if (bytes[CD_MODE_OFFSET] == 2 && IsForm1Sector(bytes))
        return SECTOR_MODE2_FORM1;
    return -1;
}

// The parity on bytes: filling the bytes where the copies differ as
// erasures, and correcting plainly; each result checked.
void CorrectCandidate(const uint8_t *bytes, const ErasureMap &erasures, uint32_t address, uint64_t from,
                      Found &found)
{
    const int kind = ParityKind(bytes);
    if (kind < 0)
        return;
    Bytes s;
    std::memcpy(s.data(), bytes, CD_SECTOR_SIZE);
    if (CorrectSectorErasures(s.data(), kind, address, erasures.data()) >= 0)
        Consider(s.data(), address, from, found);
    std::memcpy(s.data(), bytes, CD_SECTOR_SIZE);
    const int changed = kind == SECTOR_MODE1 ? CorrectMode1Sector(s.data(), address)
                                             : CorrectForm1Sector(s.data(), address);
    if (changed >= 0)
        Consider(s.data(), address, from, found);
}

// What was found: one sector, or two that the codes cannot tell apart (the
// guess written, lost).
bool Decided(const Found &found, MergeOutcome outcome, const uint8_t *guess, const std::vector<size_t> &dumps,
             uint8_t *out, SectorMerge &merge)
{
    uint64_t all = 0;
    for (size_t d : dumps)
        all |= Bit(d);
    std::memcpy(out, found.twice ? guess : found.bytes.data(), CD_SECTOR_SIZE);
    merge = found.twice ? SectorMerge{MergeOutcome::LOST, all} : SectorMerge{outcome, found.from};
    return true;
}

} // namespace

bool MergeUnproven(uint32_t address, const std::vector<const uint8_t *> &copies, const std::vector<size_t> &dumps,
                   const uint8_t *guess, uint8_t *out, SectorMerge &merge)
{
    const std::vector<Run> runs = DifferingRuns(copies);
    Found combined;
    if (Combinations(runs) <= MERGE_MAX_COMBINATIONS)
        SearchCombinations(address, copies, dumps, runs, combined);
    if (combined.any)
        return Decided(combined, MergeOutcome::COMBINED, guess, dumps, out, merge);
    uint64_t all = 0;
    for (size_t d : dumps)
        all |= Bit(d);
    Found corrected;
    const ErasureMap erasures = Erasures(runs);
    CorrectCandidate(guess, erasures, address, all, corrected);
    for (size_t i = 0; i < copies.size(); ++i)
        CorrectCandidate(copies[i], erasures, address, Bit(dumps[i]), corrected);
    if (corrected.any)
        return Decided(corrected, MergeOutcome::CORRECTED, guess, dumps, out, merge);
    return false;
}
