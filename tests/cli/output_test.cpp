// The output lines' words: file names as JSON strings, the place of a
// sector, the summary's sentence when no sector of the examined kind exists.
#include "cli/output.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputTest, JsonEscapeKeepsUtf8AndEscapesEverythingElse)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"/DATA/LEVEL1.BIN", "/DATA/LEVEL1.BIN"},
        {"/A\"B\\C", "/A\\\"B\\\\C"},
        {std::string("/T\x01\x1f\x7f", 5), "/T\\u0001\\u001f\\u007f"},
        {"/CAF\xc3\xa9", "/CAF\xc3\xa9"},                    // UTF-8 passes
        {"/\xe2\x82\xac\xf0\x9f\x98\x80", "/\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"/CAF\xe9", "/CAF\\u00e9"},                           // Latin-1 byte
        {"/\xc3", "/\\u00c3"},                                 // cut short
        {"/\xc0\xaf", "/\\u00c0\\u00af"},                      // overlong
        {"/\xed\xa0\x80", "/\\u00ed\\u00a0\\u0080"},           // surrogate
        {"/\xf4\x90\x80\x80", "/\\u00f4\\u0090\\u0080\\u0080"}, // past U+10FFFF
        {"/\x80X", "/\\u0080X"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonEscape(c.in), c.out) << c.in;
}

TEST(OutputTest, PlacesOtherThanFilesAreBracketedWords)
{
    // One location is changed step by step below, so each check also sees the fields left by the
    // earlier ones.
    IsoLocation where;
    where.area = IsoArea::FILE;
    where.path = "/X\xe9.BIN";
    where.fileOffset = 4096;
    // The text form passes the raw E9 byte through; only the JSON form escapes it.
    EXPECT_EQ(PlaceText(where), "/X\xe9.BIN");
    EXPECT_EQ(PlaceJson(where).Str(), "{\"area\":\"file\",\"file\":\"/X\\u00e9.BIN\",\"file_offset\":4096}");
    where.interleaved = true;
    where.fileOffset = ISO_NO_OFFSET;
    // ISO_NO_OFFSET must come out as null, not as a number, while the path stays.
    EXPECT_EQ(PlaceJson(where).Str(), "{\"area\":\"file\",\"file\":\"/X\\u00e9.BIN\",\"file_offset\":null}");
    where.area = IsoArea::DIRECTORY;
    where.path = "/DATA";
    EXPECT_EQ(PlaceText(where), "[directory /DATA]");
    where.area = IsoArea::VOLUME_DESCRIPTOR;
    // The path still holds "/DATA" here, yet neither form shows it: the area decides whether a
    // path is printed.
    EXPECT_EQ(PlaceText(where), "[volume descriptor]");
    EXPECT_EQ(PlaceJson(where).Str(), "{\"area\":\"volume descriptor\",\"file\":null,\"file_offset\":null}");
    where.area = IsoArea::NONE;
    EXPECT_EQ(PlaceText(where), "[no file]");
}

TEST(OutputTest, JolietAndRockRidgeAreas)
{
    // Of these areas only the Joliet directory names its path; the other two give a null file. C3
    // 9C is valid UTF-8, so it stays unescaped in the JSON.
    const struct {
        IsoArea area;
        const char *path, *text, *json;
    } cases[] = {
        {IsoArea::JOLIET_DIRECTORY, "/Sub Dir/\xC3\x9C", "[joliet directory /Sub Dir/\xC3\x9C]",
         "{\"area\":\"joliet directory\",\"file\":\"/Sub Dir/\xC3\x9C\",\"file_offset\":null}"},
        {IsoArea::JOLIET_PATH_TABLE, "", "[joliet path table]",
         "{\"area\":\"joliet path table\",\"file\":null,\"file_offset\":null}"},
        {IsoArea::ROCK_RIDGE, "", "[rock ridge]", "{\"area\":\"rock ridge\",\"file\":null,\"file_offset\":null}"},
    };
    for (const auto &c : cases) {
        // A fresh location for each row keeps one row's path out of the next; fileOffset is left
        // at its default, and each row expects null for it.
        IsoLocation where;
        where.area = c.area;
        where.path = c.path;
        EXPECT_EQ(PlaceText(where), c.text);
        EXPECT_EQ(PlaceJson(where).Str(), c.json);
    }
}

TEST(OutputTest, SummarySaysWhenNoSectorOfTheKindWasFound)
{
    // Value-initialised, so the counts not set below are zero, that of Mode 2 Form 1 included.
    ScanResult result{};
    result.status = PASS_COMPLETED;
    // The kinds add up to this total, 2100 + 3 = 2103; the skipped sector is not part of it.
    result.examined = 2103;
    result.counts.noSync = 2100;
    result.counts.mode2Mixed = 3;
    result.skipped = 1;
    SummaryContext context;
    context.firstAddress = SCAN_FIRST_ADDRESS;
    const std::vector<std::string> lines = SummaryText(result, SECTOR_MODE2_FORM1, context);
    // Fatal on a mismatch, because the checks below index the lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "2103 sectors examined, 0 listed: no Mode 2 Form 1 sector found, nothing was checked");
    EXPECT_EQ(lines[1], "0 Mode 2 Form 1, 3 Mode 2 with disagreeing subheader copies, 2100 without sync (audio or garbage)");
    EXPECT_EQ(lines[2], "not examined: 1 sector before sector 172");
}

} // namespace
