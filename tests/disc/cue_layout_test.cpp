// Cue sheets laid out as discs: the addresses each track gets, the
// refusals with their lines, and cue sheets and files on disk as users
// name and write them.
#include "audio_files.h"
#include "disc/audio_length.h"
#include "disc/cue_sheet.h"
#include "disc/header_base.h"
#include "image_builder.h"
#include "disc/track_layout.h"
#include "words/words.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <ostream>

namespace {

struct ExpectedTrack {
    int number;
    TrackType type;
    int session;
    size_t file;
    uint64_t fileFirstAddress, firstAddress, endAddress;
};

struct LayoutCase {
    const char *name;
    const char *sheet;
    std::vector<uint64_t> fileSectors;  // of each FILE, in order (an audio file's as its header gives it)
    std::vector<ExpectedTrack> tracks;
};

// A file length that no header gives: an MP3's.
constexpr uint64_t UNREAD = ~uint64_t(0);

FoundFile Found(const std::string &path, uint64_t sectors)
{
    return sectors == UNREAD ? FoundFile{path, 0, AudioLengthProblem::NOT_AUDIO}
                             : FoundFile{path, sectors, AudioLengthProblem::NONE};
}

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

const auto A = TrackType::AUDIO;
const auto M1 = TrackType::MODE1_2352;
const auto M2 = TrackType::MODE2_2352;
const auto CDI = TrackType::CDI_2352;

const LayoutCase LayoutCases[] = {
    {"singleDataTrack", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", {300},
     {{1, M2, 1, 0, 150, 150, 450}}},
    // Redump-style mixed mode: data first, audio in its own file with its
    // two-second pregap stored (INDEX 00..01).
    {"twoFilesDataFirst",
     "FILE \"Disc (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"Disc (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {300, 200},
     {{1, M2, 1, 0, 150, 150, 450}, {2, A, 1, 1, 450, 600, 650}}},
    // The data track second, in its own file: its file starts after track 1.
    {"twoFilesDataSecond",
     "FILE \"Disc (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"Disc (Track 2).bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {400, 300},
     {{1, A, 1, 0, 150, 150, 550}, {2, M2, 1, 1, 550, 700, 850}}},
    // Track 1's pregap kept in the file: its first sector is address 0.
    {"pregapInFile", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {300},
     {{1, M2, 1, 0, 0, 150, 300}}},
    // A Video CD: several MODE2/2352 tracks in one file, each ending at the
    // next one's INDEX 00.
    {"severalMode2InOneFile",
     "FILE \"vcd.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "  TRACK 02 MODE2/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
     "  TRACK 03 MODE2/2352\n    INDEX 00 00:08:00\n    INDEX 01 00:10:00\n    INDEX 02 00:11:00\n",
     {1000},
     {{1, M2, 1, 0, 150, 150, 450}, {2, M2, 1, 0, 150, 600, 750}, {3, M2, 1, 0, 150, 900, 1150}}},
    // PREGAP and POSTGAP are not in the file: what follows them moves on.
    {"pregapAndPostgapLines",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:02:00\n    POSTGAP 00:00:10\n"
     "FILE \"b.bin\" BINARY\n  TRACK 03 MODE2/2352\n    PREGAP 00:01:00\n    INDEX 01 00:00:00\n",
     {300, 100},
     {{1, M2, 1, 0, 150, 150, 300}, {2, A, 1, 0, 300, 450, 600}, {3, M2, 1, 1, 685, 685, 785}}},
    // A first track's PREGAP longer than two seconds replaces the implied one.
    {"longFirstPregap", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    PREGAP 00:03:00\n    INDEX 01 00:00:00\n",
     {100},
     {{1, M2, 1, 0, 225, 225, 325}}},
    // CD Extra: audio session, then a data session after the first lead-out
    // (6750) and the second lead-in (4500), its pregap stored in its file;
    // a third session after a later lead-out (2250) and lead-in, its
    // two-second pregap not stored.
    {"sessions",
     "REM SESSION 01\nFILE \"Disc (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "REM SESSION 02\nFILE \"Disc (Track 2).bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 00 00:00:00\n"
     "    INDEX 01 00:02:00\n"
     "REM SESSION 03\nFILE \"Disc (Track 3).bin\" BINARY\n  TRACK 03 MODE2/2352\n    INDEX 01 00:00:00\n",
     {400, 300, 100},
     {{1, A, 1, 0, 150, 150, 550},
      {2, M2, 2, 1, 550 + 11250, 550 + 11250 + 150, 550 + 11250 + 300},
      {3, M2, 3, 2, 12100 + 6750 + 150, 12100 + 6750 + 150, 12100 + 6750 + 250}}},
    // The second session's data track without INDEX 00: its pregap is
    // implied, not stored, and its INDEX 01 lands at the same address.
    {"sessionPregapNotStored",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "REM SESSION 02\nFILE \"b.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n",
     {400, 300},
     {{1, A, 1, 0, 150, 150, 550}, {2, M2, 2, 1, 550 + 11400, 550 + 11400, 550 + 11400 + 300}}},
    // A session break inside one file.
    {"sessionsInOneFile",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "REM SESSION 02\n  TRACK 02 MODE2/2352\n    INDEX 01 00:04:00\n",
     {500},
     {{1, A, 1, 0, 150, 150, 450}, {2, M2, 2, 0, 150 + 11400, 450 + 11400, 500 + 150 + 11400}}},
    {"mode1AndCdi",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 CDI/2352\n    INDEX 01 00:01:00\n",
     {200},
     {{1, M1, 1, 0, 150, 150, 225}, {2, CDI, 1, 0, 150, 225, 350}}},
    // Lines as users write them: lower case, tabs, unquoted names, a partial
    // last sector that does not count (the length given here is whole sectors).
    {"looseSpelling",
     "rem a comment\n\tfile My Game.bin binary\n  track 1 mode2/2352\n  flags dcp\n    index 1 0:00:00\n", {42},
     {{1, M2, 1, 0, 150, 150, 192}}},
    // Audio in WAVE, FLAC (which cue sheets often call WAVE) and AIFF files
    // between the data tracks: each as long as its header says, so the
    // data track after them lies where their lengths put it.
    {"audioFilesBetweenDataFiles",
     "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 2).wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
     "FILE \"Game (Track 3).flac\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 4).aiff\" AIFF\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 5).bin\" BINARY\n  TRACK 05 MODE1/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     {300, 400, 250, 100, 200},
     {{1, M2, 1, 0, 150, 150, 450},
      {2, A, 1, 1, 450, 600, 850},
      {3, A, 1, 2, 850, 850, 1100},
      {4, A, 1, 3, 1100, 1100, 1200},
      {5, M1, 1, 4, 1200, 1350, 1400}}},
    // MP3s after the last data track: their lengths move no data track.
    // Each is taken to hold what its indexes need, one sector past its
    // last one.
    {"mp3AfterTheLastDataTrack",
     "FILE \"d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"t2.mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
     "FILE \"t3.mp3\" MP3\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
     {300, UNREAD, UNREAD},
     {{1, M2, 1, 0, 150, 150, 450}, {2, A, 1, 1, 450, 600, 601}, {3, A, 1, 2, 601, 601, 602}}},
    // Data, audio and data in one file: the audio track's PREGAP is not in
    // the file (the file's later sectors lie 150 addresses further on), the
    // last track's INDEX 00 pregap is.
    {"dataAudioDataInOneFile",
     "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:04:00\n"
     "  TRACK 03 MODE2/2352\n    INDEX 00 00:08:00\n    INDEX 01 00:10:00\n",
     {1000},
     {{1, M2, 1, 0, 150, 150, 450}, {2, A, 1, 0, 300, 600, 900}, {3, M2, 1, 0, 300, 1050, 1300}}},
};

std::vector<FoundFile> FilesOf(const LayoutCase &c)
{
    std::vector<FoundFile> files;
    for (size_t i = 0; i < c.fileSectors.size(); ++i) {
        std::string name = "f";  // piece by piece: GCC 12's false -Wrestrict on "f" + std::to_string
        name += std::to_string(i);
        files.push_back(Found(name, c.fileSectors[i]));
    }
    return files;
}

void ExpectLayout(const LayoutCase &c, const std::vector<TrackLayout> &tracks, const std::vector<std::string> &paths)
{
    ASSERT_EQ(tracks.size(), c.tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE("track " + std::to_string(c.tracks[i].number));
        const ExpectedTrack &e = c.tracks[i];
        const TrackLayout &t = tracks[i];
        EXPECT_EQ(t.number, e.number);
        EXPECT_EQ(t.type, e.type);
        EXPECT_EQ(t.session, e.session);
        EXPECT_EQ(t.file, e.file);
        EXPECT_EQ(t.path, paths[e.file]);
        EXPECT_EQ(t.fileFirstAddress, e.fileFirstAddress);
        EXPECT_EQ(t.firstAddress, e.firstAddress);
        EXPECT_EQ(t.endAddress, e.endAddress);
    }
}

// What a track's first sectors in its file say about its first address.
HeaderBaseDecision CheckHeaders(const TrackLayout &t)
{
    const std::vector<uint8_t> file = ReadFileBytes(t.path);
    const uint64_t count = std::min<uint64_t>(HEADER_CHECK_SECTORS, t.endAddress - t.firstAddress);
    const std::vector<HeaderSample> samples =
        HeaderSamplesOf(&file[(t.firstAddress - t.fileFirstAddress) * CD_SECTOR_SIZE], static_cast<uint32_t>(count));
    return DecideHeaderBase(samples, t.firstAddress, t.firstAddress - t.fileFirstAddress);
}

class TrackLayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(TrackLayoutTable, GivesEachTrackItsAddresses)
{
    CueSheet sheet;
    const CueRefusal parsed = ParseCueText(GetParam().sheet, sheet);
    ASSERT_FALSE(parsed) << CueRefusalText(parsed);
    const std::vector<FoundFile> files = FilesOf(GetParam());
    std::vector<TrackLayout> tracks;
    const CueRefusal laid = LayOutTracks(sheet, files, tracks);
    ASSERT_FALSE(laid) << CueRefusalText(laid);
    std::vector<std::string> paths;
    for (const FoundFile &f : files)
        paths.push_back(f.path);
    ExpectLayout(GetParam(), tracks, paths);
}

// The same sheets on disk, each file built so that every sector carries the
// address the layout must give it: the layout read from disk is the
// expected one, and each data track's own headers confirm it.
TEST_P(TrackLayoutTable, MatchesImagesBuiltForIt)
{
    const LayoutCase &c = GetParam();
    TempDir dir;
    CueSheet sheet;
    ASSERT_FALSE(ParseCueText(c.sheet, sheet));
    std::vector<std::string> paths;
    for (size_t f = 0; f < sheet.files.size(); ++f) {
        std::vector<uint8_t> bytes;
        uint64_t sector = 0;
        for (const ExpectedTrack &t : c.tracks) {
            if (t.file != f)
                continue;
            const int kind = t.type == A ? SECTOR_MODE0 : t.type == M1 ? SECTOR_MODE1 : SECTOR_MODE2_FORM1;
            for (; t.fileFirstAddress + sector < t.endAddress; ++sector) {
                const Sector s = MakeSector(kind, static_cast<uint32_t>(t.fileFirstAddress + sector));
                bytes.insert(bytes.end(), s.begin(), s.end());
            }
        }
        if (sheet.files[f].audio) {
            const std::string header = AudioHeader(ContainerOfName(sheet.files[f].name), bytes.size() / CD_SECTOR_SIZE);
            bytes.insert(bytes.begin(), header.begin(), header.end());
        } else {
            bytes.resize(bytes.size() + 1000);  // a partial sector, which does not count
        }
        paths.push_back(dir.File(sheet.files[f].name));
        std::ofstream(paths.back(), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
    }
    const std::string cue = dir.File("disc.cue");
    std::ofstream(cue, std::ios::binary) << c.sheet;
    std::vector<TrackLayout> tracks;
    const CueRefusal refusal = ReadCueLayout(cue, tracks);
    ASSERT_FALSE(refusal) << CueRefusalText(refusal);
    ExpectLayout(c, tracks, paths);

    for (const TrackLayout &t : tracks) {
        if (!IsExaminedTrackType(t.type))
            continue;
        EXPECT_EQ(CheckHeaders(t).verdict, HeaderBaseVerdict::CONFIRMED) << "track " << t.number;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TrackLayoutTable, testing::ValuesIn(LayoutCases),
                         [](const testing::TestParamInfo<LayoutCase> &info) { return info.param.name; });

// ---- Refusals ---------------------------------------------------------------

struct RefusalCase {
    const char *name;
    const char *sheet;
    std::vector<uint64_t> fileSectors;  // empty: the parser alone refuses
    CueError error;
    int line;
    const char *text;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const DataTrack = "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n";

const RefusalCase RefusalCases[] = {
    {"secondsPast59", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:60:00\n", {}, CueError::BAD_TIME, 3,
     "line 3: bad INDEX time \"00:60:00\" (mm:ss:ff, seconds below 60 and frames below 75)."},
    {"framesPast74", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:75\n", {}, CueError::BAD_TIME, 3,
     nullptr},
    {"timeNotMsf", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 1:2\n", {}, CueError::BAD_TIME, 3, nullptr},
    {"indexTimesBackwards",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:02:00\n    INDEX 01 00:01:00\n", {},
     CueError::BAD_TIME, 4, nullptr},
    {"indexWithoutTime", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01\n", {}, CueError::BAD_TIME, 3,
     "line 3: INDEX 01 without a time."},
    {"trackOverTwoFiles",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:10:00\n"
     "FILE \"b.bin\" BINARY\n    INDEX 01 00:00:00\n",
     {}, CueError::BAD_LINE, 6, nullptr},
    {"badPregap", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    PREGAP 2s\n    INDEX 01 00:00:00\n", {},
     CueError::BAD_TIME, 3, nullptr},
    {"unexaminedType", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n", {},
     CueError::UNEXAMINED_TRACK_TYPE, 2,
     "line 2: track type MODE2/2336 is not one this tool can lay out (it reads raw 2352-byte sectors: AUDIO, "
     "MODE1/2352, MODE2/2352, CDI/2352)."},
    {"motorola", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\nFILE \"b.bin\" MOTOROLA\n", {},
     CueError::MOTOROLA_FILE, 4,
     "line 4: FILE \"b.bin\" is MOTOROLA (byte-swapped) data, which this tool does not examine."},
    {"typeNoToolWrites", "FILE \"a.bin\" RAW\n  TRACK 01 MODE2/2352\n", {}, CueError::UNSUPPORTED_FILE_TYPE, 1,
     "line 1: FILE \"a.bin\" is of type RAW, not raw sectors (BINARY)."},
    {"dataTrackInAWaveFile", "FILE \"a.wav\" WAVE\n  TRACK 01 MODE2/2352\n", {}, CueError::UNSUPPORTED_FILE_TYPE, 2,
     "line 2: track 01 is MODE2/2352 data, but FILE \"a.wav\" is of type WAVE: a data track is read from raw sectors "
     "(BINARY)."},
    // An audio file of unknown length moves every address after it.
    {"mp3BeforeTheDataTrack",
     "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n"
     "    INDEX 01 00:00:00\n  TRACK 03 CDI/2352\n    INDEX 01 00:01:00\n",
     {UNREAD, 100}, CueError::AUDIO_LENGTH_UNKNOWN, 1,
     "line 1: FILE \"a.mp3\" is not WAVE, AIFF or FLAC audio, the kinds whose length this tool reads from their "
     "headers; track 03 (CDI/2352) comes after it, at an address that length decides (audio of unknown length may "
     "only follow the last data track)."},
    {"mp3BetweenDataTracks",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE \"b.mp3\" MP3\n  TRACK 02 AUDIO\n"
     "    INDEX 01 00:00:00\nFILE \"c.bin\" BINARY\n  TRACK 03 MODE2/2352\n    INDEX 01 00:00:00\n",
     {100, UNREAD, 100}, CueError::AUDIO_LENGTH_UNKNOWN, 4, nullptr},
    // Two commands run together on one line, the second with a bad time:
    // neither is read as if the line held one.
    {"twoIndexesOnALine",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:04:00 INDEX 01 00:06:93\n", {},
     CueError::BAD_LINE, 3, "line 3: INDEX 00 00:04:00 is followed by \"INDEX 01 00:06:93\": a line holds one command."},
    {"wordAfterTrackType", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352 AUDIO\n    INDEX 01 00:00:00\n", {},
     CueError::BAD_LINE, 2, "line 2: TRACK 01 MODE2/2352 is followed by \"AUDIO\": a line holds one command."},
    {"wordsAfterPregap",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    PREGAP 00:02:00 INDEX 01 00:00:00\n    INDEX 01 00:00:00\n",
     {}, CueError::BAD_LINE, 3, "line 3: PREGAP 00:02:00 is followed by \"INDEX 01 00:00:00\": a line holds one command."},
    {"wordsAfterPostgap",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n    postgap 00:02:00  \"x y\"\n", {},
     CueError::BAD_LINE, 4, "line 4: postgap 00:02:00 is followed by \"\"x y\"\": a line holds one command."},
    // One PREGAP and one POSTGAP a track: a second would be a second length.
    {"secondPregap",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    PREGAP 00:02:00\n    PREGAP 00:01:00\n    INDEX 01 00:00:00\n",
     {}, CueError::BAD_LINE, 4, "line 4: a second PREGAP for this track."},
    {"secondPostgap",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n    POSTGAP 00:02:00\n    POSTGAP 00:02:00\n",
     {}, CueError::BAD_LINE, 5, "line 5: a second POSTGAP for this track."},
    {"wordsAfterSession", "REM SESSION 01 FILE \"a.bin\" BINARY\nFILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n",
     {}, CueError::BAD_LINE, 1, "line 1: REM SESSION 01 is followed by \"FILE \"a.bin\" BINARY\": a line holds one command."},
    {"noDataTrack",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n",
     {}, CueError::NO_DATA_TRACK, 0, "This cue sheet has no MODE1/2352, MODE2/2352 or CDI/2352 track."},
    {"emptySheet", "", {}, CueError::NO_DATA_TRACK, 0, nullptr},
    {"trackBeforeFile", "TRACK 01 MODE2/2352\n", {}, CueError::BAD_LINE, 1, "line 1: TRACK before any FILE."},
    {"noIndex01", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n", {},
     CueError::NO_INDEX_01, 2, "line 2: track 01 has no INDEX 01."},
    {"trackNumbersBackwards",
     "FILE \"a.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 01 AUDIO\n", {}, CueError::BAD_LINE, 4,
     nullptr},
    {"fileWithoutTrack", "FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\n  TRACK 01 MODE2/2352\n", {}, CueError::BAD_LINE,
     1, "line 1: FILE without a TRACK."},
    {"sessionSkipped",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nREM SESSION 03\n  TRACK 02 MODE2/2352\n", {},
     CueError::BAD_SESSION, 4, nullptr},
    {"utf16", "\xFF\xFE" "F\0I\0L\0E\0", {}, CueError::NOT_TEXT, 0, nullptr},
    // The next track at INDEX 01 00:00:00 leaves the data track no sector.
    {"nextTrackAtZero",
     "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
     {100}, CueError::EMPTY_TRACK, 5,
     "line 5: track 02 begins at or before the INDEX 01 of track 01, which would hold no sector."},
    {"index01PastFileEnd", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:10:00\n", {100},
     CueError::EMPTY_TRACK, 3,
     "line 3: INDEX 01 00:10:00 of track 01 lies at or past the end of its file (100 sectors), leaving the track no "
     "sector."},
    {"emptyFile", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", {0}, CueError::EMPTY_TRACK,
     3, nullptr},
    {"pastLastHeaderAddress", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
     {uint64_t(1) << 33}, CueError::TOO_LONG, 2, nullptr},
};

class CueRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(CueRefusals, NameTheLineAndWhatIsWrong)
{
    const RefusalCase &c = GetParam();
    // The same sheet with each kind of line end: the line numbers hold.
    for (const char *end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CRLF" : "CR");
        std::string text;
        for (const char *p = c.sheet; *p; ++p)
            text += *p == '\n' ? std::string(end) : std::string(1, *p);
        if (c.error == CueError::NOT_TEXT)
            text = std::string(c.sheet, 10);
        CueSheet sheet;
        CueRefusal refusal = ParseCueText(text, sheet);
        if (!c.fileSectors.empty()) {
            ASSERT_FALSE(refusal) << CueRefusalText(refusal);
            std::vector<FoundFile> files;
            for (uint64_t n : c.fileSectors)
                files.push_back(Found("a.bin", n));
            std::vector<TrackLayout> tracks;
            refusal = LayOutTracks(sheet, files, tracks);
        }
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_EQ(refusal.line, c.line);
        if (c.text)
            EXPECT_EQ(CueRefusalText(refusal), c.text);
        else
            EXPECT_EQ(CueRefusalText(refusal).rfind(c.line ? "line " + std::to_string(c.line) + ": " : "", 0), 0u)
                << CueRefusalText(refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, CueRefusals, testing::ValuesIn(RefusalCases),
                         [](const testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

// Each problem a refusal can name has words of its own, so that none is
// said as a bare "line 3: ".
TEST(CueRefusalWords, EveryProblemSaysSomethingOfItsOwn)
{
    std::set<std::string> said;
    for (int p = static_cast<int>(CueProblem::OF_ITS_KIND); p <= static_cast<int>(CueProblem::SHEET_TOO_LARGE); ++p) {
        const CueRefusal refusal{.error = CueError::NO_DATA_TRACK, .line = 3, .problem = static_cast<CueProblem>(p)};
        const std::string text = CueRefusalText(refusal);
        EXPECT_GT(text.size(), std::string("line 3: ").size()) << p;
        EXPECT_TRUE(said.insert(text).second) << text;
    }
}

// ---- Cue sheets and their files on disk --------------------------------------

class CueOnDisk : public testing::Test {
protected:
    void Write(const std::string &name, const std::string &text) const
    {
        std::ofstream(dir.File(name), std::ios::binary) << text;
    }
    void WriteImage(const std::string &name, int sectors = 20) const { TestImage::Clean(sectors).WriteTo(dir.File(name)); }
    CueRefusal Read(const std::string &sheet, std::vector<TrackLayout> &tracks) const
    {
        Write("disc.cue", sheet);
        return ReadCueLayout(dir.File("disc.cue"), tracks);
    }
    TempDir dir;
};

TEST_F(CueOnDisk, FindsFilesAsUsersNameThem)
{
    std::filesystem::create_directory(dir.File("Sub"));
    WriteImage("cdda.bin");
    WriteImage("Sub/track.bin");
    WriteImage("My Game.bin");
    struct {
        const char *sheet;
        const char *found;
    } cases[] = {
        {"FILE \"CDDA.BIN\" BINARY", "cdda.bin"},              // written on Windows
        {"FILE \"sub\\Track.BIN\" BINARY", "Sub/track.bin"},   // backslash and case, part by part
        {"FILE \"Sub/track.bin\" BINARY", "Sub/track.bin"},
        {"FILE \"D:\\Rips\\CDDA.bin\" BINARY", "cdda.bin"},    // another machine's path: found beside the sheet
        {"FILE My Game.bin BINARY", "My Game.bin"},            // unquoted, with a blank
        {"FILE \"./cdda.bin\" BINARY", "./cdda.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        std::vector<TrackLayout> tracks;
        const CueRefusal refusal = Read(std::string(c.sheet) + "\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", tracks);
        ASSERT_FALSE(refusal) << CueRefusalText(refusal);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].path, dir.File(c.found));
        EXPECT_EQ(tracks[0].endAddress, 170u);
    }
}

TEST_F(CueOnDisk, ExactNameWinsOverOtherCases)
{
    WriteImage("Game.bin", 10);
    WriteImage("GAME.BIN", 20);
    std::vector<TrackLayout> tracks;
    ASSERT_FALSE(Read("FILE \"GAME.BIN\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", tracks));
    EXPECT_EQ(tracks[0].path, dir.File("GAME.BIN"));
    // Neither spelling is exact: which one is meant is not guessed.
    const CueRefusal refusal = Read("\n\nFILE \"game.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", tracks);
    EXPECT_EQ(refusal.error, CueError::MISSING_FILE);
    EXPECT_EQ(refusal.line, 3);
    EXPECT_NE(CueRefusalText(refusal).find("matches several files when case is ignored"), std::string::npos) << CueRefusalText(refusal);
}

TEST_F(CueOnDisk, ReadsByteOrderMarkCrOnlyAndLowerCase)
{
    WriteImage("a.bin", 40);
    std::vector<TrackLayout> tracks;
    const CueRefusal refusal =
        Read("\xEF\xBB\xBF" "file \"a.bin\" binary\r  track 01 mode2/2352\r    index 00 00:00:00\r    index 01 00:00:10\r",
             tracks);
    ASSERT_FALSE(refusal) << CueRefusalText(refusal);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].fileFirstAddress, 140u);
    EXPECT_EQ(tracks[0].firstAddress, 150u);
    EXPECT_EQ(tracks[0].endAddress, 180u);
}

TEST_F(CueOnDisk, RefusesWhatIsNotThereOrNotAFile)
{
    std::filesystem::create_directory(dir.File("folder.bin"));
    ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0644), 0);
    struct {
        const char *file;
        CueError error;
        const char *text;
    } cases[] = {
        {"gone.bin", CueError::MISSING_FILE, "line 2: FILE \"gone.bin\" is not there (looked for in "},
        {"folder.bin", CueError::NOT_A_FILE, "line 2: FILE \"folder.bin\" names a folder, not an image file."},
        {"fifo.bin", CueError::NOT_A_FILE, "line 2: FILE \"fifo.bin\" is not a regular file (a FIFO, device or socket)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<TrackLayout> tracks;
        const CueRefusal refusal =
            Read(std::string("REM\nFILE \"") + c.file + "\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", tracks);
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_EQ(refusal.line, 2);
        EXPECT_EQ(CueRefusalText(refusal).rfind(c.text, 0), 0u) << CueRefusalText(refusal);
        EXPECT_TRUE(tracks.empty());
    }
}

TEST_F(CueOnDisk, TheSheetMustBeASmallRegularFile)
{
    std::filesystem::create_directory(dir.File("folder.cue"));
    ASSERT_EQ(mkfifo(dir.File("fifo.cue").c_str(), 0644), 0);  // nobody writes it: a read would hang
    Write("huge.cue", std::string(CUE_SHEET_MAX_SIZE + 1, ' '));
    struct {
        std::string path;
        CueError error;
    } cases[] = {
        {dir.File("gone.cue"), CueError::UNREADABLE},
        {dir.File("folder.cue"), CueError::NOT_A_FILE},
        {dir.File("fifo.cue"), CueError::NOT_A_FILE},
        {"/dev/null", CueError::NOT_A_FILE},
        {dir.File("huge.cue"), CueError::TOO_LARGE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<TrackLayout> tracks;
        const CueRefusal refusal = ReadCueLayout(c.path, tracks);
        EXPECT_EQ(refusal.error, c.error);
        EXPECT_EQ(refusal.line, 0);
        EXPECT_FALSE(CueRefusalText(refusal).empty());
    }
}

// The one-track entry point of today's commands serves only a data track
// whose file begins at address 150, and refuses the rest.
// A sheet that names only a later track's file, as track 1: its layout puts
// it at 150, its headers say otherwise; and a file whose headers agree on
// nothing.
TEST_F(CueOnDisk, HeadersOverruleOrContradictTheSheet)
{
    const uint32_t later = 550 + 11400;
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 40; ++i) {
        const Sector s = MakeSector(SECTOR_MODE2_FORM1, later + i);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::ofstream(dir.File("Disc (Track 2).bin"), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<TrackLayout> tracks;
    ASSERT_FALSE(Read("FILE \"Disc (Track 2).bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n", tracks));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].firstAddress, 150u);
    HeaderBaseDecision d = CheckHeaders(tracks[0]);
    EXPECT_EQ(d.verdict, HeaderBaseVerdict::OTHER_BASE);
    EXPECT_EQ(d.firstAddress, later);

    // Every fourth sector from somewhere else: no base has a clear majority.
    for (uint32_t i = 0; i < 40; i += 4) {
        const Sector s = MakeSector(SECTOR_MODE2_FORM1, 150 + i);
        std::copy(s.begin(), s.end(), bytes.begin() + i * CD_SECTOR_SIZE);
    }
    for (uint32_t i = 1; i < 40; i += 4) {
        const Sector s = MakeSector(SECTOR_MODE2_FORM1, 9000 + i);
        std::copy(s.begin(), s.end(), bytes.begin() + i * CD_SECTOR_SIZE);
    }
    std::ofstream(dir.File("Disc (Track 2).bin"), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    d = CheckHeaders(tracks[0]);
    EXPECT_EQ(d.verdict, HeaderBaseVerdict::CONTRADICTED);
    EXPECT_EQ(d.firstAddress, 150u);
}

// ---- Audio files' lengths ---------------------------------------------------

std::string Bytes(size_t n)
{
    return std::string(n, '\x55');
}

// A RIFF chunk: id, little-endian size, body, a pad byte after an odd body.
std::string RiffChunk(const std::string &id, const std::string &body)
{
    std::string c = id;
    PutLittle(c, body.size(), 4);
    return c + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// FORM "AIFC" with a COMM chunk naming compression, then SSND.
std::string Aifc(const char *compression, uint32_t soundBytes)
{
    std::string aiff = AiffHeader(soundBytes);
    std::string h = "FORM";
    PutBig(h, aiff.size() - 8 + 4 + soundBytes, 4);
    h += "AIFCCOMM";
    PutBig(h, 22, 4);
    h += aiff.substr(20, 18) + compression + aiff.substr(38);
    return h + Bytes(soundBytes);
}

struct AudioCase {
    const char *name;
    std::string file;
    uint64_t sectors;
    const char *unknown;  // how the reason begins; nullptr when the length is read
};

void PrintTo(const AudioCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::string RiffWave("RIFF\0\0\0\0WAVE", 12);

const char *const NotAudio = "is not WAVE, AIFF or FLAC audio";
const char *const BadWave = "is a WAVE file without an uncompressed format chunk and a data chunk";

const AudioCase AudioCases[] = {
    {"waveOfTenSectors", WaveHeader(23520) + Bytes(23520), 10, nullptr},
    {"waveWithAPartialLastSector", WaveHeader(23524) + Bytes(23524), 11, nullptr},
    // Streaming writers leave the size at all ones: what the file holds counts.
    {"waveDataSizeNeverWritten", WaveHeader(0xFFFFFFFF) + Bytes(3 * 2352), 3, nullptr},
    {"waveCutShort", WaveHeader(23520) + Bytes(2352), 1, nullptr},
    // A LIST chunk of odd size before the data: its pad byte is skipped.
    {"waveWithAnOddChunkBeforeData",
     WaveHeader(0).substr(0, 36) + RiffChunk("LIST", "INFOx") + RiffChunk("data", Bytes(2 * 2352)), 2, nullptr},
    {"waveDataBeforeFormat", RiffWave + RiffChunk("data", Bytes(2352)) + WaveHeader(0).substr(12, 24), 1,
     nullptr},
    // Half the rate, the same bytes: twice the playing time.
    {"waveAt22050Hz", WaveHeader(3 * 2352, 22050) + Bytes(3 * 2352), 6, nullptr},
    {"waveCompressed", WaveHeader(23520, 44100, 2) + Bytes(23520), 0, BadWave},  // ADPCM: blocks of many frames
    {"waveWithoutData", WaveHeader(23520).substr(0, 36), 0, BadWave},
    {"waveWithoutFormat", RiffWave + RiffChunk("data", Bytes(2352)), 0, BadWave},
    {"waveBehindAThousandChunks", WaveHeader(0).substr(0, 36) + [] {
         std::string empty;
         for (int i = 0; i < 1000; ++i)
             empty += RiffChunk("JUNK", "");
         return empty;
     }() + RiffChunk("data", Bytes(2352)), 0, BadWave},
    {"aiffOfFourSectors", AiffHeader(4 * 2352) + Bytes(4 * 2352), 4, nullptr},
    {"aifcUncompressed", Aifc("NONE", 2 * 2352), 2, nullptr},
    {"aifcLittleEndian", Aifc("sowt", 2 * 2352), 2, nullptr},
    {"aifcCompressed", Aifc("ima4", 2 * 2352), 0, "is an AIFF file without an uncompressed COMM chunk"},
    {"aiffWithoutSound", AiffHeader(2352).substr(0, 38), 0, "is an AIFF file without an uncompressed COMM chunk"},
    // The STREAMINFO of the format's documentation: 44100 Hz, one channel,
    // 16 bits, 80 samples: a part of one sector.
    {"flacOfEightySamples",
     std::string("fLaC\x80\0\0\x22\x10\0\x10\0\0\0\x0c\0\0\x0c\x0a\xc4\x40\xf0\0\0\0\x50", 26) +
         std::string(16, '\0'),
     1, nullptr},
    {"flacOfCdAudio", FlacHeader(588 * 250) + Bytes(5000), 250, nullptr},
    // Total samples are 36 bits: the top 4 in the byte they share.
    {"flacTotalPast32Bits", FlacHeader(uint64_t(1) << 35), 58434930, nullptr},
    {"flacWithoutItsLength", FlacHeader(0) + Bytes(5000), 0,
     "is a FLAC file whose STREAMINFO does not give its length (total samples 0)"},
    {"flacWithoutStreaminfo", "fLaC\x84\0\0\x22" + Bytes(60), 0, "is a FLAC file without a STREAMINFO block"},
    {"mp3", Mp3Header() + Bytes(5000), 0, NotAudio},
    {"rawSectors", std::string("\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\0", 12) + Bytes(3000), 0, NotAudio},
    {"emptyFile", "", 0, NotAudio},
};

class AudioLengths : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioLengths, ComeFromTheFilesHeaders)
{
    const AudioCase &c = GetParam();
    size_t reads = 0;
    const AudioLength length = ReadAudioLength(c.file.size(), [&](uint64_t offset, size_t size) {
        ++reads;
        return offset >= c.file.size() ? std::string() : c.file.substr(offset, size);
    });
    EXPECT_EQ(length.sectors, c.sectors);
    if (c.unknown)
        EXPECT_EQ(std::string(AudioLengthText(length.unknown)).rfind(c.unknown, 0), 0u) << AudioLengthText(length.unknown);
    else
        EXPECT_EQ(length.unknown, AudioLengthProblem::NONE);
    EXPECT_LE(reads, 1005u);  // chunk headers, not the samples

    // A file that cannot be read has no length, whatever it holds.
    const AudioLength unread = ReadAudioLength(c.file.size(), [](uint64_t, size_t) { return std::string(); });
    EXPECT_EQ(unread.sectors, 0u);
    EXPECT_NE(unread.unknown, AudioLengthProblem::NONE);
}

INSTANTIATE_TEST_SUITE_P(Each, AudioLengths, testing::ValuesIn(AudioCases),
                         [](const testing::TestParamInfo<AudioCase> &info) { return info.param.name; });

// The same headers in files a cue sheet names, beside a BINARY file.
TEST_F(CueOnDisk, ReadsEachAudioFilesLengthFromItsHeader)
{
    struct {
        const char *name;
        AudioContainer container;
    } cases[] = {{"t1.wav", AudioContainer::WAVE}, {"t1.aiff", AudioContainer::AIFF}, {"t1.flac", AudioContainer::FLAC}};
    WriteImage("t2.bin", 40);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, AudioHeader(c.container, 300) + std::string(300 * 2352, '\0'));
        std::vector<TrackLayout> tracks;
        const CueRefusal refusal =
            Read(std::string("FILE \"") + c.name + "\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                 "FILE \"t2.bin\" BINARY\n TRACK 02 MODE2/2352\n  INDEX 01 00:00:00\n", tracks);
        ASSERT_FALSE(refusal) << CueRefusalText(refusal);
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_EQ(tracks[0].endAddress, 450u);
        EXPECT_EQ(tracks[1].fileFirstAddress, 450u);
        EXPECT_EQ(tracks[1].endAddress, 490u);
    }
    // An MP3 there: why it is refused, with its line.
    Write("t1.mp3", Mp3Header() + std::string(300 * 2352, '\0'));
    std::vector<TrackLayout> tracks;
    const CueRefusal refusal = Read("REM\nFILE \"t1.mp3\" MP3\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                    "FILE \"t2.bin\" BINARY\n TRACK 02 MODE2/2352\n  INDEX 01 00:00:00\n", tracks);
    EXPECT_EQ(refusal.error, CueError::AUDIO_LENGTH_UNKNOWN);
    EXPECT_EQ(CueRefusalText(refusal), "line 2: FILE \"t1.mp3\" is not WAVE, AIFF or FLAC audio, the kinds whose length this tool "
                            "reads from their headers; track 02 (MODE2/2352) comes after it, at an address that length "
                            "decides (audio of unknown length may only follow the last data track).");
}

// ---- Bare images and moved tracks -------------------------------------------

TEST(BareImageTrack, BeginsAt150AndMovesWithItsHeaders)
{
    TrackLayout track = BareImageTrack("t.bin", 300);
    EXPECT_EQ(track.type, TrackType::MODE2_2352);
    EXPECT_EQ(track.fileFirstAddress, 150u);
    EXPECT_EQ(track.firstAddress, 150u);
    EXPECT_EQ(track.endAddress, 450u);
    ASSERT_TRUE(RebaseTrack(track, 111077));  // 24:41:02
    EXPECT_EQ(track.fileFirstAddress, 111077u);
    EXPECT_EQ(track.endAddress, 111377u);

    // A track that begins 150 sectors into its file cannot start below 150.
    TrackLayout later{};
    later.fileFirstAddress = 0;
    later.firstAddress = 150;
    later.endAddress = 300;
    EXPECT_FALSE(RebaseTrack(later, 149));
    EXPECT_FALSE(RebaseTrack(later, LAYOUT_ADDRESS_LIMIT - 100));
    EXPECT_EQ(later.firstAddress, 150u);
    EXPECT_TRUE(RebaseTrack(later, 150 + 4500));
    EXPECT_EQ(later.fileFirstAddress, 4500u);
}

} // namespace
