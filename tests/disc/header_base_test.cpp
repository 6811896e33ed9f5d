// A track's own headers against its layout: which address a header claims,
// and when the headers confirm, move or contradict the layout.
#include "disc/header_base.h"
#include "test_sectors.h"
#include "disc/track_layout.h"

#include <gtest/gtest.h>

namespace {

const uint32_t At244102 = (24 * 60 + 41) * CD_SECTORS_PER_SECOND + 2;  // 24:41:02

TEST(StoredHeaderAddress, ReadsTheAddressesTheCodecWrites)
{
    for (uint32_t address : {0u, 149u, 150u, 172u, 4499u, 4500u, At244102, 449999u, 450000u, 719999u}) {
        SCOPED_TRACE(address);
        const Sector s = MakeSector(SECTOR_MODE2_FORM1, address);
        uint32_t read = 0;
        ASSERT_TRUE(StoredHeaderAddress(s.data(), read));
        EXPECT_EQ(read, address);
    }
}

TEST(StoredHeaderAddress, RefusesABrokenSyncOrMsf)
{
    struct {
        int byte;
        uint8_t value;
    } damage[] = {
        {0, 0x01},  {5, 0x00},  {11, 0x01},  // sync
        {13, 0x60}, {13, 0x1A},              // seconds 60, not BCD
        {14, 0x75}, {14, 0x0F},              // frames 75, not BCD
        {12, 0x0A},                          // minutes' units not BCD
    };
    for (const auto &d : damage) {
        SCOPED_TRACE(d.byte);
        Sector s = MakeSector(SECTOR_MODE2_FORM1, 4500);
        s[d.byte] = d.value;
        uint32_t read;
        EXPECT_FALSE(StoredHeaderAddress(s.data(), read));
    }
    Sector s = MakeSector(SECTOR_MODE2_FORM1, 4500);
    s[15] = 0xFF;  // the mode byte does not matter
    uint32_t read;
    EXPECT_TRUE(StoredHeaderAddress(s.data(), read));
}

// count samples from offset 0, each claiming first + offset.
std::vector<HeaderSample> Agreeing(uint32_t first, uint32_t count, uint32_t from = 0)
{
    std::vector<HeaderSample> samples;
    for (uint32_t i = from; i < from + count; ++i)
        samples.push_back({i, first + i});
    return samples;
}

struct BaseCase {
    const char *name;
    std::vector<HeaderSample> samples;
    uint64_t computed;
    HeaderBaseVerdict verdict;
    uint64_t firstAddress;
    size_t agreeing;
};

void PrintTo(const BaseCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<HeaderSample> Join(std::vector<HeaderSample> a, const std::vector<HeaderSample> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Stray addresses, as damaged headers that still look valid carry them.
const std::vector<HeaderSample> Noise = {{3, 77}, {9, 123456}, {17, 999}, {25, 40000}};

const BaseCase BaseCases[] = {
    {"agree", Agreeing(150, 32), 150, HeaderBaseVerdict::CONFIRMED, 150, 32},
    // A later track's file given alone: its headers say 24:41:02 on.
    {"laterTrackBareBin", Agreeing(At244102, 32), 150, HeaderBaseVerdict::OTHER_BASE, At244102, 32},
    // Nearly all: 30 of 32 (94%) with two stray headers.
    {"laterTrackWithNoise", Join(Agreeing(At244102, 30, 2), {Noise[0], Noise[1]}), 150, HeaderBaseVerdict::OTHER_BASE,
     At244102, 30},
    // 28 of 32 (88%) is not nearly all.
    {"tooMuchNoiseToMove", Join(Agreeing(At244102, 28, 4), Noise), 150, HeaderBaseVerdict::CONTRADICTED, 150, 0},
    // Damaged headers never move a track whose layout most confirm.
    {"noise", Join(Agreeing(150, 28, 4), Noise), 150, HeaderBaseVerdict::CONFIRMED, 150, 28},
    {"halfAndHalf", Join(Agreeing(150, 16), Agreeing(5000, 16, 16)), 150, HeaderBaseVerdict::CONTRADICTED, 150, 16},
    {"contradiction", Join(Agreeing(9000, 10), Join(Agreeing(5000, 11, 10), Agreeing(7000, 11, 21))), 150,
     HeaderBaseVerdict::CONTRADICTED, 150, 0},
    // Too few to overrule the layout, even if they agree.
    {"threeAgreeElsewhere", Agreeing(At244102, 3), 150, HeaderBaseVerdict::CONTRADICTED, 150, 0},
    {"fourAgreeElsewhere", Agreeing(At244102, 4), 150, HeaderBaseVerdict::OTHER_BASE, At244102, 4},
    {"oneConfirms", Agreeing(150, 1), 150, HeaderBaseVerdict::CONFIRMED, 150, 1},
    {"noHeaders", {}, 150, HeaderBaseVerdict::NO_HEADERS, 150, 0},
    // Headers that would put the track before its file's first sector can
    // address (here, below 150) count as noise.
    {"belowTheFile", Agreeing(100, 32), 150, HeaderBaseVerdict::CONTRADICTED, 150, 0},
};

class HeaderBase : public testing::TestWithParam<BaseCase> {};

TEST_P(HeaderBase, Decides)
{
    const BaseCase &c = GetParam();
    const HeaderBaseDecision d = DecideHeaderBase(c.samples, c.computed, 150);
    EXPECT_EQ(d.verdict, c.verdict);
    EXPECT_EQ(d.firstAddress, c.firstAddress);
    EXPECT_EQ(d.samples, c.samples.size());
    EXPECT_EQ(d.agreeing, c.agreeing);
}

INSTANTIATE_TEST_SUITE_P(Each, HeaderBase, testing::ValuesIn(BaseCases),
                         [](const testing::TestParamInfo<BaseCase> &info) { return info.param.name; });

// The whole path over real sectors: a bare later-track file, a few of whose
// first sectors are damaged (sync, BCD, a wrong address).
TEST(HeaderBase, FindsALaterTrackFromItsSectors)
{
    std::vector<Sector> sectors;
    for (uint32_t i = 0; i < HEADER_CHECK_SECTORS; ++i)
        sectors.push_back(MakeSector(i % 2 ? SECTOR_MODE2_FORM2 : SECTOR_MODE2_FORM1, At244102 + i));
    sectors[0][3] = 0;       // sync
    sectors[5][14] = 0x7A;   // not BCD
    sectors[9][13] ^= 0x01;  // a valid but wrong address
    const std::vector<HeaderSample> samples = HeaderSamplesOf(sectors[0].data(), HEADER_CHECK_SECTORS);
    ASSERT_EQ(samples.size(), 30u);
    EXPECT_EQ(samples[0].offset, 1u);
    EXPECT_EQ(samples[0].address, At244102 + 1);

    TrackLayout track = BareImageTrack("Disc (Track 2).bin", 300);
    const HeaderBaseDecision d =
        DecideHeaderBase(samples, track.firstAddress, track.firstAddress - track.fileFirstAddress);
    EXPECT_EQ(d.verdict, HeaderBaseVerdict::OTHER_BASE);
    EXPECT_EQ(d.firstAddress, At244102);
    EXPECT_EQ(d.agreeing, 29u);
    ASSERT_TRUE(RebaseTrack(track, d.firstAddress));
    EXPECT_EQ(track.fileFirstAddress, At244102);
    EXPECT_EQ(track.endAddress, At244102 + 300);
}

} // namespace
