// The sector decoder on damaged sectors: what a scan pays for each failing
// sector it diagnoses, and a repair for each one it corrects. Items are
// sectors; every damage pattern runs over a pool of different sectors.
//   build-perf/bench/decode_bench
#include <dravonis/codec.h>
#include "damage_classes.h"
#include "sector_pool.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kAddress = 4711;

using Damage = void (*)(uint8_t *sector, std::mt19937 &rng);

uint8_t ErrorValue(std::mt19937 &rng)
{
    return static_cast<uint8_t>(1 + rng() % 255);
}

void OneDataByte(uint8_t *s, std::mt19937 &rng)
{
    s[1000] ^= ErrorValue(rng);
}

void Burst40(uint8_t *s, std::mt19937 &rng)
{
    for (int i = 500; i < 540; ++i)
        s[i] ^= ErrorValue(rng);
}

// Needs both directions: three errors in one P codeword.
void ThreeInOneColumn(uint8_t *s, std::mt19937 &rng)
{
    for (int row : {2, 11, 22})
        s[12 + 86 * row + 60] ^= ErrorValue(rng);
}

// Four errors no codeword corrects alone: filled as erasures.
void Rectangle(uint8_t *s, std::mt19937 &rng)
{
    for (int column : {5, 20})
        for (int diagonal : {3, 10})
            s[12 + 86 * ((diagonal + column) % 26) + 2 * column] ^= ErrorValue(rng);
}

// Data intact, EDC damaged: the parity proves the data right.
void EdcOnly(uint8_t *s, std::mt19937 &rng)
{
    s[2073] ^= ErrorValue(rng);
}

// Beyond the code: every attempt runs to its end and is refused.
void Scattered400(uint8_t *s, std::mt19937 &rng)
{
    for (int n = 0; n < 400; ++n)
        s[16 + rng() % (CD_SECTOR_SIZE - 16)] ^= ErrorValue(rng);
}

// An edit: new data, stale codes; longer than any burst the codes fill (a
// contiguous edit of up to 240 bytes reads as a burst and is undone).
void Edit400(uint8_t *s, std::mt19937 &rng)
{
    for (int i = 600; i < 1000; ++i)
        s[i] = static_cast<uint8_t>(rng());
}

// Built sectors of one kind, each damaged the same way.
struct Pool : SectorPool {
    Pool(int kind, Damage damage)
    {
        std::mt19937 rng(1);
        for (int i = 0; i < kPool; ++i) {
            uint8_t *s = Sector(i);
            BuildSector(s, kind, static_cast<int>(kAddress));
            damage(s, rng);
        }
    }
};

void BM_Diagnose(benchmark::State &state, int kind, Damage damage)
{
    Pool pool(kind, damage);
    const auto diagnose = kind == SECTOR_MODE1 ? DiagnoseMode1Sector : DiagnoseForm1Sector;
    int i = 0;
    for (auto _ : state) {
        int bytes;
        benchmark::DoNotOptimize(diagnose(pool.Sector(i), kAddress, &bytes));
        benchmark::DoNotOptimize(bytes);
        if (++i == kPool)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Includes copying the damaged sector into the buffer it corrects.
void BM_Correct(benchmark::State &state, int kind, Damage damage)
{
    Pool pool(kind, damage);
    const auto correct = kind == SECTOR_MODE1 ? CorrectMode1Sector : CorrectForm1Sector;
    uint8_t work[CD_SECTOR_SIZE];
    int i = 0;
    for (auto _ : state) {
        memcpy(work, pool.Sector(i), CD_SECTOR_SIZE);
        benchmark::DoNotOptimize(correct(work, kAddress));
        benchmark::ClobberMemory();
        if (++i == kPool)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Erasure maps: the bytes a caller knows may be wrong, every one of them
// damaged in the pool's sectors.
using Erasures = void (*)(uint8_t *map);

void Erase(uint8_t *map, int at)
{
    map[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
}

// The rectangle's four bytes, which the plain decoder needs erasures for.
void RectangleErasures(uint8_t *map)
{
    for (int column : {5, 20})
        for (int diagonal : {3, 10})
            Erase(map, 12 + 86 * ((diagonal + column) % 26) + 2 * column);
}

// Two bytes in every P codeword: 172, the most the P checks fill alone.
void TwoPerPErasures(uint8_t *map)
{
    for (int k = 0; k < 86; ++k)
        for (int row : {(k * 7) % 26, (k * 7 + 13) % 26})
            Erase(map, 12 + 86 * row + k);
}

// Three rows: three erasures on every codeword of both directions, refused.
void ThreeRowsErasures(uint8_t *map)
{
    for (int at = 12 + 86 * 6; at < 12 + 86 * 9; ++at)
        Erase(map, at);
}

// Includes copying the damaged sector into the buffer it corrects.
void BM_CorrectErasures(benchmark::State &state, Erasures erasures)
{
    uint8_t map[ERASURE_MAP_BYTES] = {};
    erasures(map);
    SectorPool pool;
    std::mt19937 rng(1);
    for (int i = 0; i < kPool; ++i) {
        uint8_t *s = pool.Sector(i);
        BuildSector(s, SECTOR_MODE2_FORM1, static_cast<int>(kAddress));
        for (int at = 0; at < CD_SECTOR_SIZE; ++at)
            if ((map[at / 8] >> (at % 8) & 1) != 0)
                s[at] ^= ErrorValue(rng);
    }
    uint8_t work[CD_SECTOR_SIZE];
    int i = 0;
    for (auto _ : state) {
        memcpy(work, pool.Sector(i), CD_SECTOR_SIZE);
        benchmark::DoNotOptimize(CorrectSectorErasures(work, SECTOR_MODE2_FORM1, kAddress, map));
        benchmark::ClobberMemory();
        if (++i == kPool)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

struct Pattern {
    const char *name;
    Damage damage;
};

const Pattern kPatterns[] = {
    {"one_byte", OneDataByte},
    {"burst40", Burst40},
    {"three_in_column", ThreeInOneColumn},
    {"rectangle", Rectangle},
    {"edc_only", EdcOnly},
    {"uncorrectable400", Scattered400},
    {"edit400", Edit400},
    // The classes of bench/restore_rates, each sector damaged anew.
    {"burst87_129", damage::Burst87To129},
    {"burst130_200", damage::Burst130To200},
    {"zeroed_p", damage::ZeroedPCodeword},
    {"zeroed_q", damage::ZeroedQCodeword},
    {"two_p_of_a_plane", damage::TwoPCodewordsOfAPlane},
    {"codewords2_3", damage::TwoOrThreeCodewords},
    {"random41_60", damage::Random41To60},
};

const bool kRegistered = [] {
    for (const Pattern &p : kPatterns) {
        benchmark::RegisterBenchmark((std::string("BM_DiagnoseForm1/") + p.name).c_str(), BM_Diagnose,
                                     int{SECTOR_MODE2_FORM1}, p.damage);
    }
    for (const Pattern &p : kPatterns) {
        benchmark::RegisterBenchmark((std::string("BM_CorrectForm1/") + p.name).c_str(), BM_Correct,
                                     int{SECTOR_MODE2_FORM1}, p.damage);
    }
    benchmark::RegisterBenchmark("BM_DiagnoseMode1/one_byte", BM_Diagnose, int{SECTOR_MODE1}, OneDataByte);
    benchmark::RegisterBenchmark("BM_DiagnoseMode1/uncorrectable400", BM_Diagnose, int{SECTOR_MODE1},
                                 Scattered400);
    benchmark::RegisterBenchmark("BM_CorrectErasuresForm1/rectangle", BM_CorrectErasures, RectangleErasures);
    benchmark::RegisterBenchmark("BM_CorrectErasuresForm1/two_per_p", BM_CorrectErasures, TwoPerPErasures);
    benchmark::RegisterBenchmark("BM_CorrectErasuresForm1/three_rows", BM_CorrectErasures, ThreeRowsErasures);
    return true;
}();

} // namespace
