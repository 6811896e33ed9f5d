// A dump against a preservation datafile: the datafile read (plain and
// zipped, broken ones refused with their line), each track hashed as a
// per-track dump holds it, and the outcome of each kind of damage.
#include "disc/verify.h"
#include "disc/hashes.h"
#include "verify_discs.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class NoObserver final : public DiscObserver {
public:
    bool OnRow(size_t, const SectorRow &) override { return true; }
};

// Three games list the bytes "abc", each by a different hash. The fourth gives the same CRC-32
// with size 4 and must not be found, since a hash counts only together with its size. The SHA-1 is
// written in capitals, so letter case must make no difference.
TEST(Datafile, ReadsNamesEntitiesAndEveryKindOfHash)
{
    // "abc": MD5 900150983cd24fb0d6963f7d28e17f72, SHA-1 a9993e36..., CRC-32 352441c2.
    const Datafile d = ParseDatafile("<?xml version=\"1.0\"?>\n<datafile>\n"
                                     "<game name=\"A &amp; B (\xc3\xa9)\"><rom name=\"a.bin\" size=\"3\" "
                                     "sha1=\"A9993E364706816ABA3E25717850C26C9CD0D89D\"/></game>\n"
                                     "<game name=\"md5\"><rom name=\"m.bin\" size=\"3\" md5=\"900150983cd24fb0d6963f7d28e17f72\"/></game>\n"
                                     "<game name=\"crc\"><rom name=\"c.bin\" size=\"3\" crc=\"352441c2\"/></game>\n"
                                     "<game name=\"other size\"><rom name=\"o.bin\" size=\"4\" crc=\"352441c2\"/></game>\n"
                                     "</datafile>\n");
    ASSERT_TRUE(d) << d.detail;
    ASSERT_EQ(d.games.size(), 4u);
    EXPECT_EQ(d.games[0].name, "A & B (\xc3\xa9)");
    const std::vector<DatEntry> found = d.Find(HashBytes("abc"));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].game, 0u);
    EXPECT_EQ(found[1].game, 1u);
    EXPECT_EQ(found[2].game, 2u);
    EXPECT_TRUE(d.Find(HashBytes("abd")).empty());
}

TEST(Datafile, ABrokenOneIsRefusedWithItsLine)
{
    const struct {
        const char *xml;
        DatafileProblem problem;
        int line;
    } cases[] = {
        {"<datafile>\n<game name=\"a\">\n<rom name=\"x\" size=\"1\"/>\n</datafile>\n", DatafileProblem::XML, 4},
        {"<datafile>\n<game name=\"a\"><rom name=\"x\" size=\"1\" sha1=\"12\"/></game>\n</datafile>",
         DatafileProblem::BAD_ATTRIBUTE, 2},
        {"<datafile>\n\n<game name=\"a\"><rom name=\"x\" size=\"-1\"/></game></datafile>", DatafileProblem::BAD_ATTRIBUTE, 3},
        {"<html>\n</html>", DatafileProblem::NOT_DATAFILE, 1},
        {"", DatafileProblem::XML, 1},
    };
    for (const auto &c : cases) {
        const Datafile d = ParseDatafile(c.xml);
        EXPECT_EQ(d.problem, c.problem) << c.xml;
        EXPECT_EQ(d.line, c.line) << c.xml;
        // A refused datafile gives no games at all, so a caller cannot search half a list by
        // mistake.
        EXPECT_TRUE(d.games.empty());
    }
}

TEST(Datafile, TenThousandGamesLoadInWellUnderASecondPlainOrZipped)
{
    TempDir dir;
    const VerifyGame game;
    const std::string xml = game.Datafile(10000);
    WriteText(dir.File("games.dat"), xml);
    ASSERT_TRUE(ZipText(dir.File("games.zip"), "Test - Discs (20270104).dat", xml));
    for (const std::string name : {"games.dat", "games.zip"}) {
        // Only the load is timed: the text is built and both files are written before. A steady
        // clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        const Datafile d = LoadDatafile(dir.File(name));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(d) << name << ": " << d.detail;
        EXPECT_EQ(d.games.size(), 10001u);
        EXPECT_EQ(d.games[5001].name, VerifyGame::NAME);
        // An EXPECT, so a load that is too slow still prints its time below. The limit is on
        // elapsed time, and other work on the machine counts against it.
        EXPECT_LT(seconds, 1.0) << name;
        std::printf("%s: 10,001 games loaded in %.3f s\n", name.c_str(), seconds);
    }
    EXPECT_EQ(LoadDatafile(dir.File("games.zip")).entry, "Test - Discs (20270104).dat");
}

TEST(Datafile, AZipWithoutADatafileOrNoZipAtAllIsRefused)
{
    TempDir dir;
    ASSERT_TRUE(ZipText(dir.File("other.zip"), "readme.txt", "hello"));
    EXPECT_EQ(LoadDatafile(dir.File("other.zip")).problem, DatafileProblem::ZIP_WITHOUT_DAT);
    // The text starts with the signature of a ZIP entry but no archive follows, so the problem is
    // ZIP; ZIP_WITHOUT_DAT is for an archive that can be read and holds no datafile.
    WriteText(dir.File("cut.zip"), "PK\x03\x04 and nothing of a zip");
    EXPECT_EQ(LoadDatafile(dir.File("cut.zip")).problem, DatafileProblem::ZIP);
    EXPECT_EQ(LoadDatafile(dir.File("none.dat")).problem, DatafileProblem::UNREAD);
}

// The game on disk, damaged as a case asks, verified.
class VerifyDump : public testing::Test {
protected:
    Verification Verify(const std::string &image, const std::string &datafile = "")
    {
        const Datafile d = ParseDatafile(datafile.empty() ? game.Datafile(3000) : datafile);
        EXPECT_TRUE(d) << d.detail;
        Disc disc;
        EXPECT_EQ(OpenDisc(image, {}, FILE_READ_SHARED, disc).refusal, DiscRefusal::NONE);
        NoObserver observer;
        Verification v = VerifyDisc(disc, image, d, observer, 2);
        FinishDisc(disc);
        // v.game is an index into d.games, and d ends with this call, so the name is copied out
        // here. When no game is found gameName keeps the value it had.
        if (v.refusal == VerifyRefusal::NONE && v.game)
            gameName = d.games[*v.game].name;
        return v;
    }
    // A byte of the data track's sector at address flipped.
    void Damage(uint32_t address, size_t byte, size_t count = 1)
    {
        // XOR with a nonzero value changes each byte it touches, and a second pass over the same
        // byte would undo the first. The change is made in memory, so it has to come before the
        // files are written. Damage(300, 24, 1500) reaches bytes 24 to 1523 of sector 300.
        for (size_t i = 0; i < count; ++i)
            game.data[SectorOffset(address) + byte + i] ^= 0x5A;
    }

    TempDir dir;
    VerifyGame game;
    // Made from a VerifyGame of its own, so what a test changes in game cannot reach it. Tests
    // that alter the game's bytes pass this to Verify, whose default asks the altered game for its
    // datafile.
    const std::string clean = VerifyGame().Datafile(3000);
    std::string gameName;
};

TEST_F(VerifyDump, ACleanDumpMatchesTrackByTrackInEitherLayout)
{
    for (const bool oneFile : {false, true}) {
        const std::string cue = oneFile ? game.WriteOneFile(dir) : game.WritePerTrack(dir);
        const Verification v = Verify(cue);
        ASSERT_EQ(v.refusal, VerifyRefusal::NONE);
        ASSERT_EQ(v.tracks.size(), 2u);
        // Matches holds for the one-file layout too, although its sheet differs there: a
        // difference in the sheet does not count against the tracks.
        EXPECT_TRUE(v.Matches()) << oneFile;
        EXPECT_EQ(gameName, VerifyGame::NAME);
        EXPECT_EQ(v.tracks[1].bytes, 200u * CD_SECTOR_SIZE);
        EXPECT_EQ(v.sheet.outcome, oneFile ? CueOutcome::DIFFERS : CueOutcome::MATCH);
        EXPECT_EQ(v.sheet.differences, oneFile ? unsigned{CUE_LAYOUT} : 0u);
    }
}

TEST_F(VerifyDump, ABareImageOfOneTrackMatchesItsEntry)
{
    WriteBytes(dir.File("data.bin"), game.data);
    const Verification v = Verify(dir.File("data.bin"));
    ASSERT_EQ(v.tracks.size(), 1u);
    EXPECT_EQ(v.tracks[0].outcome, VerifyOutcome::MATCH);
    EXPECT_EQ(v.sheet.outcome, CueOutcome::NONE);
}

TEST_F(VerifyDump, DamageItsOwnCodesUndoIsRepairableAndNamesItsSectors)
{
    // In a Mode 2 Form 1 sector the user data starts at byte 24, so the EDC starts at 24 + 2048 =
    // 2072 and the parity 4 bytes later, at 2076. That makes byte 100 data and byte 2100 parity.
    Damage(200, 2072);  // an EDC byte: codes
    Damage(250, 100);   // a data byte: correctable
    Damage(160, 2100);  // a parity byte below 172: the repair needs --from
    const Verification v = Verify(game.WritePerTrack(dir), clean);
    ASSERT_EQ(v.refusal, VerifyRefusal::NONE);
    const TrackVerdict &t = v.tracks[0];
    EXPECT_EQ(t.outcome, VerifyOutcome::REPAIRABLE);
    // In address order, not in the order the damage was done above.
    EXPECT_EQ(t.repaired, (std::vector<uint32_t>{160, 200, 250}));
    EXPECT_EQ(t.failing, 3u);
    EXPECT_TRUE(t.needsFrom);
    EXPECT_EQ(t.fromAddress, 150u);
    EXPECT_EQ(v.tracks[1].outcome, VerifyOutcome::MATCH);
    EXPECT_EQ(v.sheet.outcome, CueOutcome::MATCH);
}

TEST_F(VerifyDump, DamageBeyondItsCodesAndAChangedSampleDiffer)
{
    Damage(300, 24, 1500);     // data beyond correction
    // Audio sectors carry no EDC or parity, so the hash is the one sign of this change: the track
    // differs while its failing count stays 0.
    game.audio[5000] ^= 1;    // one sample of the audio
    const Verification v = Verify(game.WritePerTrack(dir), clean);
    ASSERT_EQ(v.refusal, VerifyRefusal::NONE);
    ASSERT_TRUE(v.game);  // the cue sheet names it
    for (const TrackVerdict &t : v.tracks) {
        EXPECT_EQ(t.outcome, VerifyOutcome::DIFFERS) << t.number;
        ASSERT_TRUE(t.entry);
        EXPECT_EQ(t.entry->rom, static_cast<size_t>(t.number - 1));
    }
    EXPECT_EQ(v.tracks[0].failing, 1u);
    EXPECT_EQ(v.tracks[1].failing, 0u);
}

TEST_F(VerifyDump, ADiscTheDatafileDoesNotHoldIsUnknown)
{
    game.data = TestImage::Clean(250).Bytes();
    game.audio = VerifyGame::AudioBytes(180);
    WriteText(dir.File("game.cue"), "FILE \"x.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    WriteBytes(dir.File("x.bin"), game.data);
    const Verification v = Verify(dir.File("game.cue"), clean);
    ASSERT_EQ(v.tracks.size(), 1u);
    EXPECT_EQ(v.tracks[0].outcome, VerifyOutcome::UNKNOWN);
    EXPECT_FALSE(v.game);
    EXPECT_EQ(v.sheet.outcome, CueOutcome::NO_ENTRY);
}

TEST_F(VerifyDump, ACueSheetDifferenceIsNamedForWhatItIs)
{
    const std::string redump = VerifyGame::PerTrackCue();
    std::string lf;
    for (char c : redump)
        if (c != '\r')
            lf += c;
    // Keeps the CRLF line ends and the indexes, so that the file names are the one difference.
    // INDEX 01 at 00:02:00 is 2 x 75 = 150 sectors into the second file.
    const std::string renamed = "FILE \"t1.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                                "FILE \"t2.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                                "    INDEX 01 00:02:00\r\n";
    // The differences are bits that add up: the third case has both a REM line and bare LF line
    // ends, and both must be named.
    const struct {
        std::string text;
        unsigned differences;
        bool renamedFiles;
    } cases[] = {
        {lf, CUE_LINE_ENDS, false},
        {"REM made by a ripper\r\n" + redump, CUE_REM_LINES, false},
        {"REM x\n" + lf, CUE_REM_LINES | CUE_LINE_ENDS, false},
        {renamed, CUE_FILE_NAMES, true},
    };
    for (const auto &c : cases) {
        // A directory for each case, so that no track file of an earlier case lies beside the
        // sheet.
        TempDir here;
        WriteBytes(here.File(c.renamedFiles ? "t1.bin" : VerifyGame::TrackName(1)), game.data);
        WriteBytes(here.File(c.renamedFiles ? "t2.bin" : VerifyGame::TrackName(2)), game.audio);
        WriteText(here.File("game.cue"), c.text);
        const Verification v = Verify(here.File("game.cue"), clean);
        EXPECT_TRUE(v.Matches()) << c.text;
        EXPECT_EQ(v.sheet.outcome, CueOutcome::DIFFERS) << c.text;
        EXPECT_EQ(v.sheet.differences, c.differences) << c.text;
    }
}

} // namespace
