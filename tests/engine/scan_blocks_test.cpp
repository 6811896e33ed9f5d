// The scan reads the image in blocks and checks sectors without rebuilding
// them; what it lists must be exactly what rebuilding every sector read one
// by one and comparing its 2352 bytes lists, over images that end anywhere
// in a block, with damage of every kind and read errors anywhere.
#include "engine/dialog_commands.h"
#include "engine/scan.h"
#include "fake_host.h"
#include "fake_image_file.h"
#include "image_builder.h"
#include "reference_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace {

// count sectors of mixed kinds, about one in five of them damaged somewhere,
// and a trailing partial sector of tail bytes.
std::vector<uint8_t> RandomImage(std::mt19937 &rng, int count, int tail)
{
    const int kinds[] = {SECTOR_MODE2_FORM1, SECTOR_MODE2_FORM1, SECTOR_MODE2_FORM1, SECTOR_MODE2_FORM2, SECTOR_MODE1,
                         SECTOR_MODE0};
    TestImage image;
    for (int i = 0; i < count; ++i) {
        const uint32_t address = FIRST_ADDRESS + static_cast<uint32_t>(i);
        Sector s = MakeSector(i < 22 ? SECTOR_MODE2_FORM1 : kinds[rng() % 6], address);
        switch (rng() % 10) {
        case 0: s[rng() % CD_SECTOR_SIZE] ^= static_cast<uint8_t>(1 + rng() % 255); break;
        case 1: WriteSectorHeader(s.data(), SECTOR_MODE2_FORM1, address + 1); break;
        default: break;
        }
        image.sectors.push_back(s);
    }
    image.tail.assign(static_cast<size_t>(tail), 0x5A);
    return image.Bytes();
}

class ScanBlocksTest : public ::testing::Test {
protected:
    FakeHost host;
    ScanResult result{};

    void Scan(const std::vector<uint8_t> &bytes, int64_t unreadableAt = -1)
    {
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = bytes;
        TheFakeImage.failReadAt = unreadableAt;
        host = FakeHost(TheFakeImage.path);
        result = ScanImage(host);
    }
};

} // namespace

TEST_F(ScanBlocksTest, ListsWhatRebuildingEverySectorLists)
{
    std::mt19937 rng(7);
    // Around the first few block ends, and long images.
    for (int count : {22, 23, 24, 69, 70, 71, 72, 118, 119, 120, 121, 500, 2000}) {
        for (int tail : {0, 1, 2351}) {
            SCOPED_TRACE(testing::Message() << count << " sectors, tail " << tail);
            const std::vector<uint8_t> bytes = RandomImage(rng, count, tail);
            Scan(bytes);
            EXPECT_EQ(host.Addresses(), ReferenceRows(bytes));
            EXPECT_EQ(host.messages, std::vector<Message>{CompletedMessage});
            const uint64_t examined = count > 22 ? static_cast<uint64_t>(count - 22) : 0;
            EXPECT_EQ(result.examined, examined);
            EXPECT_EQ(result.total, examined);
        }
    }
}

TEST_F(ScanBlocksTest, ReadErrorAnywhereEndsTheWalkAtItsSector)
{
    std::mt19937 rng(8);
    const std::vector<uint8_t> bytes = RandomImage(rng, 400, 100);
    const int64_t first = static_cast<int64_t>(SectorOffset(SCAN_FIRST_ADDRESS));
    const int64_t size = static_cast<int64_t>(bytes.size());
    // Random spots, and the first and last bytes of the walk and of the
    // partial sector at the end (whose read fails too).
    std::vector<int64_t> spots = {first, first + CD_SECTOR_SIZE - 1, size - 101, size - 100, size - 1};
    for (int i = 0; i < 40; ++i)
        spots.push_back(first + static_cast<int64_t>(rng() % static_cast<uint64_t>(size - first)));
    for (const int64_t at : spots) {
        SCOPED_TRACE(at);
        Scan(bytes, at);
        EXPECT_EQ(host.Addresses(), ReferenceRows(bytes, at));
        EXPECT_EQ(host.messages, (std::vector<Message>{ReadErrorMessage, CompletedMessage}));
    }
}

// The core a pool of threads would run: blocks of any size checked apart,
// their rows joined in order, are the whole scan's rows.
TEST(CheckSectorBlock, BlocksCheckedApartListWhatTheWholeScanLists)
{
    std::mt19937 rng(9);
    const std::vector<uint8_t> bytes = RandomImage(rng, 700, 0);
    const std::vector<uint32_t> expected = ReferenceRows(bytes);
    const ImageLayout layout = DefaultImageLayout();
    for (int blockSize : {1, 7, SCAN_BLOCK_SECTORS, 500}) {
        SCOPED_TRACE(blockSize);
        std::vector<uint32_t> rows;
        std::vector<SectorRow> found(static_cast<size_t>(blockSize));
        for (uint32_t first = SCAN_FIRST_ADDRESS; first < 150 + 700; first += static_cast<uint32_t>(blockSize)) {
            const int count = std::min<int>(blockSize, static_cast<int>(150 + 700 - first));
            const int listed = CheckSectorBlock(bytes.data() + SectorOffset(first), count, first, layout, found.data());
            for (int i = 0; i < listed; ++i) {
                rows.push_back(found[static_cast<size_t>(i)].address);
                EXPECT_NE(found[static_cast<size_t>(i)].damage, 0);
                EXPECT_EQ(found[static_cast<size_t>(i)].outcome, WRITE_NONE);
            }
        }
        EXPECT_EQ(rows, expected);
    }
}

// Each listed row carries its diagnosis; every sector is counted once by
// its kind, and blocks counted apart add up to the counts of one block.
TEST(CheckSectorBlockTest, DiagnosesRowsAndCountsEveryKind)
{
    TestImage image = TestImage::Clean(40);
    image.At(172)[2073] ^= 1;                  // EDC byte: codes
    image.At(173)[500] ^= 0x10;                // data byte: correctable, 1 byte
    for (int i = 0; i < 300; ++i)              // far too much: data
        image.At(174)[24 + i * 6] ^= 0x33;
    image.At(175) = MakeSector(SECTOR_MODE2_FORM2, 175);
    image.At(176) = MakeSector(SECTOR_MODE2_FORM2, 176);
    std::fill(image.At(176).begin() + CD_FORM2_EDC_OFFSET, image.At(176).end(), 0);
    image.At(177) = MakeSector(SECTOR_MODE2_FORM2, 177);
    image.At(177)[100] ^= 1;
    image.At(178) = MakeSector(SECTOR_MODE1, 178);
    image.At(179)[21] ^= 1;                    // a subheader copy, its EDC intact: listed
    std::fill(image.At(180).begin(), image.At(180).end(), 0x11);  // a dumper's fill: listed
    image.At(181)[CD_MODE_OFFSET] = 0;         // mode 0 over Form 1 content: listed
    image.At(182) = MakeSector(SECTOR_MODE2_FORM2, 182);
    image.At(182)[22] ^= 1;                    // a Form 2 subheader copy, its EDC intact: listed
    image.At(184) = MakeSector(SECTOR_MODE0, 184);  // a gap's Mode 0 sector
    for (uint8_t &b : image.At(183))           // no sync (audio)
        b = static_cast<uint8_t>(&b - image.At(183).data());
    const std::vector<uint8_t> bytes = image.Bytes();
    const uint8_t *first = bytes.data() + SectorOffset(SCAN_FIRST_ADDRESS);
    const int count = 40 - 22;

    std::vector<SectorRow> rows(count);
    SectorCounts whole{};
    ASSERT_EQ(CheckSectorBlock(first, count, SCAN_FIRST_ADDRESS, DefaultImageLayout(), rows.data(), &whole), 7);
    EXPECT_EQ(rows[0].diagnosis, SECTOR_DIAGNOSIS_CODES);
    EXPECT_EQ(rows[1].diagnosis, SECTOR_DIAGNOSIS_CORRECTABLE);
    EXPECT_EQ(rows[1].correctedBytes, 1u);
    EXPECT_EQ(rows[2].diagnosis, SECTOR_DIAGNOSIS_DATA);
    EXPECT_EQ(rows[2].correctedBytes, 0u);
    EXPECT_EQ(rows[3].address, 179u);
    EXPECT_EQ(rows[3].damage, static_cast<uint32_t>(REASON_SUBHEADER));
    EXPECT_EQ(rows[3].diagnosis, SECTOR_DIAGNOSIS_CODES);
    EXPECT_EQ(rows[4].address, 180u);
    EXPECT_EQ(rows[4].damage, static_cast<uint32_t>(REASON_MISSING));
    EXPECT_EQ(rows[4].diagnosis, SECTOR_DIAGNOSIS_DATA);
    EXPECT_EQ(rows[5].address, 181u);
    EXPECT_EQ(rows[5].damage, static_cast<uint32_t>(REASON_MODE));
    EXPECT_EQ(rows[5].diagnosis, SECTOR_DIAGNOSIS_CODES);
    EXPECT_EQ(rows[6].address, 182u);
    EXPECT_EQ(rows[6].damage, static_cast<uint32_t>(REASON_SUBHEADER));
    EXPECT_EQ(rows[6].diagnosis, SECTOR_DIAGNOSIS_CORRECTABLE);
    EXPECT_EQ(rows[6].correctedBytes, 1u);
    EXPECT_TRUE(rows[6].form2);
    EXPECT_EQ(whole.form1, 10u);
    EXPECT_EQ(whole.form2EdcCorrect, 2u);
    EXPECT_EQ(whole.form2EdcZero, 1u);
    EXPECT_EQ(whole.form2EdcWrong, 1u);
    EXPECT_EQ(whole.mode1, 1u);
    EXPECT_EQ(whole.mode2Mixed, 0u);
    EXPECT_EQ(whole.noSync, 1u);
    EXPECT_EQ(whole.otherMode, 1u);
    EXPECT_EQ(whole.Sectors(), static_cast<uint64_t>(count));
    EXPECT_EQ(whole.missing, 1u);
    EXPECT_EQ(whole.listed, 7u);
    EXPECT_EQ(whole.diagnosed[SECTOR_DIAGNOSIS_CODES] + whole.diagnosed[SECTOR_DIAGNOSIS_CORRECTABLE] +
                  whole.diagnosed[SECTOR_DIAGNOSIS_DATA],
              7u);

    // Any split into blocks, added in any order, gives the same counts.
    for (int split : {1, 5, 9}) {
        SCOPED_TRACE(split);
        SectorCounts a{}, b{};
        CheckSectorBlock(first, split, SCAN_FIRST_ADDRESS, DefaultImageLayout(), rows.data(), &a);
        CheckSectorBlock(first + static_cast<size_t>(split) * CD_SECTOR_SIZE, count - split,
                         SCAN_FIRST_ADDRESS + static_cast<uint32_t>(split), DefaultImageLayout(), rows.data(), &b);
        b.Add(a);
        EXPECT_EQ(std::memcmp(&b, &whole, sizeof whole), 0);
    }
}

// Bytes that pass the kind's test by chance, as CD audio does now and then:
// noise everywhere, then mode byte 2 and two equal subheader copies with
// the form bit clear (or mode byte 1 for a Mode 1 layout).
Sector StraySector(uint32_t seed, int kind)
{
    std::mt19937 rng(seed);
    Sector s;
    for (uint8_t &b : s)
        b = static_cast<uint8_t>(rng());
    s[CD_MODE_OFFSET] = kind == SECTOR_MODE1 ? 1 : 2;
    s[CD_SUBHEADER_OFFSET + 2] &= static_cast<uint8_t>(~0x20);
    std::copy_n(s.begin() + CD_SUBHEADER_OFFSET, 4, s.begin() + CD_SUBHEADER_OFFSET + 4);
    return s;
}

struct StrayCase {
    const char *name;
    int kind;
    bool listed;
    int diagnosis;  // of the row, when listed
    void (*damage)(Sector &s, uint32_t address);
};

void BreakSyncAndHeader(Sector &s, uint32_t address)
{
    s[3] ^= 0x40;
    WriteSectorHeader(s.data(), SECTOR_MODE2_FORM1, address + 4500);
}

const StrayCase StrayCases[] = {
    {"audio passing the Form 1 test", SECTOR_MODE2_FORM1, false, 0,
     [](Sector &s, uint32_t address) { s = StraySector(address, SECTOR_MODE2_FORM1); }},
    {"audio passing the Mode 1 test", SECTOR_MODE1, false, 0,
     [](Sector &s, uint32_t address) { s = StraySector(address, SECTOR_MODE1); }},
    // Data sectors whose own codes or fields still say what they are.
    {"sync and header wrong, data intact", SECTOR_MODE2_FORM1, true, SECTOR_DIAGNOSIS_CODES, BreakSyncAndHeader},
    {"sync and header wrong, a data byte the parity restores", SECTOR_MODE2_FORM1, true,
     SECTOR_DIAGNOSIS_CORRECTABLE,
     [](Sector &s, uint32_t address) {
         BreakSyncAndHeader(s, address);
         s[900] ^= 0x21;
     }},
    {"only the sync wrong, data edited", SECTOR_MODE2_FORM1, true, SECTOR_DIAGNOSIS_DATA,
     [](Sector &s, uint32_t) {
         s[5] = 0;
         for (int i = 0; i < 200; ++i)
             s[100 + i * 7] ^= 0x5A;
     }},
    {"only the header wrong, data edited", SECTOR_MODE2_FORM1, true, SECTOR_DIAGNOSIS_DATA,
     [](Sector &s, uint32_t address) {
         WriteSectorHeader(s.data(), SECTOR_MODE2_FORM1, address + 1);
         for (int i = 0; i < 200; ++i)
             s[100 + i * 7] ^= 0x5A;
     }},
};

class StraySectors : public testing::TestWithParam<StrayCase> {};

// What passes a kind's test by chance is no data sector: never listed (it
// counts with the sectors without sync) and never rewritten. A data sector
// is still found when only its sync or its header is wrong, or when its
// codes confirm its data.
TEST_P(StraySectors, AreNeverListedNorRewritten)
{
    const StrayCase &c = GetParam();
    const uint32_t address = 180;
    Sector s = MakeSector(c.kind, address);
    c.damage(s, address);
    const ImageLayout layout{150, SCAN_FIRST_ADDRESS, UINT64_MAX, c.kind};
    ASSERT_TRUE(IsSectorOfKind(s.data(), c.kind));

    SectorRow row{};
    SectorCounts counts{};
    EXPECT_EQ(CheckSectorBlock(s.data(), 1, address, layout, &row, &counts), c.listed ? 1 : 0);
    EXPECT_EQ(counts.noSync, c.listed ? 0u : 1u);
    EXPECT_EQ(counts.Sectors(), 1u);
    if (c.listed) {
        EXPECT_EQ(row.diagnosis, static_cast<uint32_t>(c.diagnosis));
    }

    Sector rewritten = s;
    EXPECT_EQ(PrepareRewrite(rewritten.data(), layout, address, REWRITE_REGENERATE), c.listed);
    if (!c.listed) {
        EXPECT_EQ(rewritten, s);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, StraySectors, testing::ValuesIn(StrayCases),
                         [](const testing::TestParamInfo<StrayCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A Mode 1 layout lists exactly the sectors of mode byte 1 that a Mode 1
// rebuild would change, with the reasons their fields give, and the
// 8 reserved bytes as a reason of their own.
TEST(CheckSectorBlockMode1, ListsWhatAMode1RebuildChanges)
{
    std::mt19937 rng(11);
    const std::vector<uint8_t> bytes = RandomImage(rng, 400, 0);
    std::vector<uint8_t> image = bytes;
    for (int i = 30; i < 400; i += 37) {  // Mode 1 sectors whose reserved bytes are not zero
        const Sector s = MakeSector(SECTOR_MODE1, 150 + static_cast<uint32_t>(i));
        uint8_t *at = image.data() + static_cast<size_t>(i) * CD_SECTOR_SIZE;
        std::memcpy(at, s.data(), CD_SECTOR_SIZE);
        at[CD_MODE1_ZERO_OFFSET + i % 8] = 0x11;
    }
    const ImageLayout layout{150, 150, UINT64_MAX, SECTOR_MODE1};
    std::vector<SectorRow> rows(400);
    const int listed = CheckSectorBlock(image.data(), 400, 150, layout, rows.data());

    std::vector<uint32_t> expected, got;
    int reserved = 0;
    for (uint32_t i = 0; i < 400; ++i) {
        const uint8_t *stored = image.data() + static_cast<size_t>(i) * CD_SECTOR_SIZE;
        uint8_t rebuilt[CD_SECTOR_SIZE];
        std::memcpy(rebuilt, stored, CD_SECTOR_SIZE);
        BuildSector(rebuilt, SECTOR_MODE1, static_cast<int>(150 + i));
        if (stored[CD_MODE_OFFSET] == 1 && std::memcmp(rebuilt, stored, CD_SECTOR_SIZE) != 0)
            expected.push_back(150 + i);
        // A Mode 1 sector whose header was overwritten with another mode
        // byte (and address): its own parity still says it is Mode 1.
        const Sector made = MakeSector(SECTOR_MODE1, 150 + i);
        if (stored[CD_MODE_OFFSET] != 1 && std::memcmp(stored, made.data(), CD_HEADER_OFFSET) == 0 &&
            std::memcmp(stored + CD_SUBHEADER_OFFSET, made.data() + CD_SUBHEADER_OFFSET,
                        static_cast<size_t>(CD_SECTOR_SIZE) - CD_SUBHEADER_OFFSET) == 0)
            expected.push_back(150 + i);
    }
    for (int r = 0; r < listed; ++r) {
        got.push_back(rows[static_cast<size_t>(r)].address);
        const uint8_t *stored = image.data() + (rows[static_cast<size_t>(r)].address - 150) * CD_SECTOR_SIZE;
        const bool zero = std::all_of(stored + CD_MODE1_ZERO_OFFSET, stored + CD_MODE1_ZERO_OFFSET + CD_MODE1_ZERO_SIZE,
                                      [](uint8_t b) { return b == 0; });
        EXPECT_EQ((rows[static_cast<size_t>(r)].damage & DAMAGE_RESERVED) != 0, !zero);
        reserved += !zero;
    }
    EXPECT_EQ(got, expected);
    EXPECT_GT(reserved, 0);
    // The Form 1 layout of the same image lists no Mode 1 sector.
    const int form1 = CheckSectorBlock(image.data(), 400, 150, DefaultImageLayout(), rows.data());
    for (int r = 0; r < form1; ++r)
        EXPECT_EQ(image[(rows[static_cast<size_t>(r)].address - 150) * CD_SECTOR_SIZE + CD_MODE_OFFSET], 2);
}
