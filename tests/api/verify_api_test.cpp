// dravonis_disc_verify() against the command line's verify on the same
// disc and datafile: the same verdicts in the same words, its structs read
// and written only as far as the caller's size, and the disc's own scans
// as they were.
#include <dravonis/dravonis.h>

#include "cli_runner.h"
#include "verify_discs.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Checks the C API's verify call by running it on a two-track game written to a temporary folder
// and comparing its verdicts, its texts and its error codes with expected values and with what the
// command line prints. The datafile is written before each test body, so a test that then alters
// the game's data makes the dump differ from it. The tests share one disc handle: the helper that
// runs verify closes and reopens it, and the helper that compares the lines reads the tracks from
// it, so a successful verify on that handle must come first.
class ApiVerify : public testing::Test {
protected:
    void SetUp() override { WriteText(dat, game.Datafile(2000)); }
    // GoogleTest runs this even after a fatal assertion has ended the test body, so the handle is
    // released before the fixture's members are destroyed.
    void TearDown() override { dravonis_disc_close(disc); }
    dravonis_result Verify(const std::string &image, dravonis_verify_summary &summary, const char *datafile = nullptr)
    {
        dravonis_disc_close(disc);  // the disc of an earlier call in the same test
        disc = nullptr;
        // ASSERT_EQ returns without a value and so cannot be used in a function that returns a
        // result; a failed open is recorded here and the call goes on.
        EXPECT_EQ(dravonis_disc_open(image.c_str(), DRAVONIS_OPEN_READ, nullptr, &disc), DRAVONIS_OK);
        dravonis_verify_options options{sizeof options, datafile ? datafile : dat.c_str(), 2};
        // Filled in afresh on each call, so callers may pass an uninitialised summary and no count
        // survives from an earlier verify.
        summary = {sizeof summary, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr};
        return dravonis_disc_verify(disc, &options, nullptr, &summary);
    }
    // The track lines verify prints for image, and the API's texts.
    void ExpectTheCommandLinesWords(const std::string &image, const dravonis_verify_summary &summary)
    {
        const CliRun run = RunCli({"verify", image, "--dat", dat});
        std::vector<std::string> lines = Lines(run.out);
        // One line per track, plus one for the cue sheet when its text is not empty: two tracks
        // and an empty text give 2 lines. The check is fatal because the loop below indexes lines
        // by track.
        ASSERT_EQ(lines.size(), summary.tracks + (summary.cue_text[0] != '\0'));
        for (size_t i = 0; i < summary.tracks; ++i) {
            dravonis_verify_track track{};
            track.size = sizeof track;
            ASSERT_EQ(dravonis_disc_verify_track(disc, i, &track), DRAVONIS_OK);
            EXPECT_EQ(lines[i], track.text);
        }
        if (summary.cue_text[0] != '\0') {
            EXPECT_EQ(lines.back(), summary.cue_text);
        }
    }

    TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above this one.
    const std::string dat = dir.File("games.dat");
    VerifyGame game;
    dravonis_disc *disc = nullptr;
};

TEST_F(ApiVerify, ACleanDumpMatchesInTheCommandLinesWords)
{
    const std::string cue = game.WritePerTrack(dir);
    dravonis_verify_summary summary;
    ASSERT_EQ(Verify(cue, summary), DRAVONIS_OK) << dravonis_last_message();
    EXPECT_EQ(summary.tracks, 2u);
    EXPECT_EQ(summary.match, 2u);
    EXPECT_STREQ(summary.game, VerifyGame::NAME);
    EXPECT_EQ(summary.cue_sheet, 0);
    dravonis_verify_track track{};
    track.size = sizeof track;
    // The index counts from 0 while track numbers count from 1, so index 1 is track 2.
    ASSERT_EQ(dravonis_disc_verify_track(disc, 1, &track), DRAVONIS_OK);
    EXPECT_EQ(track.track, 2);
    EXPECT_EQ(track.audio, 1);
    EXPECT_EQ(track.outcome, DRAVONIS_VERIFY_MATCH);
    EXPECT_EQ(track.rom, VerifyGame::TrackName(2));
    EXPECT_EQ(track.repair, nullptr);
    ExpectTheCommandLinesWords(cue, summary);
}

TEST_F(ApiVerify, RepairableTracksNameTheirRepairAndTheDiscScansAsBefore)
{
    // One byte in each of two sectors, changed before the files are written so that the damage
    // reaches the disc; hence the 2 repaired sectors expected below.
    for (const size_t at : {SectorOffset(200) + 2072, SectorOffset(160) + 2100})
        game.data[at] ^= 0x5A;
    const std::string cue = game.WritePerTrack(dir);
    // Opened here and not through Verify(), which would replace the handle: both scans and the
    // verify between them must use the same one.
    ASSERT_EQ(dravonis_disc_open(cue.c_str(), DRAVONIS_OPEN_READ, nullptr, &disc), DRAVONIS_OK);
    dravonis_scan_summary before{}, after{};
    before.size = after.size = sizeof before;
    ASSERT_EQ(dravonis_disc_scan(disc, 1, nullptr, &before), DRAVONIS_OK);
    dravonis_verify_options options{sizeof options, dat.c_str(), 0};
    dravonis_verify_summary summary{};
    summary.size = sizeof summary;
    ASSERT_EQ(dravonis_disc_verify(disc, &options, nullptr, &summary), DRAVONIS_OK) << dravonis_last_message();
    EXPECT_EQ(summary.repairable, 1u);
    dravonis_verify_track track{};
    track.size = sizeof track;
    ASSERT_EQ(dravonis_disc_verify_track(disc, 0, &track), DRAVONIS_OK);
    EXPECT_EQ(track.outcome, DRAVONIS_VERIFY_REPAIRABLE);
    EXPECT_EQ(track.repaired, 2u);
    EXPECT_EQ(track.repair, "dravonis-cli repair " + cue + " --correct --from 150");
    ExpectTheCommandLinesWords(cue, summary);
    ASSERT_EQ(dravonis_disc_scan(disc, 1, nullptr, &after), DRAVONIS_OK);
    EXPECT_EQ(after.examined, before.examined);
    EXPECT_EQ(after.listed, before.listed);
}

TEST_F(ApiVerify, ABrokenDatafileIsRefusedInTheCommandLinesWords)
{
    const std::string cue = game.WritePerTrack(dir);
    // The game element is never closed, so the file opens but cannot be parsed. That gives a read
    // error, unlike the absent file at the end, which gives an open error.
    WriteText(dir.File("broken.dat"), "<datafile>\n<game name=\"a\">\n</datafile>\n");
    dravonis_verify_summary summary;
    EXPECT_EQ(Verify(cue, summary, dir.File("broken.dat").c_str()), DRAVONIS_ERR_READ);
    const CliRun run = RunCli({"verify", cue, "--dat", dir.File("broken.dat")});
    // The message is compared before the next failing Verify() call can replace it.
    EXPECT_EQ(run.err, std::string("dravonis-cli: ") + dravonis_last_message() + "\n");
    EXPECT_EQ(Verify(cue, summary, dir.File("none.dat").c_str()), DRAVONIS_ERR_OPEN);
}

TEST_F(ApiVerify, WrongArgumentsAndStatesAreRefused)
{
    const std::string cue = game.WritePerTrack(dir);
    ASSERT_EQ(dravonis_disc_open(cue.c_str(), DRAVONIS_OPEN_READ, nullptr, &disc), DRAVONIS_OK);
    dravonis_verify_track track{};
    track.size = sizeof track;
    // The disc is open but has not been verified yet, so there is no track result to hand out.
    EXPECT_EQ(dravonis_disc_verify_track(disc, 0, &track), DRAVONIS_ERR_STATE);
    dravonis_verify_options options{sizeof options, nullptr, 0};
    EXPECT_EQ(dravonis_disc_verify(disc, &options, nullptr, nullptr), DRAVONIS_ERR_ARGUMENT);
    EXPECT_EQ(dravonis_disc_verify(disc, nullptr, nullptr, nullptr), DRAVONIS_ERR_ARGUMENT);
    // Valid options again, so that the next refusal can only come from the summary's size.
    options = {sizeof options, dat.c_str(), 0};
    dravonis_verify_summary summary{};
    summary.size = offsetof(dravonis_verify_summary, cue_text);  // smaller than any layout
    EXPECT_EQ(dravonis_disc_verify(disc, &options, nullptr, &summary), DRAVONIS_ERR_ARGUMENT);
    options.size = sizeof options + 8;
    EXPECT_EQ(dravonis_disc_verify(disc, &options, nullptr, nullptr), DRAVONIS_ERR_ARGUMENT);
    options.size = sizeof options;
    // A null summary is accepted. This verify has to succeed, or the track calls below would be
    // refused for their state and not for their arguments.
    ASSERT_EQ(dravonis_disc_verify(disc, &options, nullptr, nullptr), DRAVONIS_OK);
    // With two tracks the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(dravonis_disc_verify_track(disc, 2, &track), DRAVONIS_ERR_ARGUMENT);
    EXPECT_EQ(dravonis_disc_verify_track(disc, 0, nullptr), DRAVONIS_ERR_ARGUMENT);
    track.size = 3;
    EXPECT_EQ(dravonis_disc_verify_track(disc, 0, &track), DRAVONIS_ERR_ARGUMENT);
}

} // namespace
