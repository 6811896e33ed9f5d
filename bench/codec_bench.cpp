// Fast codec routines against their reference forms on the same random
// sectors, side by side in one run. Items are sectors:
//   build-perf/bench/codec_bench --benchmark_filter=Rebuild
#include "codec.h"
#include "codec_fast.h"
#include "codec_reference.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kPool = 64; // sectors cycled through: 150 KB, in L2 like a freshly read block

struct Pool {
    std::vector<uint8_t> bytes;
    explicit Pool(bool form1Built)
        : bytes(static_cast<size_t>(kPool) * CD_SECTOR_SIZE)
    {
        std::mt19937 rng(1);
        for (auto &b : bytes)
            b = static_cast<uint8_t>(rng());
        for (int i = 0; i < kPool; ++i) {
            uint8_t *s = Sector(i);
            s[18] &= static_cast<uint8_t>(~0x20);
            memcpy(s + 20, s + 16, 4);
            if (form1Built)
                RebuildForm1SectorReference(s, 172 + i);
        }
    }
    uint8_t *Sector(int i) { return bytes.data() + static_cast<size_t>(i) * CD_SECTOR_SIZE; }
};

template <class Work>
void RunOverPool(benchmark::State &state, bool form1Built, Work work)
{
    Pool pool(form1Built);
    int i = 0;
    for (auto _ : state) {
        work(pool.Sector(i), 172 + i);
        benchmark::ClobberMemory();
        if (++i == kPool)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

template <uint32_t (*Edc)(const uint8_t *, int, int)>
void BM_EdcForm1(benchmark::State &state)
{
    RunOverPool(state, false, [](uint8_t *s, int) { benchmark::DoNotOptimize(Edc(s, CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1)); });
}

template <int (*P)(uint8_t *)>
void BM_EccP(benchmark::State &state)
{
    RunOverPool(state, false, [](uint8_t *s, int) { P(s + CD_HEADER_OFFSET); });
}

template <int (*Q)(uint8_t *)>
void BM_EccQ(benchmark::State &state)
{
    RunOverPool(state, false, [](uint8_t *s, int) { Q(s + CD_HEADER_OFFSET); });
}

template <int (*Rebuild)(uint8_t *, int)>
void BM_RebuildForm1(benchmark::State &state)
{
    RunOverPool(state, false, [](uint8_t *s, int address) { Rebuild(s, address); });
}

template <int (*Build)(uint8_t *, int, int)>
void BM_BuildMode1(benchmark::State &state)
{
    RunOverPool(state, false, [](uint8_t *s, int address) { Build(s, SECTOR_MODE1, address); });
}

// A clean image's common case: every sector passes.
template <int (*Verify)(const uint8_t *, int)>
void BM_VerifyCleanForm1(benchmark::State &state)
{
    RunOverPool(state, true,
                [](uint8_t *s, int address) { benchmark::DoNotOptimize(Verify(s, address)); });
}

// Each ECC kernel set this CPU runs, P and Q together.
void BM_EccKernels(benchmark::State &state, const EccKernels *kernels)
{
    RunOverPool(state, false, [kernels](uint8_t *s, int) {
        alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
        LoadEccRow0(row0, s + CD_HEADER_OFFSET, false);
        kernels->parityP(row0 + ECC_ROW0_PAD, s + CD_HEADER_OFFSET, s + CD_ECC_P_OFFSET);
        kernels->parityQ(row0 + ECC_ROW0_PAD, s + CD_HEADER_OFFSET, s + CD_ECC_Q_OFFSET);
    });
}

const bool kKernelsRegistered = [] {
    const EccKernels *list[8];
    const int count = AvailableEccKernels(list, 8);
    for (int i = 0; i < count; ++i)
        benchmark::RegisterBenchmark((std::string("BM_EccKernelsPQ/") + list[i]->name).c_str(), BM_EccKernels,
                                     list[i]);
    return true;
}();

} // namespace

BENCHMARK(BM_EdcForm1<ComputeEdc>)->Name("BM_EdcForm1/fast");
BENCHMARK(BM_EdcForm1<ComputeEdcReference>)->Name("BM_EdcForm1/reference");
BENCHMARK(BM_EccP<ComputeEccP>)->Name("BM_EccP/fast");
BENCHMARK(BM_EccP<ComputeEccPReference>)->Name("BM_EccP/reference");
BENCHMARK(BM_EccQ<ComputeEccQ>)->Name("BM_EccQ/fast");
BENCHMARK(BM_EccQ<ComputeEccQReference>)->Name("BM_EccQ/reference");
BENCHMARK(BM_RebuildForm1<RebuildForm1Sector>)->Name("BM_RebuildForm1/fast");
BENCHMARK(BM_RebuildForm1<RebuildForm1SectorReference>)->Name("BM_RebuildForm1/reference");
BENCHMARK(BM_BuildMode1<BuildSector>)->Name("BM_BuildMode1/fast");
BENCHMARK(BM_BuildMode1<BuildSectorReference>)->Name("BM_BuildMode1/reference");
BENCHMARK(BM_VerifyCleanForm1<VerifyForm1Sector>)->Name("BM_VerifyCleanForm1/fast");
BENCHMARK(BM_VerifyCleanForm1<VerifyForm1SectorReference>)->Name("BM_VerifyCleanForm1/reference");
