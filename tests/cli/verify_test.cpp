// dravonis-cli verify: a dump against a preservation datafile of thousands
// of games, written by the test as .dat and as .zip, its hashes worked out
// apart from the program; each kind of damage gets its outcome, and what
// verify calls repairable, `repair --correct` makes match.
#include "cli_runner.h"
#include "verify_discs.h"

#include <gtest/gtest.h>

namespace {

// Takes its argument by value, so only the copy is changed. Quotes already inside the name are not
// escaped.
std::string Quoted(std::string name)
{
    name.insert(name.begin(), '"');
    name.push_back('"');
    return name;
}

// Each TEST_P runs twice, with the datafile zipped when the parameter is true and plain when it is
// false. The game starts undamaged and SetUp writes its datafile before the test body, so damage
// done in a body reaches the dump but not the entry, unless the body calls WriteDatafile again.
class CliVerify : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { WriteDatafile(VerifyGame().Datafile(4000)); }
    // The datafile as a .dat, or zipped.
    void WriteDatafile(const std::string &xml)
    {
        // ASSERT_TRUE returns from this function only. Called from SetUp, its failure also makes
        // gtest skip the test body; called from a body, the body would go on. Both branches set
        // dat, which Verify passes on.
        if (GetParam())
            ASSERT_TRUE(ZipText(dat = dir.File("games.zip"), "Test - Discs.dat", xml));
        else
            WriteText(dat = dir.File("games.dat"), xml);
    }
    // Builds "verify IMAGES --dat FILE MORE", so options in more come last.
    CliRun Verify(const std::vector<std::string> &images, const std::vector<std::string> &more = {})
    {
        std::vector<std::string> args{"verify"};
        args.insert(args.end(), images.begin(), images.end());
        args.insert(args.end(), {"--dat", dat});
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    }
    // Changes the game in memory, so call it before the dump is written. XOR with a nonzero value
    // is sure to change each byte, but a second call over the same bytes would restore them.
    void Damage(uint32_t address, size_t byte, size_t count = 1)
    {
        for (size_t i = 0; i < count; ++i)
            game.data[SectorOffset(address) + byte + i] ^= 0x5A;
    }

    TempDir dir;
    std::string dat;
    VerifyGame game;
    const std::string track1 = Quoted(VerifyGame::TrackName(1)), track2 = Quoted(VerifyGame::TrackName(2));
};

TEST_P(CliVerify, ACleanDumpMatchesEveryTrackAndNamesTheGame)
{
    const std::string cue = game.WritePerTrack(dir);
    const CliRun run = Verify({cue});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of stdout is compared, so an extra line would fail too. The counts go to stderr,
    // and they leave the cue sheet out: three matches here, but "2 tracks: 2 match".
    EXPECT_EQ(run.out, "track 01 match " + track1 + "\ntrack 02 match " + track2 + "\ncue sheet match \"" +
                           VerifyGame::NAME + ".cue\"\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + cue + ": \"" + VerifyGame::NAME + "\": 2 tracks: 2 match, 0 repairable, 0 differ, 0 unknown\n");
}

TEST_P(CliVerify, AOneFileDumpIsCheckedTrackByTrackAndItsCueSheetNamedForItsLayout)
{
    const CliRun run = Verify({game.WriteOneFile(dir)});
    // Status 0 although the cue sheet line below says "differs": with both tracks matching,
    // another layout is not a failure.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "track 01 match " + track1);
    EXPECT_EQ(lines[1], "track 02 match " + track2);
    // rfind from position 0 can only find the text at the very start, so this is a "starts with"
    // check.
    EXPECT_EQ(lines[2].rfind("cue sheet differs from \"", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(": layout"), std::string::npos) << lines[2];
}

TEST_P(CliVerify, DamageItsCodesUndoIsRepairableAndTheRepairItNamesMakesItMatch)
{
    Damage(200, 2072);  // codes
    Damage(250, 100);   // correctable from the parity
    Damage(160, 2100);  // below 172: the repair needs --from
    const std::string cue = game.WritePerTrack(dir);
    const CliRun run = Verify({cue}, {"--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    std::map<std::string, std::string> row, summary;
    std::string first = lines[0];
    // The sectors are listed in ascending order, not in the order they were damaged above. The row
    // map holds plain strings, so this array is checked as text and cut out before parsing. The
    // check has to come first, since erase throws when given npos.
    const std::string repaired = ",\"repaired\":[160,200,250]";
    ASSERT_NE(first.find(repaired), std::string::npos) << first;
    ASSERT_TRUE(ParseJsonObject(first.erase(first.find(repaired), repaired.size()), row)) << lines[0];
    EXPECT_EQ(row["track"], "1");
    EXPECT_EQ(row["outcome"], "repairable");
    EXPECT_EQ(row["game"], VerifyGame::NAME);
    EXPECT_EQ(row["rom"], VerifyGame::TrackName(1));
    EXPECT_EQ(row["sectors"], "3");
    EXPECT_EQ(row["repair"], "dravonis-cli repair " + cue + " --correct --from 150");
    ASSERT_TRUE(ParseJsonObject(lines[3], summary)) << lines[3];
    // The one match is track 2, which was left undamaged.
    EXPECT_EQ(summary["summary.match"], "1");
    EXPECT_EQ(summary["summary.repairable"], "1");

    // The same arguments as in the command reported above. The second verify reads the same cue
    // path, so it sees what the repair left on disk.
    const CliRun repair = RunCli({"repair", cue, "--correct", "--from", "150"});
    ASSERT_EQ(repair.status, 0) << repair.err;
    const CliRun again = Verify({cue});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(Lines(again.out)[0], "track 01 match " + track1);
}

// A disc mastered with a sector whose codes do not match its data (as
// some protections are): a repair of every listed sector would regenerate
// it away from its entry, so the command names the sectors to repair.
TEST_P(CliVerify, WhereTheEntryHoldsASectorOfDataTheRepairNamesItsSectors)
{
    // Order matters: this damage precedes WriteDatafile, so the entry's hashes include it, while
    // the damage to sector 200 comes after and makes the dump differ from the entry.
    Damage(220, 24, 1500);  // in the entry too
    WriteDatafile(game.Datafile(500));
    Damage(200, 2072);
    const std::string cue = game.WritePerTrack(dir);
    const CliRun run = Verify({cue});
    EXPECT_EQ(run.status, 1) << run.err;
    // Sector 220 is not counted, as it already agrees with the entry. Only 200 is named.
    EXPECT_EQ(Lines(run.out)[0], "track 01 repairable " + track1 +
                                     ": 1 sector (200) differs only by damage its own codes undo; dravonis-cli repair " +
                                     cue + " --correct --sector 200 makes it match");
    ASSERT_EQ(RunCli({"repair", cue, "--correct", "--sector", "200"}).status, 0);
    EXPECT_EQ(Verify({cue}).status, 0);
}

TEST_P(CliVerify, DamageBeyondTheCodesAndAChangedAudioSampleDiffer)
{
    Damage(300, 24, 1500);
    // Flips a single bit. With no codes to check audio against, even this can't be called
    // repairable.
    game.audio[7001] ^= 0x01;
    const CliRun run = Verify({game.WritePerTrack(dir)});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "track 01 differs from " + track1 + " as it is and repaired (1 sector fails its codes)");
    EXPECT_EQ(lines[1], "track 02 differs from " + track2 + " as it is and repaired (audio, which has no codes to check)");
}

TEST_P(CliVerify, ADiscNotInTheDatafileIsUnknown)
{
    WriteBytes(dir.File("other.bin"), TestImage::Clean(260).Bytes());
    const CliRun run = Verify({dir.File("other.bin")});
    EXPECT_EQ(run.status, 1);
    // A lone .bin gives one track line and no cue sheet line. Unknown gives status 1, as a track
    // that differs does.
    EXPECT_EQ(run.out, "track 01 unknown: no game of the datafile holds it\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + dir.File("other.bin") +
                           ": no game of the datafile holds it: 1 track: 0 match, 0 repairable, 0 differ, 1 unknown\n");
}

TEST_P(CliVerify, SeveralImagesInTurnThenATotal)
{
    const std::string cue = game.WritePerTrack(dir);
    WriteBytes(dir.File("other.bin"), TestImage::Clean(260).Bytes());
    const CliRun run = Verify({cue, dir.File("other.bin")});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    // 6 lines = a header, two tracks and a cue sheet for the first image, then a header and one
    // track for the second, which puts the second header at index 4.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0], "== " + cue);
    EXPECT_EQ(lines[4], "== " + dir.File("other.bin"));
    // back() takes the last line of stderr, where the total over both images must stand: 2 + 1 = 3
    // tracks.
    EXPECT_EQ(Lines(run.err).back(), "dravonis-cli: total: 2 images, 3 tracks: 2 match, 0 repairable, 0 differ, 1 unknown");
}

// Bool() yields false and true, and the lambda ends each test's name in "dat" or "zip" instead of
// an index.
INSTANTIATE_TEST_SUITE_P(DatOrZip, CliVerify, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "zip" : "dat"; });

TEST(CliVerifyDatafile, ABrokenOneIsAnErrorNamingItAndItsLine)
{
    TempDir dir;
    const VerifyGame game;
    const std::string cue = game.WritePerTrack(dir);
    std::string xml = game.Datafile(2000);
    // The rom tag is never closed, so the parser meets the "<" of the Decoy 7 game while still
    // inside it.
    xml.insert(xml.find("<game name=\"Decoy 7 "), "<game name=\"broken\">\n\t<rom name=\"x\" size=\"1\"\n");
    WriteText(dir.File("broken.dat"), xml);
    const size_t line = static_cast<size_t>(std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(xml.find("<game name=\"Decoy 7 ")), '\n')) + 1;
    const CliRun run = RunCli({"verify", cue, "--dat", dir.File("broken.dat")});
    // Status 2 marks an error, apart from the 1 given when a track does not match. Stdout stays
    // empty, so no track result is printed from a datafile that fails to parse.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The expected text stops at the bracket, leaving the parser's own wording free to change.
    EXPECT_EQ(run.err.rfind("dravonis-cli: " + dir.File("broken.dat") + ": line " + std::to_string(line) +
                                ": not well-formed XML (",
                            0),
              0u)
        << run.err << " line " << line;

    const CliRun missing = RunCli({"verify", cue});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing --dat FILE"), std::string::npos) << missing.err;
}

} // namespace
