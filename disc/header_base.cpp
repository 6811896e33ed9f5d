/*
 * Turns the addresses stored in raw sector headers into votes on where a track begins.
 * HeaderSamplesOf pairs each readable header's address with its sector's index, and
 * DecideHeaderBase subtracts the one from the other and weighs the tally against the computed
 * address. No state is kept between calls.
 */
#include "disc/header_base.h"

#include <dravonis/codec.h>

#include <cstring>
#include <map>

namespace {

// A BCD byte's value, or -1; maxTens allows the codec's minutes 100..159.
int FromBcd(uint8_t byte, int maxTens)
{
    const int tens = byte >> 4, units = byte & 0x0F;
    // With maxTens 15, 0xA5 gives 10 * 10 + 5 = 105; 0x7A gives -1 for its units.
    return tens > maxTens || units > 9 ? -1 : tens * 10 + units;
}

} // namespace

bool StoredHeaderAddress(const uint8_t *sector, uint32_t &address)
{
    if (std::memcmp(sector, SyncPattern, sizeof SyncPattern) != 0)
        return false;
    const int minute = FromBcd(sector[12], 15);
    const int second = FromBcd(sector[13], 5);
    const int frame = FromBcd(sector[14], 7);
    // Seven tens still let 75..79 through FromBcd, hence the extra limit on frames.
    if (minute < 0 || second < 0 || frame < 0 || frame >= CD_SECTORS_PER_SECOND)
        return false;
    address = static_cast<uint32_t>(minute * CD_SECTORS_PER_MINUTE + second * CD_SECTORS_PER_SECOND + frame);
    return true;
}

std::vector<HeaderSample> HeaderSamplesOf(const uint8_t *sectors, uint32_t count)
{
    std::vector<HeaderSample> samples;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t address;
        if (StoredHeaderAddress(sectors + static_cast<size_t>(i) * CD_SECTOR_SIZE, address))
            samples.push_back({i, address});
    }
    return samples;
}

HeaderBaseDecision DecideHeaderBase(const std::vector<HeaderSample> &samples, uint64_t computedFirstAddress,
                                    uint64_t lowestFirstAddress)
{
    // Keyed by implied first address: offset 5 claiming 171 votes for 166. An address below its
    // offset is dropped, as the unsigned subtraction would wrap.
    std::map<uint64_t, size_t> votes;
    for (const HeaderSample &s : samples)
        if (s.address >= s.offset && s.address - s.offset >= lowestFirstAddress)
            ++votes[s.address - s.offset];

    HeaderBaseDecision decision;
    decision.samples = samples.size();
    decision.firstAddress = computedFirstAddress;
    if (samples.empty())
        return decision;
    const auto computed = votes.find(computedFirstAddress);
    decision.agreeing = computed == votes.end() ? 0 : computed->second;
    if (2 * decision.agreeing > samples.size()) {
        decision.verdict = HeaderBaseVerdict::CONFIRMED;
        return decision;
    }
    // Dropped votes still count in samples.size(): of 32 samples 29 must agree (290 >= 288), 28 do
    // not suffice. Two addresses cannot both reach 90%, so the map's order does not matter.
    for (const auto &[first, count] : votes)
        if (first != computedFirstAddress && count >= HEADER_REBASE_MIN_AGREEING && 10 * count >= 9 * samples.size()) {
            decision.verdict = HeaderBaseVerdict::OTHER_BASE;
            decision.firstAddress = first;
            decision.agreeing = count;
            return decision;
        }
    decision.verdict = HeaderBaseVerdict::CONTRADICTED;
    return decision;
}
