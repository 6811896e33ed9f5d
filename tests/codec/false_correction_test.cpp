// Corrections that would pass every check and still be wrong: the zero
// sector, which passes every Form 1 check at every address and which
// dropouts (bytes read as zeros) pull sparse sectors towards, and sound
// rivals nearer the damaged sector than the original, or about as near.
// A correction either gives the original back or corrects nothing.
#include "codec_test_util.h"
#include "damage_classes.h"
#include "codec/ecc_decode.h"
#include "twin_sectors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kAddress = 4711;

using SectorKind = damage::SectorCodes;
const SectorKind &kForm1 = damage::kForm1Codes;
const SectorKind &kMode1 = damage::kMode1Codes;

Sector Built(const SectorKind &kind, void (*fill)(uint8_t *, std::mt19937 &), std::mt19937 &rng)
{
    Sector s{};
    fill(s.data(), rng);
    BuildSector(s.data(), kind.kind, static_cast<int>(kAddress));
    return s;
}

bool IsZeroSector(const Sector &s)
{
    return std::all_of(s.begin() + 16, s.end(), [](uint8_t b) { return b == 0; });
}

struct Result {
    int corrected;  // CorrectXSector's result
    Sector sector;  // the buffer after it
    int diagnosis, announced, ambiguous;
};

Result CorrectAndDiagnose(const SectorKind &kind, const Sector &damaged)
{
    Result r{};
    r.sector = damaged;
    r.corrected = kind.correct(r.sector.data(), kAddress);
    r.diagnosis = kind.diagnose(damaged.data(), kAddress, &r.announced, &r.ambiguous);
    return r;
}

// The original back, or nothing written and DATA said; never another
// sector. Diagnose agrees with Correct.
void ExpectOriginalOrNothing(const SectorKind &kind, const Sector &original, const Sector &damaged)
{
    const Result r = CorrectAndDiagnose(kind, damaged);
    if (r.corrected < 0) {
        EXPECT_EQ(r.sector, damaged);
        EXPECT_EQ(r.diagnosis, SECTOR_DIAGNOSIS_DATA);
    } else {
        EXPECT_EQ(r.sector, original) << (IsZeroSector(r.sector) ? "the zero sector written" : "a wrong sector written");
        EXPECT_NE(r.diagnosis, SECTOR_DIAGNOSIS_DATA);
        EXPECT_EQ(r.ambiguous, 0);
    }
}

// The case a real disc showed: padding (zero data, subheader 00 00 08 00)
// with bytes 2048..2247 read as zeros (the EDC and the P parity). The zero
// sector is 28 bytes away and passes every check; the original, 16 bytes
// away, is another sound sector: nothing is written, and the diagnosis is
// `data (ambiguous)`.
TEST(ZeroSector, PaddingWithItsCodesReadAsZerosIsAmbiguous)
{
    std::mt19937 rng(1);
    const Sector original = Built(kForm1, damage::ZeroDataContent, rng);
    Sector damaged = original;
    damage::Zeroed2048To2247(damaged.data(), rng);
    const Result r = CorrectAndDiagnose(kForm1, damaged);
    EXPECT_EQ(r.corrected, -1);
    EXPECT_EQ(r.sector, damaged);
    EXPECT_EQ(r.diagnosis, SECTOR_DIAGNOSIS_DATA);
    EXPECT_EQ(r.ambiguous, 1);
}

// What the trap reaches from each zero-data or sparse sector with its codes
// read as zeros: the original or nothing, never the zero sector. The same
// dropout over the subheader too: the zeros of data and EDC confirm
// nothing (the EDC of zeros is zero), so the sector is not `codes`.
TEST(ZeroSector, DropoutsOverTheCodesNeverGiveTheZeroSector)
{
    struct Case {
        const char *name;
        void (*fill)(uint8_t *, std::mt19937 &);
        int first, last; // zeroed
    };
    const Case cases[] = {
        {"padding, 2048-2247", damage::ZeroDataContent, 2048, 2247},
        {"padding, tail from 2056", damage::ZeroDataContent, 2056, 2351},
        {"padding, 16-2247 (subheader too)", damage::ZeroDataContent, 16, 2247},
        {"padding, 16-2075 (subheader, EDC)", damage::ZeroDataContent, 16, 2075},
        {"60 data bytes, tail from 2056", damage::SparseContent, 2056, 2351},
        {"60 data bytes, 24-83 (the data)", damage::SparseContent, 24, 83},
        {"60 data bytes, 2048-2247", damage::SparseContent, 2048, 2247},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(2);
        const Sector original = Built(kForm1, c.fill, rng);
        Sector damaged = original;
        damage::ZeroRun(damaged.data(), c.first, c.last);
        const Result r = CorrectAndDiagnose(kForm1, damaged);
        EXPECT_FALSE(r.corrected >= 0 && IsZeroSector(r.sector));
        EXPECT_NE(r.diagnosis, SECTOR_DIAGNOSIS_CODES);
        ExpectOriginalOrNothing(kForm1, original, damaged);
    }
}

// The zero sector is kept where the sector's own subheader copies are zero
// and only a few stray bytes stand between: a zero sector with one wrong
// byte is corrected. A long run of garbage over one is not: the zeros read
// around it prove nothing.
TEST(ZeroSector, KeptOnlyWhereTheSubheaderSaysSoAndFewBytesDiffer)
{
    Sector zero{};
    BuildSector(zero.data(), SECTOR_MODE2_FORM1, static_cast<int>(kAddress));
    Sector damaged = zero;
    damaged[1000] = 0x5A;
    damaged[2300] = 0x01;
    Result r = CorrectAndDiagnose(kForm1, damaged);
    EXPECT_EQ(r.corrected, 2);
    EXPECT_EQ(r.sector, zero);
    EXPECT_EQ(r.diagnosis, SECTOR_DIAGNOSIS_CORRECTABLE);

    std::mt19937 rng(3);
    for (int i = 600; i < 700; ++i)
        damaged[i] = damage::ErrorValue(rng);
    r = CorrectAndDiagnose(kForm1, damaged);
    EXPECT_EQ(r.corrected, -1);
    EXPECT_EQ(r.diagnosis, SECTOR_DIAGNOSIS_DATA);

    // One stray byte on padding whose subheader copies say data: the zero
    // sector is not what was recorded.
    Sector padding = Built(kForm1, damage::ZeroDataContent, rng);
    damage::ZeroRun(padding.data(), 16, 23);
    padding[18] = 0x08;
    r = CorrectAndDiagnose(kForm1, padding);
    EXPECT_FALSE(r.corrected >= 0 && IsZeroSector(r.sector));
}

// A Form 2 sector with a zero EDC (none) whose form bit both copies lost
// reads as Form 1; no Form 1 correction of it is right, least of all the
// zero sector.
TEST(ZeroSector, Form2WithLostFormBitIsNeverCorrected)
{
    for (const damage::Content &content : damage::kContents) {
        SCOPED_TRACE(content.name);
        std::mt19937 rng(4);
        for (int trial = 0; trial < 20; ++trial) {
            Sector s{};
            content.fill(s.data(), rng);
            const uint8_t subheader[4] = {0x01, 0x01, 0x64, 0x04}; // XA audio
            std::memcpy(s.data() + 16, subheader, 4);
            std::memcpy(s.data() + 20, subheader, 4);
            BuildSector(s.data(), SECTOR_MODE2_FORM2, static_cast<int>(kAddress));
            std::memset(s.data() + CD_FORM2_EDC_OFFSET, 0, CD_EDC_SIZE);
            s[18] &= static_cast<uint8_t>(~0x20);
            s[22] &= static_cast<uint8_t>(~0x20);
            const Result r = CorrectAndDiagnose(kForm1, s);
            EXPECT_EQ(r.corrected, -1);
            EXPECT_EQ(r.sector, s);
        }
    }
}

// Every dropout class on random, sparse and zero-data sectors, Form 1 and
// Mode 1: the original or nothing. Mode 1 has no zero sector that passes
// (its EDC and parity cover the header), and a random sector keeps no zero
// run, so a dropout there is restored as a burst is.
TEST(ZeroSector, DropoutsGiveTheOriginalOrNothing)
{
    for (const SectorKind *kind : {&kForm1, &kMode1})
        for (const damage::Content &content : damage::kContents)
            for (const damage::Class &c : damage::kDropouts) {
                SCOPED_TRACE(::testing::Message() << kind->name << ", " << content.name << ", " << c.name);
                std::mt19937 rng(5);
                int restored = 0;
                for (int n = 0; n < 150; ++n) {
                    const Sector original = Built(*kind, content.fill, rng);
                    Sector damaged = original;
                    c.damage(damaged.data(), rng);
                    ExpectOriginalOrNothing(*kind, original, damaged);
                    Sector s = damaged;
                    restored += kind->correct(s.data(), kAddress) >= 0;
                    if (HasFailure())
                        return;
                }
                if (c.damage == damage::ZeroDropout87To300 && content.fill == damage::RandomContent) {
                    EXPECT_GE(restored, 0.5 * 150); // measured: 60%
                }
            }
}

// Sectors between an original and a second sound sector, nearer the
// original, from the code's own structure: towards the twin of one column
// and towards the zero sector nothing wrong at all. (Of the edit and the
// three-column families a few corrections of 10 to 17 bytes still reach
// the rival when no decoding of the rejected readings reaches the
// original: bench/README.md gives the rates; these bounds keep them from
// growing.)
TEST(Rivals, SectorsNearerTheOriginalAreNotCorrectedToTheRival)
{
    struct Bound {
        const char *family;
        int wrongAtMost; // of 300
    };
    const Bound bounds[] = {
        {"an edit and its codes", 2},
        {"three P columns of a plane", 2},
        {"a column of five bytes", 0},
        {"the zero sector", 0},
    };
    for (const SectorKind *kind : {&kForm1, &kMode1})
        for (const rivals::Family &family : rivals::kFamilies) {
            if (family.form1Only && kind->kind != SECTOR_MODE2_FORM1)
                continue;
            SCOPED_TRACE(::testing::Message() << kind->name << ", " << family.name);
            const bool zero = family.make == rivals::ZeroSector;
            std::mt19937 rng(6);
            int wrong = 0;
            for (int n = 0; n < 300; ++n) {
                const Sector original = Built(*kind, zero ? damage::SparseContent : damage::RandomContent, rng);
                const rivals::Setting setting = {kind->kind, kAddress, kind->edcFirst, kind->edcLast};
                const rivals::Pair pair = family.make(original, setting, rng);
                ASSERT_FALSE(pair.differing.empty());
                const Sector damaged = rivals::NearerTheOriginal(pair, rng);
                Sector s = damaged;
                const int result = kind->correct(s.data(), kAddress);
                wrong += result >= 0 && s != original;
            }
            for (const Bound &b : bounds)
                if (std::string(b.family) == family.name) {
                    EXPECT_LE(wrong, b.wrongAtMost);
                }
        }
}

// The rival search holds the bytes a first result changed: no way of
// decoding ever changes a held byte.
TEST(Rivals, HeldBytesAreNeverChanged)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        Sector s = Built(kForm1, damage::RandomContent, rng);
        damage::Scatter(s.data(), rng, 1 + trial % 30, 16, CD_SECTOR_SIZE - 1);
        uint8_t h0[ECC_AREA_BYTES];
        std::memcpy(h0, s.data() + 12, sizeof h0);
        std::memset(h0, 0, 4);
        uint64_t held[ECC_AREA_WORDS] = {};
        for (int n = 0; n < 40; ++n) {
            const int at = damage::Uniform(rng, 4, ECC_AREA_BYTES - 1);
            held[at >> 6] |= uint64_t{1} << (at & 63);
        }
        EccKnownBytes known = {{0, 0}, {4, 0}};
        known.held = held;
        EccAreaSyndromes syndromes;
        PrepareAreaSyndromes(h0, syndromes);
        const auto expectHeld = [&](const uint8_t *h) {
            for (int at = 0; at < ECC_AREA_BYTES; ++at)
                if (held[at >> 6] >> (at & 63) & 1) {
                    ASSERT_EQ(h[at], h0[at]) << "held byte " << at;
                }
        };
        uint8_t h[ECC_AREA_BYTES];
        for (int way = 0; way <= ECC_CAUTIOUS_P_FIRST; ++way) {
            std::memcpy(h, h0, sizeof h);
            DecodeEccArea(h, known, syndromes, way);
            expectHeld(h);
        }
        std::memcpy(h, h0, sizeof h);
        DecodeEccCrossings(h, known, syndromes);
        expectHeld(h);
    }
}

} // namespace
