// The names under which a cue sheet's files are looked for on POSIX, where
// names are bytes: as written, then read as Shift-JIS (code page 932) and
// looked for in UTF-8, each exactly and then ignoring case; and how a name
// that is not text is shown.
#include "disc/cue_names.h"
#include "image_builder.h"
#include "disc/track_layout.h"
#include "words/words.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// "表示テスト" in Shift-JIS: its first character's second byte is the one
// of '\', which a reading of the bytes as written would take for a folder.
const char SJIS_HYOUJI_TEST[] = "\x95\x5C\x8E\xA6\x83\x65\x83\x58\x83\x67";
const char UTF8_HYOUJI_TEST[] = "表示テスト";
// "欠品" in Shift-JIS.
const char SJIS_KEPPIN[] = "\x8C\x87\x95\x69";

class ShiftJisCue : public testing::Test {
protected:
    void WriteImage(const std::string &name, int sectors) const { TestImage::Clean(sectors).WriteTo(dir.File(name)); }
    CueRefusal Read(const std::string &fileName, std::vector<TrackLayout> &tracks) const
    {
        std::ofstream(dir.File("disc.cue"), std::ios::binary)
            << "FILE \"" << fileName << "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
        return ReadCueLayout(dir.File("disc.cue"), tracks);
    }
    TempDir dir;
};

TEST_F(ShiftJisCue, FindsTheFileUnderItsUtf8Name)
{
    WriteImage(std::string(UTF8_HYOUJI_TEST) + ".bin", 20);
    WriteImage("Game.bin", 30);
    struct {
        std::string written;
        std::string found;
    } cases[] = {
        {std::string(SJIS_HYOUJI_TEST) + ".bin", std::string(UTF8_HYOUJI_TEST) + ".bin"},
        {std::string(SJIS_HYOUJI_TEST) + ".BIN", std::string(UTF8_HYOUJI_TEST) + ".bin"},  // then ignoring case
        {std::string(UTF8_HYOUJI_TEST) + ".bin", std::string(UTF8_HYOUJI_TEST) + ".bin"},  // UTF-8 as written
        {"GAME.BIN", "Game.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        std::vector<TrackLayout> tracks;
        const CueRefusal refusal = Read(c.written, tracks);
        ASSERT_FALSE(refusal) << CueRefusalText(refusal);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].path, dir.File(c.found));
    }
}

TEST_F(ShiftJisCue, NameAsWrittenComesFirst)
{
    // Both the bytes as written and their UTF-8 reading name a file here.
    WriteImage(std::string(SJIS_HYOUJI_TEST) + ".bin", 20);
    WriteImage(std::string(UTF8_HYOUJI_TEST) + ".bin", 30);
    std::vector<TrackLayout> tracks;
    ASSERT_FALSE(Read(std::string(SJIS_HYOUJI_TEST) + ".bin", tracks));
    EXPECT_EQ(tracks[0].path, dir.File(std::string(SJIS_HYOUJI_TEST) + ".bin"));
    EXPECT_EQ(tracks[0].endAddress, 170u);
}

TEST_F(ShiftJisCue, NameNotFoundIsShownWithItsBytes)
{
    std::vector<TrackLayout> tracks;
    const CueRefusal refusal = Read(std::string(SJIS_KEPPIN) + ".bin", tracks);
    EXPECT_EQ(refusal.error, CueError::MISSING_FILE);
    EXPECT_EQ(CueRefusalText(refusal).rfind("line 1: FILE \"\\x8C\\x87\\x95i.bin\" is not there", 0), 0u) << CueRefusalText(refusal);
}

TEST(CueNames, CandidatesAreTheReadingsEachOnce)
{
    EXPECT_EQ(CueFileCandidates("Game.bin"), std::vector<std::string>{"Game.bin"});
    EXPECT_EQ(CueFileCandidates(std::string(SJIS_HYOUJI_TEST) + ".bin"),
              (std::vector<std::string>{std::string(SJIS_HYOUJI_TEST) + ".bin", std::string(UTF8_HYOUJI_TEST) + ".bin"}));
    // Not Shift-JIS: only as written (0x80 and a lone lead byte at the end).
    EXPECT_EQ(CueFileCandidates("\x80\x95"), std::vector<std::string>{"\x80\x95"});
}

TEST(CueNames, ShownNameEscapesWhatIsNotText)
{
    const struct {
        const char *name, *shown;
    } cases[] = {
        {"Game.bin", "Game.bin"},
        {"sub\\表示テスト.bin", "sub\\表示テスト.bin"},          // valid UTF-8 stays as it is
        {"\x95\x5C\x8E\xA6.bin", "\\x95\\\\\\x8E\\xA6.bin"},  // '\' doubled among escapes
        {"ok \xC3\xA9 \xC3", "ok \xC3\xA9 \\xC3"},            // a cut sequence
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                  // a surrogate
        {"\xC0\xAF", "\\xC0\\xAF"},                           // an overlong '/'
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownName(c.name), c.shown);
    }
}

}  // namespace
