// Internals of the codec's fast paths, shared by its sources, its tests and
// its benchmarks. Each family of kernels (EDC routines, P/Q parity kernels,
// Form 1 and Mode 1 checks) has one table of tiers, the portable one first
// and the widest last; the public routines run the widest tier this CPU
// has, chosen once on first use. Every tier gives byte-identical results.
#ifndef DRAVONIS_CODEC_FAST_H
#define DRAVONIS_CODEC_FAST_H

#include <dravonis/codec.h>

// x86 kernels exist for GCC and clang; codec/CMakeLists.txt compiles their
// files with the instruction sets they need.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DRAVONIS_ECC_X86 1
#endif

// EdcSliceTable[k - 1][b]: the EDC register after byte b followed by k zero
// bytes (k = 1..15), starting from 0; EdcTable is the row for k = 0. The
// sixteen rows let ComputeEdc take sixteen bytes per step.
extern const uint32_t EdcSliceTable[15][256];

// Carry-less folding constants of the PCLMULQDQ EDC: row i moves a 128-bit
// chunk on by F = 128 << i bits, x^(63+F) and x^(F-1) mod P, bit-reflected,
// each in the upper half of its 64-bit lane.
extern const uint64_t EdcFoldConstants[4][2];

// Instruction sets a tier needs, as bits.
enum CpuFeature : unsigned {
    CPU_SSE2 = 1u << 0,
    CPU_PCLMUL = 1u << 1,
    CPU_AVX2 = 1u << 2,
    CPU_VPCLMUL = 1u << 3
};

// The CpuFeature bits of this CPU, probed once.
unsigned CpuFeatures();

// The tiers of a table that this CPU runs, in table order; returns how many
// were stored (at most capacity).
template <class Tier, int n>
int AvailableTiers(const Tier *const (&table)[n], const Tier *list[], int capacity)
{
    const unsigned have = CpuFeatures();
    int count = 0;
    for (const Tier *tier : table)
        if ((tier->needs & ~have) == 0 && count < capacity)
            list[count++] = tier;
    return count;
}

// The last tier of the table that this CPU runs (the first needs nothing).
template <class Tier, int n>
const Tier &WidestTier(const Tier *const (&table)[n])
{
    const Tier *list[n];
    return *list[AvailableTiers(table, list, n) - 1];
}

// ComputeEdc's tiers, same contract as ComputeEdc.
struct EdcRoutine {
    const char *name;
    unsigned needs; // CpuFeature bits
    uint32_t (*edc)(const uint8_t *buffer, int first, int last);
};

uint32_t ComputeEdcSliced(const uint8_t *buffer, int first, int last);

// EDC routines this CPU can run, the portable one first; returns the count.
int AvailableEdcRoutines(const EdcRoutine *list[], int capacity);
// The one ComputeEdc runs: the widest available.
const EdcRoutine &SelectedEdcRoutine();

// The ECC area as the kernels see it: h points at sector byte 12; P row r
// is h[86r .. 86r+85] (43 words of both planes), rows 24 and 25 are the P
// parity. Row 0 holds the header, which Form 1 codes as zero, so the kernels
// read row 0 from a separate buffer: ECC_ROW0_PAD zero bytes, then the 86
// bytes of row 0, then zeros up to ECC_ROW0_BUFFER bytes (LoadEccRow0).
enum {
    ECC_ROW0_PAD = 64,
    ECC_ROW0_BUFFER = 192,
    ECC_P_PARITY_BYTES = 172, // 86 first parity bytes, then 86 second ones
    ECC_Q_PARITY_BYTES = 104  // 52 first parity bytes, then 52 second ones
};

struct EccKernels {
    const char *name;
    unsigned needs; // CpuFeature bits
    // P parity of rows 0..23 into parity[0..171]. Reads row0[0..127] (row0
    // = buffer + ECC_ROW0_PAD) and h[86..2073]; parity may be h + 2064.
    void (*parityP)(const uint8_t *row0, const uint8_t *h, uint8_t *parity);
    // Q parity of the 26 diagonals into parity[0..103]. Reads row0[-64..127]
    // and h[38..2297]; parity may be h + 2236. Every read happens before the
    // first write.
    void (*parityQ)(const uint8_t *row0, const uint8_t *h, uint8_t *parity);
};

// Fills a row-0 buffer of ECC_ROW0_BUFFER bytes from h[0..85]; with
// zeroHeader the four header bytes read as zero.
void LoadEccRow0(uint8_t *buffer, const uint8_t *h, bool zeroHeader);

// Kernel sets this CPU can run, the portable one first and the widest last;
// returns how many were stored (at most capacity).
int AvailableEccKernels(const EccKernels *list[], int capacity);

// The widest kernel set this CPU runs.
const EccKernels &SelectedEccKernels();

// The sector checks' tiers: form1 with the contract of VerifyForm1Sector,
// mode1 with that of VerifyMode1Sector.
struct SectorVerifier {
    const char *name;
    unsigned needs; // CpuFeature bits
    int (*form1)(const uint8_t *sector, uint32_t address);
    int (*mode1)(const uint8_t *sector, uint32_t address);
};

// The part of the checks that every tier shares: 1 when the sync and the
// header (address, the kind's mode byte) are what BuildSector writes.
int SyncAndHeaderMatch(const uint8_t *sector, int kind, uint32_t address);

int AvailableSectorVerifiers(const SectorVerifier *list[], int capacity);
const SectorVerifier &SelectedSectorVerifier();

// The tiers, defined where the target supports them.
extern const EdcRoutine EdcRoutineSliced;
extern const EccKernels EccKernelsPortable;
extern const SectorVerifier SectorVerifierPortable;
#ifdef DRAVONIS_ECC_X86
extern const EdcRoutine EdcRoutinePclmul;
extern const EdcRoutine EdcRoutineVpclmul;
extern const EccKernels EccKernelsSse2;
extern const EccKernels EccKernelsAvx2;
extern const SectorVerifier SectorVerifierSse2;
extern const SectorVerifier SectorVerifierAvx2;
extern const SectorVerifier SectorVerifierAvx2Vpclmul;
#endif

#endif
