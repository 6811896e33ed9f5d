// Sectors as real discs have them: what only looks like Form 1, what a
// dumper could not read, and Form 1 sectors whose mode byte or subheader
// copy was damaged. Each is listed (or not) as what its codes say it is,
// and every repair leaves every byte it does not list as it was.
#include "cli_runner.h"
#include "image_builder.h"
#include "twin_sectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

namespace {

const uint32_t AT = 190;  // the sector each case damages

struct RealSectorCase {
    const char *name;
    void (*damage)(Sector &s);
    const char *listed;  // the scan's line after "190 00:02:40 ", or null: not listed
    // The outcome of plain repair, --correct and --correct-only, or null
    // when the sector is not listed; the sector is then its clean self
    // again, or (left) as it was.
    const char *outcomes[3];
    // Its clean self, when it is no Form 1 sector.
    Sector (*restored)() = nullptr;
};

void FlipFormBits(Sector &s)
{
    s[CD_SUBHEADER_OFFSET + 2] &= static_cast<uint8_t>(~0x20);
    s[CD_SUBHEADER_OFFSET + 6] &= static_cast<uint8_t>(~0x20);
}

const RealSectorCase RealSectorCases[] = {
    {"subheader_copy", [](Sector &s) { s[21] ^= 0x04; }, "subheader codes", {"regenerated", "regenerated", "corrected"}},
    {"submode_copy_says_form2", [](Sector &s) { s[18] |= 0x20; }, "subheader codes",
     {"regenerated", "regenerated", "corrected"}},
    {"mode_byte", [](Sector &s) { s[CD_MODE_OFFSET] = 0x01; }, "mode codes", {"regenerated", "regenerated", "corrected"}},
    {"mode_byte_and_subheader_copy", [](Sector &s) { s[CD_MODE_OFFSET] = 0x82, s[22] ^= 0x10; }, "mode,subheader codes",
     {"regenerated", "regenerated", "corrected"}},
    // The EDC confirms neither copy: only a correction from the parity
    // gives the subheader back, under plain repair too.
    {"subheader_copy_and_data", [](Sector &s) { s[21] ^= 0x04, s[700] ^= 0x40; },
     "subheader,edc,ecc-p,ecc-q correctable:2", {"corrected", "corrected", "corrected"}},
    {"fill_zero", [](Sector &s) { s.fill(0); }, "missing data", {"left", "left", "left"}},
    {"fill_0x02", [](Sector &s) { s.fill(2); }, "missing data", {"left", "left", "left"}},
    {"fill_0x55", [](Sector &s) { s.fill(0x55); }, "missing data", {"left", "left", "left"}},
    // Form 2 that lost its form bit in both copies passes the Form 1 test;
    // its own EDC says what it is, and gives the bits back.
    {"form2_lost_form_bit",
     [](Sector &s) {
         s = MakeSector(SECTOR_MODE2_FORM2, AT);
         FlipFormBits(s);
     },
     "subheader correctable:2", {"corrected", "corrected", "corrected"}, [] { return MakeSector(SECTOR_MODE2_FORM2, AT); }},
    // What a data track's gaps hold: Form 2 of zero data and no EDC, and
    // Mode 0 sectors.
    {"form2_zero_data",
     [](Sector &s) {
         s = MakeSector(SECTOR_MODE2_FORM2, AT);
         std::fill(s.begin() + CD_FORM2_DATA_OFFSET, s.end(), 0);
     },
     nullptr, {}},
    {"mode0_gap", [](Sector &s) { s = MakeSector(SECTOR_MODE0, AT); }, nullptr, {}},
    {"audio_passing_the_form1_test",
     [](Sector &s) {
         std::mt19937 rng(7);
         for (uint8_t &b : s)
             b = static_cast<uint8_t>(rng());
         s[CD_MODE_OFFSET] = 2;
         s[18] &= static_cast<uint8_t>(~0x20);
         std::copy_n(s.begin() + 16, 4, s.begin() + 20);
     },
     nullptr, {}},
};

class CliRealSectors : public testing::TestWithParam<RealSectorCase> {};

TEST_P(CliRealSectors, AreListedAsTheirCodesSayAndRepairedOnlyWhereThatIsSound)
{
    const RealSectorCase &c = GetParam();
    TempDir dir;
    TestImage clean = TestImage::Clean(60), damaged = clean;
    c.damage(damaged.At(AT));
    if (c.restored)
        clean.At(AT) = c.restored();
    const std::string path = dir.File("a.bin");
    damaged.WriteTo(path);

    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, c.listed ? 1 : 0) << scan.err;
    EXPECT_EQ(scan.out, c.listed ? std::string("190 00:02:40 ") + c.listed + "\n" : "");

    const char *modes[3] = {nullptr, "--correct", "--correct-only"};
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(modes[m] ? modes[m] : "plain");
        damaged.WriteTo(path);
        std::vector<std::string> args = {"repair", path};
        if (modes[m])
            args.push_back(modes[m]);
        const CliRun repair = RunCli(args);
        EXPECT_EQ(repair.status, 0) << repair.err;
        const bool left = !c.listed || std::string(c.outcomes[m]) == "left";
        EXPECT_EQ(repair.out, c.listed ? std::string("190 00:02:40 ") + c.listed + " " + c.outcomes[m] + "\n" : "");
        EXPECT_EQ(ReadFileBytes(path), left ? damaged.Bytes() : clean.Bytes());
        if (c.listed && left) {
            EXPECT_NE(repair.err.find("1 sector is missing: nothing in it to restore from"), std::string::npos)
                << repair.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, CliRealSectors, testing::ValuesIn(RealSectorCases),
                         [](const testing::TestParamInfo<RealSectorCase> &info) { return info.param.name; });

// A Form 2 sector that lost its form bit, with a zero (left out) EDC, has
// nothing that says it is Form 2: it stays a damaged Form 1 sector.
TEST(CliRealSectors, AForm2SectorWithoutEdcThatLostItsFormBitStaysData)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60);
    Sector &s = image.At(AT);
    s = MakeSector(SECTOR_MODE2_FORM2, AT);
    std::fill(s.begin() + CD_FORM2_EDC_OFFSET, s.end(), 0);
    FlipFormBits(s);
    const std::string path = dir.File("a.bin");
    image.WriteTo(path);
    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, "190 00:02:40 edc,ecc-p,ecc-q data\n");
}

// Missing sectors are counted in the summary, as text and as JSON.
TEST(CliRealSectors, MissingSectorsAreCounted)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60);
    image.At(190).fill(0);
    image.At(191).fill(0xFF);
    const std::string path = dir.File("a.bin");
    image.WriteTo(path);
    const CliRun scan = RunCli({"scan", path});
    EXPECT_NE(scan.err.find("36 Mode 2 Form 1, 2 missing (every byte one value: unreadable when dumped)"),
              std::string::npos)
        << scan.err;
    const CliRun json = RunCli({"scan", path, "--json"});
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(ParseJsonObject(Lines(json.out).back(), summary)) << json.out;
    EXPECT_EQ(summary["summary.missing"], "2");
    EXPECT_EQ(summary["summary.data"], "2");
    std::map<std::string, std::string> row;
    ASSERT_TRUE(ParseJsonObject(Lines(json.out).front(), row));
    EXPECT_EQ(row["reasons"], "missing");
    EXPECT_EQ(row["diagnosis"], "data");
}

} // namespace

namespace {

// Below 172 lie the system area and the volume descriptors (the primary one
// at 166): not examined by default, as the dialog does, but checked, and the
// summary says how many are damaged and how to examine them.
TEST(CliBelow172, DamageThereIsCountedAndFromExaminesIt)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60), clean = image;
    image.At(166)[2073] ^= 1;
    const std::string path = dir.File("a.bin"), cue = dir.File("a.cue");
    image.WriteTo(path);
    std::ofstream(cue) << "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";

    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, 0);
    EXPECT_NE(scan.err.find("not examined: 22 sectors before sector 172, 1 of them damaged (--from 150 examines "
                            "them)"),
              std::string::npos)
        << scan.err;
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(ParseJsonObject(Lines(RunCli({"scan", path, "--json"}).out).back(), summary));
    EXPECT_EQ(summary["summary.not_examined_damaged"], "1");
    EXPECT_NE(RunCli({"scan", cue}).err.find("1 of them damaged (--from 1=150 examines them)"), std::string::npos);

    // Never below the track's first sector.
    for (const char *from : {"150", "100", "0"}) {
        const CliRun examined = RunCli({"scan", path, "--from", from});
        EXPECT_EQ(examined.status, 1) << from;
        EXPECT_EQ(examined.out, "166 00:02:16 edc codes\n") << from;
        EXPECT_EQ(examined.err.find("not examined"), std::string::npos) << examined.err;
    }
    EXPECT_EQ(RunCli({"scan", cue, "--from", "1=160"}).out, "166 00:02:16 edc codes\n");
    EXPECT_EQ(RunCli({"scan", path, "--from", "170"}).out, "");
    EXPECT_EQ(RunCli({"scan", cue, "--from", "2=150"}).status, 2);  // no such track

    const CliRun repair = RunCli({"repair", path, "--from", "150"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(ReadFileBytes(path), clean.Bytes());
    EXPECT_EQ(RunCli({"scan", path}).err.find("damaged"), std::string::npos);
}

} // namespace

namespace {

// A mixed-mode disc kept as one file: its data track, then audio that holds
// digital silence (all zeros, a "fill") and bytes that pass the Form 1 test.
// The data track ends with its file system, so the audio is neither listed
// nor written, and the summary says why it was not examined.
TEST(CliMixedModeImage, TheDataTrackEndsWithItsFileSystem)
{
    TempDir dir;
    const std::string data = dir.File("data.bin"), disc = dir.File("disc.bin");
    ASSERT_EQ(RunCli({"sample", data, "--iso"}).status, 0);
    const CliRun alone = RunCli({"scan", data});
    ASSERT_EQ(alone.status, 1);

    std::vector<uint8_t> bytes = ReadFileBytes(data);
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) {
        Sector s{};
        if (i >= 40) {  // silence first, then music
            for (uint8_t &b : s)
                b = static_cast<uint8_t>(rng());
        }
        if (i == 100 || i == 250) {  // music that passes the Form 1 test
            s[CD_MODE_OFFSET] = 2;
            s[18] &= 0xDF;
            std::copy_n(s.begin() + 16, 4, s.begin() + 20);
        }
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::ofstream(disc, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    const CliRun scan = RunCli({"scan", disc});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, alone.out);
    EXPECT_NE(scan.err.find("300 sectors after the data track's file system (audio)"), std::string::npos) << scan.err;

    ASSERT_EQ(RunCli({"repair", disc}).status, 0);
    const std::vector<uint8_t> after = ReadFileBytes(disc);
    ASSERT_EQ(after.size(), bytes.size());
    const size_t dataBytes = ReadFileBytes(data).size();
    EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(dataBytes), after.end(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(dataBytes)));
    EXPECT_EQ(RunCli({"scan", disc}).status, 0);
}


// A PSX data track mastered the usual way: two sectors with sync and their
// own headers after the end of its volume (Form 2, zero EDC), then the
// audio tracks, whose digital silence is all zeros. The data track runs
// through those two sectors and ends at the first without them: the silence
// is audio, never "missing". A later run of sectors with their own headers
// is another data track, examined, a fill inside it listed.
struct MixedModeCase {
    const char *name;
    bool laterTrack;
};

class CliMixedModeLayout : public ::testing::TestWithParam<MixedModeCase> {};

std::string Msf(uint32_t a)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", a / 4500, a / 75 % 60, a % 75);
    return text;
}

void AppendSector(std::vector<uint8_t> &bytes, const Sector &s)
{
    bytes.insert(bytes.end(), s.begin(), s.end());
}

TEST_P(CliMixedModeLayout, SilenceAfterTheTrailingSectorsIsAudio)
{
    TempDir dir;
    const std::string data = dir.File("data.bin"), disc = dir.File("disc.bin");
    ASSERT_EQ(RunCli({"sample", data, "--iso"}).status, 0);  // a volume of 200 sectors, filling the file
    const CliRun alone = RunCli({"scan", data});
    ASSERT_EQ(alone.status, 1);

    std::vector<uint8_t> bytes = ReadFileBytes(data);
    uint32_t address = FIRST_ADDRESS + 200;
    for (int i = 0; i < 2; ++i) {  // the two trailing sectors: Form 2, EDC left zero
        Sector s{};
        s[18] = s[22] = 0x20;
        BuildSector(s.data(), SECTOR_MODE2_FORM2, static_cast<int>(address++));
        std::fill_n(s.begin() + CD_FORM2_EDC_OFFSET, 4, 0);
        AppendSector(bytes, s);
    }
    for (int i = 0; i < 200; ++i, ++address)  // silence
        AppendSector(bytes, Sector{});
    std::string expected = alone.out;
    uint64_t audio = 200;
    if (GetParam().laterTrack) {
        const uint32_t damaged = address + 3, fill = address + 7;
        for (int i = 0; i < 12; ++i, ++address) {
            Sector s = MakeSector(SECTOR_MODE1, address);
            if (address == damaged)
                s[CD_ECC_P_OFFSET] ^= 0x10;
            if (address == fill)
                s.fill(0);
            AppendSector(bytes, s);
        }
        expected += std::to_string(damaged) + " " + Msf(damaged) + " ecc-p codes [no file]\n" +
                    std::to_string(fill) + " " + Msf(fill) + " missing data [no file]\n";
        for (int i = 0; i < 100; ++i, ++address, ++audio)
            AppendSector(bytes, Sector{});
    }
    std::ofstream(disc, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    const CliRun scan = RunCli({"scan", disc});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, expected);
    EXPECT_NE(scan.err.find(std::to_string(audio) + " sectors after the data track's file system (audio)"),
              std::string::npos)
        << scan.err;
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(ParseJsonObject(Lines(RunCli({"scan", disc, "--json"}).out).back(), summary));
    EXPECT_EQ(summary["summary.not_examined_after_file_system"], std::to_string(audio));
    EXPECT_EQ(summary["summary.missing"], GetParam().laterTrack ? "1" : "0");
    EXPECT_EQ(summary["summary.not_examined"], "22");  // the audio between is not counted twice

    ASSERT_EQ(RunCli({"repair", disc}).status, 0);
    const std::vector<uint8_t> after = ReadFileBytes(disc);
    ASSERT_EQ(after.size(), bytes.size());
    const size_t dataBytes = ReadFileBytes(data).size();
    EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(dataBytes),
                           after.begin() + static_cast<std::ptrdiff_t>(dataBytes + 202 * CD_SECTOR_SIZE),
                           bytes.begin() + static_cast<std::ptrdiff_t>(dataBytes)));
    const CliRun again = RunCli({"scan", disc});
    EXPECT_EQ(again.status, GetParam().laterTrack ? 1 : 0) << again.out;  // the fill stays, as listed
}

const MixedModeCase MixedModeCases[] = {{"audio_after", false}, {"later_data_track", true}};
INSTANTIATE_TEST_SUITE_P(Cases, CliMixedModeLayout, ::testing::ValuesIn(MixedModeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// A damaged sector between two that both pass every check (the original
// and a twin built from the code's structure): no correction is chosen.
// The row says why, and no repair ever writes the twin.
TEST(CliAmbiguousSector, IsDataAndNeverCorrectedToEitherSector)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60);
    const twins::Twins t = twins::MakeTwins(image.At(AT), SECTOR_MODE2_FORM1, AT, CD_SUBHEADER_OFFSET,
                                            CD_FORM1_EDC_OFFSET - 1);
    ASSERT_NE(t.original, t.other);
    image.At(AT) = twins::TrustedColumn(t);
    const std::string path = dir.File("a.bin");
    image.WriteTo(path);

    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, 1);
    ASSERT_EQ(Lines(scan.out).size(), 1u) << scan.out;
    EXPECT_NE(scan.out.find(" data (ambiguous)\n"), std::string::npos) << scan.out;
    std::map<std::string, std::string> row;
    ASSERT_TRUE(ParseJsonObject(Lines(RunCli({"scan", path, "--json"}).out).front(), row));
    EXPECT_EQ(row["diagnosis"], "data");
    EXPECT_EQ(row["ambiguous"], "true");

    const CliRun correctOnly = RunCli({"repair", path, "--correct-only"});
    EXPECT_EQ(correctOnly.status, 0) << correctOnly.err;
    EXPECT_EQ(ReadFileBytes(path), image.Bytes());
    const CliRun correct = RunCli({"repair", path, "--correct"});
    EXPECT_EQ(correct.status, 0) << correct.err;
    EXPECT_NE(correct.out.find(" regenerated"), std::string::npos) << correct.out;  // sealed as data, never W
    const Sector now = ReadSectorAt(path, AT);
    EXPECT_NE(now, t.other);
}

} // namespace
