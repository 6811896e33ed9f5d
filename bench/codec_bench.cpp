// Fast codec routines against their reference forms on the same random
// sectors, side by side in one run, and every kernel tier this CPU runs.
// Items are sectors. The context names the CPU and the kernels the public
// routines run; each figure of a public routine carries its kernel as label.
//   build-perf/bench/codec_bench --benchmark_filter=Rebuild
#include <dravonis/codec.h>
#include "codec/codec_fast.h"
#include "codec/codec_reference.h"
#include "machine_info.h"
#include "sector_pool.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Sectors as read from a disc: Form 1 ones with correct codes, or the
// pool's random bytes.
struct Pool : SectorPool {
    explicit Pool(bool form1Built)
    {
        if (form1Built)
            for (int i = 0; i < kPool; ++i)
                RebuildForm1SectorReference(Sector(i), 172 + i);
    }
};

// The kernels a routine runs: the label of its figures.
enum class Runs { kReference, kEdc, kEcc, kEdcAndEcc, kSectorCheck };

std::string KernelLabel(Runs runs)
{
    switch (runs) {
    case Runs::kReference: return "reference";
    case Runs::kEdc: return SelectedEdcRoutine().name;
    case Runs::kEcc: return SelectedEccKernels().name;
    case Runs::kEdcAndEcc: return std::string(SelectedEdcRoutine().name) + "+" + SelectedEccKernels().name;
    case Runs::kSectorCheck: return SelectedSectorVerifier().name;
    }
    return "";
}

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

template <uint32_t (*Edc)(const uint8_t *, int, int), Runs runs>
void BM_EdcForm1(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    RunOverPool(state, false, [](uint8_t *s, int) { benchmark::DoNotOptimize(Edc(s, CD_SUBHEADER_OFFSET, CD_FORM1_EDC_OFFSET - 1)); });
}

template <int (*P)(uint8_t *), Runs runs>
void BM_EccP(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    RunOverPool(state, false, [](uint8_t *s, int) { P(s + CD_HEADER_OFFSET); });
}

template <int (*Q)(uint8_t *), Runs runs>
void BM_EccQ(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    RunOverPool(state, false, [](uint8_t *s, int) { Q(s + CD_HEADER_OFFSET); });
}

template <int (*Rebuild)(uint8_t *, uint32_t), Runs runs>
void BM_RebuildForm1(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    RunOverPool(state, false, [](uint8_t *s, int address) { Rebuild(s, address); });
}

template <int (*Build)(uint8_t *, int, uint32_t), Runs runs>
void BM_BuildMode1(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    RunOverPool(state, false, [](uint8_t *s, int address) { Build(s, SECTOR_MODE1, address); });
}

// A clean image's common case: every sector passes.
template <int (*Verify)(const uint8_t *, uint32_t), Runs runs>
void BM_VerifyCleanForm1(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    RunOverPool(state, true,
                [](uint8_t *s, int address) { benchmark::DoNotOptimize(Verify(s, address)); });
}

// The same for Mode 1 sectors.
template <int (*Verify)(const uint8_t *, uint32_t), Runs runs>
void BM_VerifyCleanMode1(benchmark::State &state)
{
    state.SetLabel(KernelLabel(runs));
    Pool pool(false);
    for (int i = 0; i < kPool; ++i)
        BuildSectorReference(pool.Sector(i), SECTOR_MODE1, 172 + i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Verify(pool.Sector(i), 172 + i));
        if (++i == kPool)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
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

// Each EDC routine on the Form 1 range, and each tier of the sector checks
// on clean Form 1 sectors, as for the public routines.
void BM_EdcRoutine(benchmark::State &state, const EdcRoutine *routine)
{
    RunOverPool(state, false, [routine](uint8_t *s, int) { benchmark::DoNotOptimize(routine->edc(s, 16, 2071)); });
}

void BM_SectorVerifier(benchmark::State &state, const SectorVerifier *verifier)
{
    RunOverPool(state, true,
                [verifier](uint8_t *s, int address) { benchmark::DoNotOptimize(verifier->form1(s, address)); });
}

const bool kTiersRegistered = [] {
    benchmark::AddCustomContext("cpu_model", CpuModel());
    benchmark::AddCustomContext("selected_kernels", SelectedKernels());
    const EccKernels *ecc[8];
    for (int i = 0, n = AvailableEccKernels(ecc, 8); i < n; ++i)
        benchmark::RegisterBenchmark((std::string("BM_EccKernelsPQ/") + ecc[i]->name).c_str(), BM_EccKernels,
                                     ecc[i]);
    const EdcRoutine *edc[8];
    for (int i = 0, n = AvailableEdcRoutines(edc, 8); i < n; ++i)
        benchmark::RegisterBenchmark((std::string("BM_EdcRoutineForm1/") + edc[i]->name).c_str(), BM_EdcRoutine,
                                     edc[i]);
    const SectorVerifier *form1[8];
    for (int i = 0, n = AvailableSectorVerifiers(form1, 8); i < n; ++i)
        benchmark::RegisterBenchmark((std::string("BM_VerifyCleanForm1Tier/") + form1[i]->name).c_str(),
                                     BM_SectorVerifier, form1[i]);
    return true;
}();

} // namespace

using enum Runs;
BENCHMARK(BM_EdcForm1<ComputeEdc, kEdc>)->Name("BM_EdcForm1/fast");
BENCHMARK(BM_EdcForm1<ComputeEdcReference, kReference>)->Name("BM_EdcForm1/reference");
BENCHMARK(BM_EccP<ComputeEccP, kEcc>)->Name("BM_EccP/fast");
BENCHMARK(BM_EccP<ComputeEccPReference, kReference>)->Name("BM_EccP/reference");
BENCHMARK(BM_EccQ<ComputeEccQ, kEcc>)->Name("BM_EccQ/fast");
BENCHMARK(BM_EccQ<ComputeEccQReference, kReference>)->Name("BM_EccQ/reference");
BENCHMARK(BM_RebuildForm1<RebuildForm1Sector, kEdcAndEcc>)->Name("BM_RebuildForm1/fast");
BENCHMARK(BM_RebuildForm1<RebuildForm1SectorReference, kReference>)->Name("BM_RebuildForm1/reference");
BENCHMARK(BM_BuildMode1<BuildSector, kEdcAndEcc>)->Name("BM_BuildMode1/fast");
BENCHMARK(BM_BuildMode1<BuildSectorReference, kReference>)->Name("BM_BuildMode1/reference");
BENCHMARK(BM_VerifyCleanForm1<VerifyForm1Sector, kSectorCheck>)->Name("BM_VerifyCleanForm1/fast");
BENCHMARK(BM_VerifyCleanForm1<VerifyForm1SectorReference, kReference>)->Name("BM_VerifyCleanForm1/reference");
BENCHMARK(BM_VerifyCleanMode1<VerifyMode1Sector, kSectorCheck>)->Name("BM_VerifyCleanMode1/fast");
BENCHMARK(BM_VerifyCleanMode1<VerifyMode1SectorReference, kReference>)->Name("BM_VerifyCleanMode1/reference");
