// Discs of several tracks: every sector examined at the address the disc
// gives it (cue sheet, sessions, the sectors' own headers), Mode 1 tracks
// as Mode 1, and repairs that leave every right header as it was.
#include "audio_files.h"
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sectors of one kind at consecutive disc addresses; AUDIO is no sector at all.
enum { AUDIO = -1 };
struct Run {
    uint32_t first;
    uint32_t count;
    int kind;
};

struct DiscFile {
    std::string name;  // under the test's folder ('/' for a subfolder)
    std::vector<Run> runs;
    // An audio file (WAVE, AIFF, FLAC or MP3, as its name ends): its AUDIO
    // runs after the header of its container.
    bool audioFile = false;
};

Sector AudioSector(uint32_t i)
{
    Sector s{};
    for (size_t b = 0; b < s.size(); ++b)
        s[b] = static_cast<uint8_t>((i * 131 + b * 7) | 1);
    return s;
}

// A file's sectors, and the disc address each holds (audio: none).
struct BuiltFile {
    std::vector<Sector> sectors;
    std::vector<int64_t> addresses;
};

BuiltFile Build(const DiscFile &file)
{
    BuiltFile built;
    for (const Run &run : file.runs)
        for (uint32_t i = 0; i < run.count; ++i) {
            built.sectors.push_back(run.kind == AUDIO ? AudioSector(i) : MakeSector(run.kind, run.first + i));
            built.addresses.push_back(run.kind == AUDIO ? -1 : run.first + i);
        }
    return built;
}

void WriteSectors(const std::string &path, const std::vector<Sector> &sectors, const std::string &header = "")
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header;
    for (const Sector &s : sectors)
        out.write(reinterpret_cast<const char *>(s.data()), CD_SECTOR_SIZE);
}

struct CueCase {
    const char *name;
    const char *sheet;
    std::vector<DiscFile> files;
    std::vector<uint32_t> damaged;  // disc addresses whose P parity is hit
    // What scan lists: "address msf ecc-p" (and the diagnosis "codes"), and
    // the track of each row.
    std::vector<std::pair<std::string, int>> listed;
    // The sectors of the data tracks' files that no track examines: each
    // counted once, however many tracks a file holds.
    uint64_t notExamined;
};

const CueCase CueCases[] = {
    {"audioTrackThenDataTrackInItsOwnFile",
     "FILE \"Disc (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
     "FILE \"Disc (Track 2).bin\" BINARY\r\n  TRACK 02 MODE2/2352\r\n    INDEX 00 00:00:00\r\n"
     "    INDEX 01 00:02:00\r\n",
     {{"Disc (Track 1).bin", {{150, 300, AUDIO}}},
      {"Disc (Track 2).bin", {{450, 150, SECTOR_MODE2_FORM2}, {600, 100, SECTOR_MODE2_FORM1}}}},
     {500, 600, 650},
     {{"600 00:08:00 ecc-p", 2}, {"650 00:08:50 ecc-p", 2}},
     150},
    {"pregapKeptInTheFile",
     "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {{"game.bin", {{0, 250, SECTOR_MODE2_FORM1}}}},
     {100, 171, 172, 200},
     {{"172 00:02:22 ecc-p", 1}, {"200 00:02:50 ecc-p", 1}},
     172},
    {"secondSession",
     "REM SESSION 01\nFILE \"s1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "REM SESSION 02\nFILE \"s2.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n",
     {{"s1.bin", {{150, 100, SECTOR_MODE2_FORM1}}}, {"s2.bin", {{11650, 40, SECTOR_MODE2_FORM1}}}},
     {200, 11650, 11689},
     {{"200 00:02:50 ecc-p", 1}, {"11650 02:35:25 ecc-p", 2}, {"11689 02:35:64 ecc-p", 2}},
     22},
    {"videoCdTracksInOneFile",
     "FILE \"vcd.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 MODE2/2352\n"
     "    INDEX 00 00:01:00\n    INDEX 01 00:03:00\n",
     {{"vcd.bin", {{150, 75, SECTOR_MODE2_FORM1}, {225, 150, SECTOR_MODE2_FORM2}, {375, 75, SECTOR_MODE2_FORM1}}}},
     {180, 300, 375, 449},
     {{"180 00:02:30 ecc-p", 1}, {"375 00:05:00 ecc-p", 2}, {"449 00:05:74 ecc-p", 2}},
     22 + 150},  // track 1 below 172, track 2's INDEX 00 pregap
    {"mode1TrackThenPregapLine",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
     "FILE \"b.bin\" BINARY\n  TRACK 02 MODE2/2352\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n",
     {{"a.bin", {{150, 100, SECTOR_MODE1}}}, {"b.bin", {{400, 50, SECTOR_MODE2_FORM1}}}},
     {200, 400},
     {{"200 00:02:50 ecc-p", 1}, {"400 00:05:25 ecc-p", 2}},
     22},
    {"namesOfAnotherCaseAndBackslashes",
     "file \"SUB\\TRACK.BIN\" binary\n  track 01 cdi/2352\n    index 01 00:00:00\n",
     {{"sub/track.bin", {{150, 60, SECTOR_MODE2_FORM1}}}},
     {180},
     {{"180 00:02:30 ecc-p", 1}},
     22},
    // One file with two data tracks: the second track's walk
    // sees all 450 sectors of the file ahead of it, but only its pregap
    // (150) is new to the count.
    {"twoDataTracksInOneFile",
     "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 MODE2/2352\n"
     "    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n",
     {{"disc.bin", {{150, 300, SECTOR_MODE2_FORM1}, {450, 150, SECTOR_MODE2_FORM2}, {600, 100, SECTOR_MODE2_FORM1}}}},
     {300, 449, 500, 600},
     {{"300 00:04:00 ecc-p", 1}, {"449 00:05:74 ecc-p", 1}, {"600 00:08:00 ecc-p", 2}},
     172},
    // Data, audio with a PREGAP line (not in the file: the addresses after
    // it jump by 150) and data after an INDEX 00 pregap, all in one file.
    // Not examined: 22 below 172, the 300 audio sectors and the 150 of the
    // last track's pregap, between the two data tracks.
    {"dataAudioDataInOneFile",
     "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:04:00\n"
     "  TRACK 03 MODE2/2352\n    INDEX 00 00:08:00\n    INDEX 01 00:10:00\n",
     {{"disc.bin",
       {{150, 300, SECTOR_MODE2_FORM1}, {600, 300, AUDIO}, {900, 150, SECTOR_MODE2_FORM2}, {1050, 100, SECTOR_MODE2_FORM1}}}},
     {180, 449, 1050, 1149},
     {{"180 00:02:30 ecc-p", 1}, {"449 00:05:74 ecc-p", 1}, {"1050 00:14:00 ecc-p", 3}, {"1149 00:15:24 ecc-p", 3}},
     22 + 300 + 150},
    // Audio in WAVE, FLAC (named WAVE, as rippers write it) and AIFF files
    // between the data files: the last data track lies after all of them,
    // at the address their headers' lengths give it.
    {"audioFilesBetweenDataFiles",
     "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 2).wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
     "FILE \"Game (Track 3).flac\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 4).aiff\" AIFF\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 5).bin\" BINARY\n  TRACK 05 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {{"Game (Track 1).bin", {{150, 100, SECTOR_MODE2_FORM1}}},
      {"Game (Track 2).wav", {{250, 300, AUDIO}}, true},
      {"Game (Track 3).flac", {{550, 200, AUDIO}}, true},
      {"Game (Track 4).aiff", {{750, 100, AUDIO}}, true},
      {"Game (Track 5).bin", {{850, 150, SECTOR_MODE2_FORM2}, {1000, 100, SECTOR_MODE2_FORM1}}}},
     {200, 1000, 1050},
     {{"200 00:02:50 ecc-p", 1}, {"1000 00:13:25 ecc-p", 5}, {"1050 00:14:00 ecc-p", 5}},
     22 + 150},
    // An MP3 after the last data track: its length, which no header gives,
    // moves no data track.
    {"mp3AfterTheLastDataTrack",
     "FILE \"d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"d (Track 2).mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {{"d.bin", {{150, 100, SECTOR_MODE2_FORM1}}}, {"d (Track 2).mp3", {{250, 400, AUDIO}}, true}},
     {200},
     {{"200 00:02:50 ecc-p", 1}},
     22},
};

void PrintTo(const CueCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliCueLayout : public testing::TestWithParam<CueCase> {
protected:
    void SetUp() override
    {
        for (const DiscFile &file : GetParam().files) {
            BuiltFile built = Build(file);
            clean.push_back(built.sectors);
            for (uint32_t address : GetParam().damaged)
                for (size_t i = 0; i < built.addresses.size(); ++i)
                    if (built.addresses[i] == address)
                        built.sectors[i][CD_ECC_P_OFFSET + 5] ^= 0x40;
            WriteSectors(dir.File(file.name), built.sectors,
                         file.audioFile ? AudioHeader(ContainerOfName(file.name), built.sectors.size()) : "");
        }
        WriteText(cue, GetParam().sheet);
    }
    std::string Listed(const std::string &suffix) const
    {
        std::string out;
        for (const auto &[line, track] : GetParam().listed)
            out += line + " codes" + suffix + "\n";
        return out;
    }
    TempDir dir;
    const std::string cue = dir.File("disc.cue");
    std::vector<std::vector<Sector>> clean;
};

TEST_P(CliCueLayout, EverySectorHasItsDiscAddress)
{
    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.out, Listed(""));
    EXPECT_EQ(scan.err.find("headers"), std::string::npos) << scan.err;  // the layout is confirmed

    const CliRun json = RunCli({"scan", cue, "--json"});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), GetParam().listed.size() + 1);  // and the summary
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(lines[i], f)) << lines[i];
        EXPECT_EQ(f["track"], std::to_string(GetParam().listed[i].second));
        EXPECT_TRUE(std::filesystem::exists(f["track_file"])) << f["track_file"];
    }
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(ParseJsonObject(lines.back(), summary)) << lines.back();
    EXPECT_EQ(summary["summary.not_examined"], std::to_string(GetParam().notExamined));

    // The repair rewrites exactly the damaged sectors it listed: every file
    // is then as it was built, every right header untouched.
    const CliRun repair = RunCli({"repair", cue});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(repair.out, Listed(" regenerated"));
    std::vector<uint32_t> unexamined;  // damaged, and never examined
    for (size_t f = 0; f < clean.size(); ++f) {
        const BuiltFile built = Build(GetParam().files[f]);
        std::vector<uint8_t> bytes = ReadFileBytes(dir.File(GetParam().files[f].name));
        if (GetParam().files[f].audioFile)  // no data track's file: its header comes first
            bytes.erase(bytes.begin(), bytes.begin() + AudioHeader(ContainerOfName(GetParam().files[f].name), 1).size());
        ASSERT_EQ(bytes.size(), clean[f].size() * CD_SECTOR_SIZE);
        for (size_t i = 0; i < clean[f].size(); ++i) {
            const bool same = std::equal(clean[f][i].begin(), clean[f][i].end(), bytes.begin() + i * CD_SECTOR_SIZE);
            if (!same)
                unexamined.push_back(static_cast<uint32_t>(built.addresses[i]));
        }
    }
    std::vector<uint32_t> expectedUnexamined;
    for (uint32_t address : GetParam().damaged) {
        bool listed = false;
        for (const auto &[line, track] : GetParam().listed)
            listed = listed || line.rfind(std::to_string(address) + " ", 0) == 0;
        if (!listed)
            expectedUnexamined.push_back(address);
    }
    EXPECT_EQ(unexamined, expectedUnexamined);
    EXPECT_EQ(RunCli({"scan", cue}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Each, CliCueLayout, testing::ValuesIn(CueCases),
                         [](const testing::TestParamInfo<CueCase> &info) { return info.param.name; });

// An MP3 between two data tracks: where the second lies depends on the
// MP3's length, which no header gives. Refused, saying why, before
// anything is read or written.
TEST(CliCueAudio, AnMp3BeforeADataTrackIsRefused)
{
    TempDir dir;
    const std::string cue = dir.File("disc.cue");
    std::vector<Sector> data = Build({"", {{150, 60, SECTOR_MODE2_FORM1}}}).sectors;
    data[40][CD_ECC_P_OFFSET] ^= 1;
    WriteSectors(dir.File("d1.bin"), data);
    WriteSectors(dir.File("t2.mp3"), Build({"", {{0, 100, AUDIO}}}).sectors, Mp3Header());
    WriteSectors(dir.File("d3.bin"), Build({"", {{310 + 11400, 60, SECTOR_MODE2_FORM1}}}).sectors);
    WriteText(cue, "FILE \"d1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"t2.mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                   "REM SESSION 02\nFILE \"d3.bin\" BINARY\n  TRACK 03 MODE2/2352\n    INDEX 01 00:00:00\n");
    const std::vector<uint8_t> original = ReadFileBytes(dir.File("d1.bin"));
    for (const char *command : {"scan", "repair"}) {
        SCOPED_TRACE(command);
        const CliRun run = RunCli({command, cue});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "dravonis-cli: " + cue + ": line 4: FILE \"t2.mp3\" is not WAVE, AIFF or FLAC audio, the "
                           "kinds whose length this tool reads from their headers; track 03 (MODE2/2352) comes after "
                           "it, at an address that length decides (audio of unknown length may only follow the last "
                           "data track).\n");
    }
    EXPECT_EQ(ReadFileBytes(dir.File("d1.bin")), original);

    // The same audio as a WAVE file of its 100 sectors: the first session
    // ends at 310, and the second session's track lies 11400 sectors after
    // that, where its headers say, as the layout alone puts it.
    WriteSectors(dir.File("t2.wav"), Build({"", {{0, 100, AUDIO}}}).sectors, WaveHeader(100 * 2352));
    WriteText(cue, "FILE \"d1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"t2.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                   "REM SESSION 02\nFILE \"d3.bin\" BINARY\n  TRACK 03 MODE2/2352\n    INDEX 01 00:00:00\n");
    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.out, "190 00:02:40 ecc-p codes\n");
    EXPECT_EQ(scan.err.find("carry addresses"), std::string::npos) << scan.err;
    EXPECT_NE(scan.err.find("track 03: " + dir.File("d3.bin") + ", from 02:36:10: 60 sectors examined"), std::string::npos)
        << scan.err;
}

// A later track's file given alone: its headers, from 24:41:02 on, say
// where it lies; examined with that base, its good headers stay as they are.
TEST(CliTrackBase, ABareLaterTrackIsExaminedAtItsHeadersAddresses)
{
    TempDir dir;
    const uint32_t first = 24 * 4500 + 41 * 75 + 2;
    const std::string bin = dir.File("Disc (Track 2).bin");
    std::vector<Sector> sectors = Build({"", {{first, 80, SECTOR_MODE2_FORM1}}}).sectors;
    const std::vector<Sector> clean = sectors;
    sectors[0][CD_ECC_Q_OFFSET] ^= 1;
    sectors[50][CD_FORM1_EDC_OFFSET] ^= 1;
    WriteSectors(bin, sectors);

    const std::string note =
        "dravonis-cli: " + bin + ": its sectors carry addresses from 24:41:02 on; examined with that base\n";
    const CliRun scan = RunCli({"scan", bin});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out,
              std::to_string(first) + " 24:41:02 ecc-q codes\n" + std::to_string(first + 50) + " 24:41:52 edc codes\n");
    EXPECT_EQ(scan.err, note + "dravonis-cli: " + bin + ": no file system found\ndravonis-cli: " + bin +
                            ": 80 sectors examined, 2 listed (codes: 2, correctable: 0, data: 0)\ndravonis-cli: " + bin +
                            ": 80 Mode 2 Form 1\n");

    const CliRun repair = RunCli({"repair", bin});
    EXPECT_EQ(repair.status, 0);
    std::vector<uint8_t> expected;
    for (const Sector &s : clean)
        expected.insert(expected.end(), s.begin(), s.end());
    EXPECT_EQ(ReadFileBytes(bin), expected);

    // Forced elsewhere, the user's base is the one used (and every header
    // then differs from it).
    const CliRun forced = RunCli({"scan", bin, "--first-address", "150"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(Lines(forced.out).size(), 80u - 22u);
    EXPECT_EQ(RunCli({"scan", bin, "--first-address", "24:41:02"}).status, 0);
    EXPECT_EQ(RunCli({"scan", bin, "--first-address", "2=150"}).status, 2);  // no track 2 in a bare image
    EXPECT_EQ(RunCli({"scan", bin, "--first-address", "24:61:02"}).status, 2);
}

// A cue sheet that puts a track where its headers say it is not: the
// headers' base wins, and the track's number is in the line that says so.
TEST(CliTrackBase, HeadersOverruleACueSheet)
{
    TempDir dir;
    const uint32_t first = 24 * 4500 + 41 * 75 + 2;
    const std::string bin = dir.File("t2.bin"), cue = dir.File("t2.cue");
    std::vector<Sector> sectors = Build({"", {{first, 40, SECTOR_MODE2_FORM1}}}).sectors;
    sectors[39][CD_ECC_P_OFFSET] ^= 1;
    WriteSectors(bin, sectors);
    WriteText(cue, "FILE \"t2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    const CliRun scan = RunCli({"scan", cue, "--json"});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.err, "dravonis-cli: " + bin + ": track 01: its sectors carry addresses from 24:41:02 on; examined "
                        "with that base\ndravonis-cli: " + cue + ": no file system found\ndravonis-cli: " + cue +
                        ": 40 sectors examined, 1 listed (codes: 1, correctable: 0, data: 0)\n");
    EXPECT_EQ(Lines(scan.out).front(), "{\"address\":" + std::to_string(first + 39) +
                                           ",\"msf\":\"24:41:41\",\"reasons\":[\"ecc-p\"],\"diagnosis\":\"codes\","
                                           "\"corrected_bytes\":0,\"track\":1,\"track_file\":\"" + bin + "\"}");
}

// A data track without a single sector header at its start is said to be so.
TEST(CliTrackBase, ATrackWithoutHeadersIsNamed)
{
    TempDir dir;
    const std::string bin = dir.File("noise.bin"), cue = dir.File("noise.cue");
    std::vector<Sector> sectors;
    for (uint32_t i = 0; i < 40; ++i)
        sectors.push_back(AudioSector(i));
    WriteSectors(bin, sectors);
    WriteText(cue, "FILE \"noise.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.err, "dravonis-cli: " + bin + ": track 01: none of its first 40 sectors has a sector header; "
                        "examined as laid out. --first-address forces a base.\ndravonis-cli: " + cue +
                        ": 18 sectors examined, 0 listed: no Mode 2 Form 1 sector found, nothing was checked\n"
                        "dravonis-cli: " + cue + ": 0 Mode 2 Form 1, 18 without sync (audio or garbage)\n"
                        "dravonis-cli: " + cue + ": not examined: 22 sectors before sector 172\n");
}

// A track that begins with sectors no header can be read from (a dumper's
// 0x55 fill, garbage), its 150-sector pregap kept in the file: the vote
// goes on past them to the first 32 sectors that have a header. Where they
// put the track elsewhere it is examined there, and a repair of the clean
// image writes nothing; a track with no header at all is never repaired
// at a guessed base.
TEST(CliTrackBase, TheVoteLooksPastUnreadableSectorsAtTheStart)
{
    TempDir dir;
    const std::string bin = dir.File("late.bin"), cue = dir.File("late.cue");
    // The sheet keeps the pregap (INDEX 00 at 0): the file's first sector
    // is address 0 and the track's 150. The headers say 300 (the dump's
    // file began at 150).
    std::vector<Sector> sectors;
    for (uint32_t i = 0; i < 150; ++i)
        sectors.push_back(AudioSector(i));
    for (uint32_t i = 0; i < 40; ++i) {
        Sector s{};
        s.fill(i % 2 == 0 ? 0x55 : 0x00);
        if (i % 2 != 0)
            s = AudioSector(1000 + i);
        sectors.push_back(s);
    }
    for (uint32_t i = 40; i < 300; ++i)
        sectors.push_back(MakeSector(SECTOR_MODE2_FORM1, 300 + i));
    WriteSectors(bin, sectors);
    const std::vector<uint8_t> original = ReadFileBytes(bin);
    WriteText(cue, "FILE \"late.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n"
                   "    INDEX 01 00:02:00\n");

    const CliRun scan = RunCli({"scan", cue});
    EXPECT_NE(scan.err.find("track 01: its sectors carry addresses from 00:04:00 on; examined with that base"),
              std::string::npos)
        << scan.err;
    const CliRun repair = RunCli({"repair", cue});
    EXPECT_EQ(ReadFileBytes(bin), original) << repair.out;

    // No header anywhere in the track: scan warns, repair refuses.
    std::vector<Sector> none(sectors.begin(), sectors.begin() + 190);
    for (uint32_t i = 0; i < 100; ++i) {
        Sector s = MakeSector(SECTOR_MODE2_FORM1, 340 + i);
        s[0] = 0x01;  // sync lost, data confirmed by its codes
        none.push_back(s);
    }
    WriteSectors(bin, none);
    const std::vector<uint8_t> headless = ReadFileBytes(bin);
    const CliRun warned = RunCli({"scan", cue});
    EXPECT_NE(warned.err.find("track 01: none of its first 140 sectors has a sector header; examined as laid out. "
                              "--first-address forces a base."),
              std::string::npos)
        << warned.err;
    const CliRun refused = RunCli({"repair", cue});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("track 01: not repaired: none of its sectors has a header to confirm its layout; give "
                               "its first address with --first-address to repair it. Nothing was written."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFileBytes(bin), headless);
    const CliRun forced = RunCli({"repair", cue, "--first-address", "1=300"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    const CliRun after = RunCli({"scan", cue});  // only the fill at the start is left
    EXPECT_EQ(Lines(after.out).size(), 20u) << after.out;
    EXPECT_EQ(after.out.find("edc"), std::string::npos) << after.out;
    EXPECT_EQ(ReadSectorAt(bin, 150 + 200), MakeSector(SECTOR_MODE2_FORM1, 350));  // its sync back, nothing else
}

// Headers that agree on nothing: scan warns and examines as laid out;
// repair writes nothing unless the user forces a base.
TEST(CliTrackBase, HeadersThatContradictTheLayoutStopARepair)
{
    TempDir dir;
    const std::string bin = dir.File("mixed.bin"), cue = dir.File("mixed.cue");
    std::vector<Sector> sectors;
    for (uint32_t i = 0; i < 60; ++i)
        sectors.push_back(MakeSector(SECTOR_MODE2_FORM1, 150 + i + (i % 3) * 1000));
    WriteSectors(bin, sectors);
    const std::vector<uint8_t> original = ReadFileBytes(bin);
    WriteText(cue, "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");

    for (const std::string &image : {bin, cue}) {
        SCOPED_TRACE(image);
        const CliRun scan = RunCli({"scan", image});
        EXPECT_EQ(scan.status, 1);
        EXPECT_NE(scan.err.find(bin + ": " + std::string(image == cue ? "track 01: " : "") +
                                "its sectors' headers disagree with its layout (11 of 32"),
                  std::string::npos)
            << scan.err;
        const CliRun repair = RunCli({"repair", image});
        EXPECT_EQ(repair.status, 2);
        EXPECT_EQ(repair.out, "");
        EXPECT_NE(repair.err.find("not repaired: its sectors' headers contradict its layout"), std::string::npos)
            << repair.err;
        EXPECT_EQ(ReadFileBytes(bin), original);
    }
    const CliRun forced = RunCli({"repair", cue, "--first-address", "1=150"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(RunCli({"scan", bin}).status, 0);
}

// Two data tracks in two files, repaired in one run; a backup holds one
// file's sectors, and restores onto that file alone.
TEST(CliTrackBase, RepairsEveryTrackOfADisc)
{
    TempDir dir;
    const std::string a = dir.File("a.bin"), b = dir.File("b.bin"), cue = dir.File("disc.cue");
    std::vector<Sector> one = Build({"", {{150, 60, SECTOR_MODE2_FORM1}}}).sectors;
    std::vector<Sector> two = Build({"", {{210, 150, SECTOR_MODE2_FORM2}, {360, 40, SECTOR_MODE1}}}).sectors;
    one[30][100] ^= 1;          // 180: data, so EDC and parity differ
    two[150][CD_ECC_P_OFFSET] ^= 1;   // 360: the first sector of track 2
    two[160][CD_MODE1_ZERO_OFFSET + 3] = 7;  // 370: reserved bytes
    two[170][13] = 0x99;        // 380: a header that is not BCD
    WriteSectors(a, one);
    WriteSectors(b, two);
    WriteText(cue, "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    const std::vector<uint8_t> originalB = ReadFileBytes(b);

    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, "180 00:02:30 edc,ecc-p,ecc-q correctable:1\n360 00:04:60 ecc-p codes\n370 00:04:70 reserved codes\n"
                        "380 00:05:05 address codes\n");
    EXPECT_EQ(scan.err, "dravonis-cli: " + cue + ": track 01: " + a + ", from 00:02:00: 38 sectors examined, 1 listed\n" +
                            "dravonis-cli: " + cue + ": track 02: " + b + ", from 00:04:60: 40 sectors examined, 3 listed\n" +
                            "dravonis-cli: " + cue + ": no file system found\n" +
                            "dravonis-cli: " + cue + ": 78 sectors examined, 4 listed (codes: 3, correctable: 1, data: 0)\n" +
                            "dravonis-cli: " + cue + ": 38 Mode 2 Form 1, 40 Mode 1\n" +
                            "dravonis-cli: " + cue + ": not examined: 172 sectors ahead of the tracks' examined sectors\n");

    const std::string backup = dir.File("b.dvb");
    const CliRun both = RunCli({"repair", cue, "--backup", backup});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--backup holds the sectors of one image file"), std::string::npos) << both.err;
    EXPECT_FALSE(std::filesystem::exists(backup));

    const CliRun second = RunCli({"repair", cue, "--backup", backup, "--sector", "360,370,380"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "360 00:04:60 ecc-p codes regenerated\n370 00:04:70 reserved codes regenerated\n"
                          "380 00:05:05 address codes regenerated\n");
    const CliRun first = RunCli({"repair", cue, "--json"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, R"({"address":180,"msf":"00:02:30","reasons":["edc","ecc-p","ecc-q"],"diagnosis":"correctable",)"
                         R"("corrected_bytes":1,"outcome":"regenerated",)"
                         R"("track":1,"track_file":")" + a + "\"}\n");
    EXPECT_EQ(RunCli({"scan", cue}).status, 0);

    // The cue sheet's data lies in two files; the backup goes back onto its own.
    EXPECT_EQ(RunCli({"restore", cue, backup}).status, 2);
    const CliRun restore = RunCli({"restore", b, backup});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(b), originalB);
}

// A raw Mode 1 image: scanned and repaired as Mode 1 sectors; sectors of
// another mode in it are not Mode 1 sectors and are left alone.
TEST(CliMode1, ARawMode1ImageIsScannedAndRepaired)
{
    TempDir dir;
    const std::string bin = dir.File("pc.bin");
    TestImage image = TestImage::Clean(60, SECTOR_MODE1);
    const TestImage clean = image;
    image.At(175)[CD_MODE1_EDC_OFFSET] ^= 1;
    image.At(180)[CD_MODE1_ZERO_OFFSET] = 0x20;
    image.At(190)[2000] ^= 0x10;
    image.At(200) = MakeSector(SECTOR_MODE2_FORM1, 200);
    image.At(200)[2000] ^= 0x10;  // a damaged Mode 2 sector: not this track's kind
    image.WriteTo(bin);

    const CliRun scan = RunCli({"scan", bin});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, "175 00:02:25 edc codes\n180 00:02:30 reserved codes\n190 00:02:40 edc,ecc-p,ecc-q correctable:1\n");
    EXPECT_EQ(RunCli({"repair", bin}).status, 0);
    EXPECT_EQ(RunCli({"scan", bin}).status, 0);
    const std::vector<uint8_t> bytes = ReadFileBytes(bin);
    for (uint32_t address = 150; address < 210; ++address) {
        SCOPED_TRACE(address);
        const Sector want = address == 190 ? image.At(190) : address == 200 ? image.At(200) : clean.sectors[address - 150];
        const size_t at = (address - 150) * CD_SECTOR_SIZE;
        if (address == 190) {  // its data were damaged: rebuilt around them
            Sector rebuilt = image.At(190);
            BuildSector(rebuilt.data(), SECTOR_MODE1, 190);
            EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin() + at));
        } else {
            EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + at));
        }
    }
}

// --correct on a Mode 1 image: the damaged data byte comes back from the
// sector's own (Mode 1) parity, the rest is regenerated.
TEST(CliMode1, CorrectRestoresAMode1SectorsData)
{
    TempDir dir;
    const std::string bin = dir.File("pc.bin");
    TestImage image = TestImage::Clean(60, SECTOR_MODE1);
    const std::vector<uint8_t> clean = image.Bytes();
    image.At(175)[CD_MODE1_EDC_OFFSET] ^= 1;
    image.At(190)[2000] ^= 0x10;
    image.WriteTo(bin);
    const CliRun repair = RunCli({"repair", bin, "--correct"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(repair.out, "175 00:02:25 edc codes regenerated\n190 00:02:40 edc,ecc-p,ecc-q correctable:1 corrected\n");
    EXPECT_EQ(ReadFileBytes(bin), clean);
}

// ---- One file named twice ----------------------------------------------------

struct OneFileTwiceCase {
    const char *name;
    const char *second;  // how the sheet's second FILE line names d2.bin
    bool link;           // that name is a symbolic link to it
};

const OneFileTwiceCase OneFileTwiceCases[] = {
    {"same_name", "d2.bin", false},
    {"dot_slash", "./d2.bin", false},
    {"link", "link.bin", true},
};

class CliOneFileTwice : public testing::TestWithParam<OneFileTwiceCase> {};

// A sheet that names one file twice, by one name or two, lays it out twice.
// The file is opened once, and each of its sectors is listed, rewritten and
// backed up once, so the backup restores.
TEST_P(CliOneFileTwice, EachSectorIsRepairedOnceAndTheBackupRestores)
{
    TempDir dir;
    const std::string bin = dir.File("d2.bin"), cue = dir.File("d2.cue"), backup = dir.File("d2.dvb");
    const std::vector<Sector> clean = Build({"", {{150, 60, SECTOR_MODE2_FORM1}}}).sectors;
    std::vector<Sector> damaged = clean;
    for (uint32_t a : {180u, 200u})
        damaged[a - 150][CD_ECC_P_OFFSET] ^= 1;
    WriteSectors(bin, damaged);
    if (GetParam().link)
        std::filesystem::create_symlink("d2.bin", dir.File(GetParam().second));
    WriteText(cue, "FILE \"d2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"" + std::string(GetParam().second) + "\" BINARY\n  TRACK 02 MODE2/2352\n"
                   "    INDEX 01 00:00:00\n");

    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.out, "180 00:02:30 ecc-p codes\n200 00:02:50 ecc-p codes\n");

    const CliRun repair = RunCli({"repair", cue, "--backup", backup});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(repair.out, "180 00:02:30 ecc-p codes regenerated\n200 00:02:50 ecc-p codes regenerated\n");
    WriteSectors(dir.File("clean.bin"), clean);
    EXPECT_EQ(ReadFileBytes(bin), ReadFileBytes(dir.File("clean.bin")));
    EXPECT_EQ(std::filesystem::file_size(backup), 24u + 2 * 2364u);

    const CliRun restore = RunCli({"restore", cue, backup});
    EXPECT_EQ(restore.status, 0) << restore.err;
    WriteSectors(dir.File("damaged.bin"), damaged);
    EXPECT_EQ(ReadFileBytes(bin), ReadFileBytes(dir.File("damaged.bin")));
}

INSTANTIATE_TEST_SUITE_P(Each, CliOneFileTwice, testing::ValuesIn(OneFileTwiceCases),
                         [](const testing::TestParamInfo<OneFileTwiceCase> &info) { return info.param.name; });

// Two tracks of one file whose headers give them overlapping addresses: an
// address names two sectors, so --sector needs the track (T=N), and writes
// only that one.
TEST(CliOneFileTwice, AnAddressInTwoTracksIsNamedWithItsTrack)
{
    TempDir dir;
    const std::string bin = dir.File("d.bin"), cue = dir.File("d.cue");
    // Track 2 starts 60 sectors in, and its headers say 00:02:30 (address 180).
    BuiltFile built = Build({"", {{150, 60, SECTOR_MODE2_FORM1}, {180, 30, SECTOR_MODE2_FORM1}}});
    std::vector<Sector> &sectors = built.sectors;
    const size_t first = 185 - 150, second = 60 + 185 - 180;
    sectors[first][CD_ECC_P_OFFSET] ^= 1;
    sectors[second][CD_ECC_P_OFFSET] ^= 1;
    WriteSectors(bin, sectors);
    WriteText(cue, "FILE \"d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:60\n");
    const std::vector<uint8_t> before = ReadFileBytes(bin);

    const CliRun ambiguous = RunCli({"repair", cue, "--sector", "185"});
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_EQ(ambiguous.out, "");
    EXPECT_NE(ambiguous.err.find("sector 185 is listed in more than one track; name it with its track (--sector "
                                 "1=185, 2=185). Nothing was written."),
              std::string::npos)
        << ambiguous.err;
    EXPECT_EQ(ReadFileBytes(bin), before);

    const CliRun named = RunCli({"repair", cue, "--sector", "2=185"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "185 00:02:35 ecc-p codes regenerated\n");
    const std::vector<uint8_t> after = ReadFileBytes(bin);
    for (size_t i = 0; i < sectors.size(); ++i) {
        const Sector was = sectors[i];
        Sector now;
        std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(i * CD_SECTOR_SIZE), CD_SECTOR_SIZE, now.begin());
        if (i == second)
            EXPECT_EQ(now, MakeSector(SECTOR_MODE2_FORM1, 185)) << i;
        else
            EXPECT_EQ(now, was) << i;
    }
    EXPECT_EQ(RunCli({"repair", cue, "--sector", "2=185"}).status, 2);  // no longer listed
    EXPECT_EQ(RunCli({"repair", cue, "--sector", "1=185"}).status, 0);
    EXPECT_EQ(RunCli({"scan", cue}).status, 0);
}

// A one-file sheet whose second track has a PREGAP (sectors not in the
// file) lays its tracks at two bases. Restore goes through every sheet that
// repair goes through: each backup's sectors back where its track puts them.
TEST(CliPregapRestore, RestoreGoesThroughTheSheetRepairWentThrough)
{
    TempDir dir;
    const std::string bin = dir.File("d.bin"), cue = dir.File("d.cue");
    std::vector<Sector> sectors =
        Build({"", {{150, 60, SECTOR_MODE2_FORM1}, {360, 30, SECTOR_MODE2_FORM1}}}).sectors;
    sectors[185 - 150][CD_ECC_P_OFFSET] ^= 1;
    sectors[60 + 370 - 360][CD_ECC_P_OFFSET] ^= 1;
    WriteSectors(bin, sectors);
    WriteText(cue, "FILE \"d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 MODE2/2352\n    PREGAP 00:02:00\n    INDEX 01 00:00:60\n");
    const std::vector<uint8_t> damaged = ReadFileBytes(bin);

    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.out, "185 00:02:35 ecc-p codes\n370 00:04:70 ecc-p codes\n") << scan.err;
    for (const char *sector : {"370", "185"}) {
        const std::string backup = dir.File(std::string(sector) + ".dvb");
        const CliRun repair = RunCli({"repair", cue, "--sector", sector, "--backup", backup});
        EXPECT_EQ(repair.status, 0) << repair.err;
    }
    EXPECT_EQ(RunCli({"scan", cue}).status, 0);
    for (const char *sector : {"185", "370"}) {
        const CliRun restore = RunCli({"restore", cue, dir.File(std::string(sector) + ".dvb")});
        EXPECT_EQ(restore.status, 0) << restore.err;
        EXPECT_EQ(restore.out, std::string(sector) + (sector[0] == '1' ? " 00:02:35" : " 00:04:70") + " restored\n");
    }
    EXPECT_EQ(ReadFileBytes(bin), damaged);
}

// The sample ISO disc cut into two data tracks at address 200, in one file
// and in two: the first track's file system names the damaged sectors of
// the second, which has none of its own, as it names them on the whole disc.
TEST(CliTrackFiles, ALaterTrackIsNamedByTheFirstTracksFileSystem)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin");
    ASSERT_EQ(RunCli({"sample", bin, "--iso"}).status, 0);
    const std::vector<uint8_t> bytes = ReadFileBytes(bin);
    const size_t cut = 50 * CD_SECTOR_SIZE;
    std::ofstream(dir.File("a.bin"), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(cut));
    std::ofstream(dir.File("b.bin"), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data() + cut), static_cast<std::streamsize>(bytes.size() - cut));
    const struct {
        const char *name, *sheet;
    } sheets[] = {
        {"one file", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:50\n"},
        {"two files", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                      "FILE \"b.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n"},
    };
    for (const auto &c : sheets) {
        SCOPED_TRACE(c.name);
        const std::string cue = dir.File("disc.cue");
        WriteText(cue, c.sheet);
        const CliRun scan = RunCli({"scan", cue});
        EXPECT_EQ(scan.status, 1) << scan.err;
        EXPECT_EQ(scan.out, "172 00:02:22 ecc-q codes [directory /]\n"
                            "174 00:02:24 edc codes /README.TXT\n"
                            "193 00:02:43 ecc-p codes /DATA/LEVEL1.BIN\n"
                            "220 00:02:70 address codes /DATA/LEVEL2.BIN\n"
                            "240 00:03:15 subheader correctable:1 /STREAM.XA\n"
                            "278 00:03:53 sync codes [no file]\n");
        const std::vector<std::string> lines = Lines(RunCli({"scan", "--json", cue}).out);
        ASSERT_EQ(lines.size(), 7u);
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(lines[3], f)) << lines[3];
        EXPECT_EQ(f["track"] + " " + f["area"] + " " + f["file"] + " " + f["file_offset"],
                  "2 file /DATA/LEVEL2.BIN 8192");
    }
}

} // namespace
