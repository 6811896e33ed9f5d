// The fast paths against the reference routines: extra tables against their
// rule, every tier of every kernel family this CPU runs (EDC, P/Q parity,
// Form 1 and Mode 1 checks), and the builder and the checks over many random
// sectors, kinds and addresses. Byte-identical, always.
#include "codec/codec_fast.h"
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

Sector Rebuilt(Sector s, int address)
{
    RebuildForm1SectorReference(s.data(), address);
    return s;
}

// Addresses a scan or a caller may hand in: small, typical, around the BCD
// limit at 100 minutes, far beyond it, and negative (taken as unsigned).
int RandomAddress(std::mt19937 &rng)
{
    switch (rng() % 4) {
    case 0: return static_cast<int>(rng() % 450000);
    case 1: return 449990 + static_cast<int>(rng() % 20);
    case 2: return static_cast<int>(rng() % 1000000);
    default: return static_cast<int>(rng());
    }
}

} // namespace

TEST(EdcSliceTable, EqualsItsRule)
{
    // Row k - 1 is the EDC of byte i followed by k zero bytes.
    for (int i = 0; i < 256; ++i) {
        uint8_t bytes[16] = {static_cast<uint8_t>(i)};
        for (int k = 1; k < 16; ++k)
            ASSERT_EQ(EdcSliceTable[k - 1][i], ComputeEdcReference(bytes, 0, k)) << "k " << k << " entry " << i;
    }
}

std::vector<const EdcRoutine *> EdcRoutinesOfThisCpu()
{
    const EdcRoutine *list[8];
    const int count = AvailableEdcRoutines(list, 8);
    std::vector<const EdcRoutine *> routines(list, list + count);
    static const EdcRoutine selected = {"selected", 0, ComputeEdc};
    routines.push_back(&selected);
    return routines;
}

class EdcRoutinesTest : public ::testing::TestWithParam<const EdcRoutine *> {};

INSTANTIATE_TEST_SUITE_P(ThisCpu, EdcRoutinesTest, ::testing::ValuesIn(EdcRoutinesOfThisCpu()),
                         [](const ::testing::TestParamInfo<const EdcRoutine *> &info) { return info.param->name; });

// Many starts and lengths over a buffer: the tails, alignments and block
// counts that the wide steps have to get right.
TEST_P(EdcRoutinesTest, EqualsReferenceForEveryCut)
{
    const auto edc = GetParam()->edc;
    std::mt19937 rng(20);
    const Sector s = RandomSector(rng);
    for (int first = 0; first < 40; ++first)
        for (int last = first - 2; last < CD_SECTOR_SIZE; last += 1 + static_cast<int>(rng() % 7))
            ASSERT_EQ(edc(s.data(), first, last), ComputeEdcReference(s.data(), first, last))
                << first << ".." << last;
}

TEST_P(EdcRoutinesTest, EqualsReferenceOnTheSectorRanges)
{
    const auto edc = GetParam()->edc;
    std::mt19937 rng(26);
    for (int trial = 0; trial < 200; ++trial) {
        Sector s = trial == 0 ? Sector{} : RandomSector(rng);
        if (trial == 1)
            s.fill(0xFF);
        for (auto range : {std::pair{0, 2063}, std::pair{16, 2071}, std::pair{16, 2347}, std::pair{0, 2351}})
            ASSERT_EQ(edc(s.data(), range.first, range.second),
                      ComputeEdcReference(s.data(), range.first, range.second));
    }
}

class EccKernelsTest : public ::testing::TestWithParam<const EccKernels *> {
protected:
    // The kernels' parity of s, and the reference parity, over h = s + 12.
    static void ExpectSameParity(const EccKernels &kernels, const Sector &s)
    {
        Sector expected = s;
        ComputeEccPReference(expected.data() + 12);
        ComputeEccQReference(expected.data() + 12);

        Sector actual = s;
        uint8_t *h = actual.data() + 12;
        alignas(32) uint8_t row0[ECC_ROW0_BUFFER];
        LoadEccRow0(row0, h, false);
        kernels.parityP(row0 + ECC_ROW0_PAD, h, h + 2064);
        kernels.parityQ(row0 + ECC_ROW0_PAD, h, h + 2236);
        ASSERT_EQ(actual, expected);
    }
};

std::vector<const EccKernels *> KernelsOfThisCpu()
{
    const EccKernels *list[8];
    const int count = AvailableEccKernels(list, 8);
    return std::vector<const EccKernels *>(list, list + count);
}

INSTANTIATE_TEST_SUITE_P(ThisCpu, EccKernelsTest, ::testing::ValuesIn(KernelsOfThisCpu()),
                         [](const ::testing::TestParamInfo<const EccKernels *> &info) { return info.param->name; });

TEST_P(EccKernelsTest, EqualReferenceOnRandomSectors)
{
    std::mt19937 rng(21);
    for (int trial = 0; trial < 300; ++trial)
        ExpectSameParity(*GetParam(), RandomSector(rng));
}

// One nonzero byte at each covered position, with every other byte zero:
// each position's weight on its own, including the header and the P parity
// rows that only Q covers.
TEST_P(EccKernelsTest, EqualReferenceForEverySingleByte)
{
    for (int at = 12; at < 2248; ++at) {
        SCOPED_TRACE(at);
        Sector s{};
        s[at] = static_cast<uint8_t>(at * 37 + 1) | 1;
        ExpectSameParity(*GetParam(), s);
    }
}

TEST_P(EccKernelsTest, EqualReferenceOnExtremes)
{
    Sector s;
    for (uint8_t fill : {0x00, 0x01, 0x80, 0xFF}) {
        s.fill(fill);
        ExpectSameParity(*GetParam(), s);
    }
}

// In each family the first tier needs nothing, every tier listed is one
// this CPU runs, and the public routine runs one that needs every feature
// any other listed tier needs: the widest.
template <typename Tier>
void ExpectWidestSelected(const Tier *const *tiers, int count, const Tier *portable, const Tier &selected)
{
    ASSERT_GT(count, 0);
    EXPECT_EQ(tiers[0], portable);
    EXPECT_EQ(portable->needs, 0u);
    const unsigned have = CpuFeatures();
    EXPECT_EQ(selected.needs & ~have, 0u) << selected.name;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(tiers[i]->needs & ~have, 0u) << tiers[i]->name;
        EXPECT_EQ(tiers[i]->needs & ~selected.needs, 0u) << tiers[i]->name << " needs more than " << selected.name;
    }
}

TEST(KernelTiers, SelectedIsTheWidestAvailable)
{
    const std::vector<const EccKernels *> ecc = KernelsOfThisCpu();
    ExpectWidestSelected(ecc.data(), static_cast<int>(ecc.size()), &EccKernelsPortable, SelectedEccKernels());
    const EdcRoutine *edc[8];
    ExpectWidestSelected(edc, AvailableEdcRoutines(edc, 8), &EdcRoutineSliced, SelectedEdcRoutine());
    const SectorVerifier *form1[8];
    ExpectWidestSelected(form1, AvailableSectorVerifiers(form1, 8), &SectorVerifierPortable, SelectedSectorVerifier());
}

// The tiers a build for x86 has, whichever compiler built it.
TEST(KernelTiers, X86BuildsHaveTheSimdTiers)
{
#ifdef DRAVONIS_ECC_X86
    const unsigned have = CpuFeatures();
    const char *widest = (have & CPU_AVX2) ? "avx2" : (have & CPU_SSE2) ? "sse2" : "portable";
    EXPECT_EQ(SelectedEccKernels().name, std::string(widest));
    if ((have & (CPU_AVX2 | CPU_PCLMUL)) == (CPU_AVX2 | CPU_PCLMUL)) {
        EXPECT_EQ(&SelectedSectorVerifier(), have & CPU_VPCLMUL ? &SectorVerifierAvx2Vpclmul : &SectorVerifierAvx2);
    }
    if (have & CPU_VPCLMUL) {
        EXPECT_EQ(&SelectedEdcRoutine(), &EdcRoutineVpclmul);
    }
#else
    GTEST_SKIP() << "no x86 kernels in this build";
#endif
}

// All kinds (rejected ones too) over random content and addresses: the same
// result and the same 2352 bytes as the reference builder.
TEST(BuildSectorFast, EqualsReferenceOnRandomSectors)
{
    std::mt19937 rng(22);
    for (int trial = 0; trial < 4000; ++trial) {
        const int kind = static_cast<int>(rng() % 9) - 2;
        const int address = RandomAddress(rng);
        Sector fast = trial % 2 ? RandomSector(rng) : RandomForm1Content(rng);
        Sector reference = fast;
        ASSERT_EQ(BuildSector(fast.data(), kind, address), BuildSectorReference(reference.data(), kind, address));
        ASSERT_EQ(fast, reference) << "kind " << kind << " address " << address;
        if (kind == SECTOR_MODE2_FORM1) {
            Sector again = reference;
            RebuildForm1Sector(again.data(), address);
            ASSERT_EQ(again, reference);
        }
    }
}

// Every tier of VerifyForm1Sector and VerifyMode1Sector (and the public
// routines, "selected") answers exactly what a rebuild and a 2352-byte
// compare answers, for correct sectors and for damage of every sort.
std::vector<const SectorVerifier *> VerifiersOfThisCpu()
{
    const SectorVerifier *list[8];
    const int count = AvailableSectorVerifiers(list, 8);
    std::vector<const SectorVerifier *> verifiers(list, list + count);
    static const SectorVerifier selected = {"selected", 0, VerifyForm1Sector, VerifyMode1Sector};
    verifiers.push_back(&selected);
    return verifiers;
}

class SectorVerifierTest : public ::testing::TestWithParam<const SectorVerifier *> {
protected:
    int Verify(const Sector &s, int address) const { return GetParam()->form1(s.data(), address); }
};

INSTANTIATE_TEST_SUITE_P(ThisCpu, SectorVerifierTest, ::testing::ValuesIn(VerifiersOfThisCpu()),
                         [](const ::testing::TestParamInfo<const SectorVerifier *> &info) { return info.param->name; });

TEST_P(SectorVerifierTest, CorrectSectorsPass)
{
    std::mt19937 rng(23);
    for (int trial = 0; trial < 200; ++trial) {
        const int address = RandomAddress(rng);
        const Sector s = Rebuilt(RandomForm1Content(rng), address);
        ASSERT_EQ(Verify(s, address), 1) << address;
        ASSERT_EQ(VerifyForm1SectorReference(s.data(), address), 1) << address;
    }
    for (uint8_t fill : {0x00, 0x80, 0xFF}) {
        Sector s;
        s.fill(fill);
        s[18] = 0;
        s[22] = 0;
        s = Rebuilt(s, 150);
        EXPECT_EQ(Verify(s, 150), 1) << int{fill};
    }
}

TEST_P(SectorVerifierTest, EveryFlippedByteIsJudgedLikeARebuild)
{
    std::mt19937 rng(24);
    const int address = 333149;
    const Sector good = Rebuilt(RandomForm1Content(rng), address);
    for (int at = 0; at < CD_SECTOR_SIZE; ++at) {
        Sector s = good;
        s[at] ^= static_cast<uint8_t>(1u << (at % 8));
        ASSERT_EQ(Verify(s, address), VerifyForm1SectorReference(s.data(), address)) << "byte " << at;
        // A flip in the subheader or the data fails through the EDC; any
        // other byte is rewritten by the rebuild.
        ASSERT_EQ(Verify(s, address), 0) << "byte " << at;
    }
}

// Damage confined to one field, with the codes before it made consistent
// again, so that each check in turn is the one that fails: a changed data
// byte with its EDC restamped fails only P; with P recomputed too, only Q.
TEST_P(SectorVerifierTest, EachFieldFailsOnItsOwn)
{
    struct Field {
        const char *name;
        int first, last;
        bool restampEdc, recomputeP;
    };
    const Field fields[] = {
        {"sync", 0, 11, false, false},         {"address", 12, 14, false, false},
        {"mode", 15, 15, false, false},        {"subheader", 16, 19, false, false},
        {"data, EDC stale", 24, 2071, false, false},
        {"EDC", 2072, 2075, false, false},     {"data, EDC right, P stale", 24, 2071, true, false},
        {"data, EDC and P right, Q stale", 16, 2071, true, true},
        {"first P parity", 2076, 2161, false, false},
        {"second P parity", 2162, 2247, false, false},
        {"first Q parity", 2248, 2299, false, false},
        {"second Q parity", 2300, 2351, false, false},
    };
    std::mt19937 rng(27);
    for (const Field &field : fields) {
        SCOPED_TRACE(field.name);
        for (int trial = 0; trial < 60; ++trial) {
            const int address = RandomAddress(rng);
            const Sector good = Rebuilt(RandomForm1Content(rng), address);
            Sector s = good;
            for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n)
                s[field.first + rng() % (field.last - field.first + 1)] ^= static_cast<uint8_t>(1 + rng() % 255);
            s[18] &= static_cast<uint8_t>(~0x20); // still Form 1, copies equal
            memcpy(s.data() + 20, s.data() + 16, 4);
            if (s == good)
                continue;
            if (field.restampEdc) {
                const uint32_t edc = ComputeEdcReference(s.data(), 16, 2071);
                for (int i = 0; i < 4; ++i)
                    s[2072 + i] = static_cast<uint8_t>(edc >> (8 * i));
            }
            if (field.recomputeP) {
                Sector zeroHeader = s;
                memset(zeroHeader.data() + 12, 0, 4);
                ComputeEccPReference(zeroHeader.data() + 12);
                memcpy(s.data() + 2076, zeroHeader.data() + 2076, ECC_P_PARITY_BYTES);
            }
            ASSERT_EQ(VerifyForm1SectorReference(s.data(), address), 0) << "trial " << trial;
            ASSERT_EQ(Verify(s, address), 0) << "trial " << trial;
        }
    }
}

TEST_P(SectorVerifierTest, RandomDamageIsJudgedLikeARebuild)
{
    std::mt19937 rng(25);
    int passed = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int address = RandomAddress(rng);
        Sector s = Rebuilt(RandomForm1Content(rng), address);
        int checkAddress = address;
        switch (trial % 6) {
        case 0: s[rng() % CD_SECTOR_SIZE] ^= static_cast<uint8_t>(1 + rng() % 255); break;
        case 1: // a burst
            for (int i = static_cast<int>(rng() % 2300), n = 1 + static_cast<int>(rng() % 40); n > 0; --n, ++i)
                s[i] = static_cast<uint8_t>(rng());
            break;
        case 2: checkAddress = address + (rng() % 2 ? 1 : -1) * static_cast<int>(1 + rng() % 4500); break;
        case 3: s[15] = static_cast<uint8_t>(rng() % 4); break;
        case 4: s = RandomSector(rng); break;
        default: break; // undamaged
        }
        const int expected = VerifyForm1SectorReference(s.data(), checkAddress);
        ASSERT_EQ(Verify(s, checkAddress), expected) << "trial " << trial;
        passed += expected;
    }
    EXPECT_GT(passed, 400); // the undamaged sixth, at least
}

Sector BuiltMode1(Sector s, int address)
{
    BuildSectorReference(s.data(), SECTOR_MODE1, address);
    return s;
}

// Mode 1 as Form 1 above: correct sectors, every flipped byte, damage with
// the codes before it made consistent again (EDC restamped: P fails; P
// recomputed too: Q fails), and random damage, sectors of other kinds and
// wrong addresses.
TEST_P(SectorVerifierTest, Mode1IsJudgedLikeABuild)
{
    const auto verify = GetParam()->mode1;
    std::mt19937 rng(28);
    const int address = 333149;
    const Sector good = BuiltMode1(RandomSector(rng), address);
    ASSERT_EQ(verify(good.data(), address), 1);
    ASSERT_EQ(verify(BuiltMode1(Sector{}, 150).data(), 150), 1);
    for (int at = 0; at < CD_SECTOR_SIZE; ++at) {
        Sector s = good;
        s[at] ^= static_cast<uint8_t>(1u << (at % 8));
        ASSERT_EQ(VerifyMode1SectorReference(s.data(), address), 0) << "byte " << at;
        ASSERT_EQ(verify(s.data(), address), 0) << "byte " << at;
    }
    for (int trial = 0; trial < 2000; ++trial) {
        const int built = RandomAddress(rng);
        Sector s = BuiltMode1(RandomSector(rng), built);
        int checkAddress = built;
        switch (trial % 7) {
        case 0: s[rng() % CD_SECTOR_SIZE] ^= static_cast<uint8_t>(1 + rng() % 255); break;
        case 1: // data changed, EDC restamped; with P recomputed on odd trials
            s[16 + rng() % 2048] ^= static_cast<uint8_t>(1 + rng() % 255);
            {
                const uint32_t edc = ComputeEdcReference(s.data(), 0, 2063);
                for (int i = 0; i < 4; ++i)
                    s[2064 + i] = static_cast<uint8_t>(edc >> (8 * i));
            }
            if (trial % 2)
                ComputeEccPReference(s.data() + 12);
            break;
        case 2: checkAddress = built + (rng() % 2 ? 1 : -1) * static_cast<int>(1 + rng() % 4500); break;
        case 3: s[2068 + rng() % 8] ^= static_cast<uint8_t>(1 + rng() % 255); break;
        case 4: s = Rebuilt(RandomForm1Content(rng), built); break;
        case 5: s = RandomSector(rng); break;
        default: break; // undamaged
        }
        const int expected = VerifyMode1SectorReference(s.data(), checkAddress);
        ASSERT_EQ(verify(s.data(), checkAddress), expected) << "trial " << trial;
        ASSERT_EQ(expected, trial % 7 == 6 ? 1 : 0) << "trial " << trial;
    }
}
