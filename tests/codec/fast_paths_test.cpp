// The fast paths against the reference routines: extra tables against their
// rule, every ECC kernel set this CPU runs, and the builder and the verifier
// over many random sectors, kinds and addresses. Byte-identical, always.
#include "codec_fast.h"
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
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
    static const EdcRoutine selected = {"selected", ComputeEdc};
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

TEST(EccKernels, SelectedIsTheWidestAvailable)
{
    const std::vector<const EccKernels *> available = KernelsOfThisCpu();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), &EccKernelsPortable);
    EXPECT_EQ(available.back(), &SelectedEccKernels());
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

// VerifyForm1Sector answers exactly what a rebuild and a 2352-byte compare
// answers, for correct sectors and for damage of every sort.
TEST(VerifyForm1Sector, CorrectSectorsPass)
{
    std::mt19937 rng(23);
    for (int trial = 0; trial < 200; ++trial) {
        const int address = RandomAddress(rng);
        const Sector s = Rebuilt(RandomForm1Content(rng), address);
        ASSERT_EQ(VerifyForm1Sector(s.data(), address), 1) << address;
        ASSERT_EQ(VerifyForm1SectorReference(s.data(), address), 1) << address;
    }
    const Sector zero = Rebuilt(Sector{}, 150);
    EXPECT_EQ(VerifyForm1Sector(zero.data(), 150), 1);
}

TEST(VerifyForm1Sector, EveryFlippedByteIsJudgedLikeARebuild)
{
    std::mt19937 rng(24);
    const int address = 333149;
    const Sector good = Rebuilt(RandomForm1Content(rng), address);
    for (int at = 0; at < CD_SECTOR_SIZE; ++at) {
        Sector s = good;
        s[at] ^= static_cast<uint8_t>(1u << (at % 8));
        ASSERT_EQ(VerifyForm1Sector(s.data(), address), VerifyForm1SectorReference(s.data(), address))
            << "byte " << at;
        // A flip in the subheader or the data fails through the EDC; any
        // other byte is rewritten by the rebuild.
        ASSERT_EQ(VerifyForm1Sector(s.data(), address), 0) << "byte " << at;
    }
}

TEST(VerifyForm1Sector, RandomDamageIsJudgedLikeARebuild)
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
        ASSERT_EQ(VerifyForm1Sector(s.data(), checkAddress), expected) << "trial " << trial;
        passed += expected;
    }
    EXPECT_GT(passed, 400); // the undamaged sixth, at least
}
