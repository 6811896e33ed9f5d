// `scan`: exactly the damaged Form 1 sectors, their reasons, in order, and
// nothing else on standard output.
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// One way to damage a Form 1 sector and what the scan must print for it. `damage` gets the
// sector's bytes and its address, which only the "address" case uses. `reasons` names the fields
// found wrong, `diagnosis` what that means for the data; both are compared as exact text.
struct DamageCase {
    const char *name;
    std::function<void(Sector &, uint32_t)> damage;
    const char *reasons;
    const char *diagnosis;
    // It goes inside the parentheses after "1 listed". One sector is damaged in each case, so
    // exactly one of its three counts is 1.
    const char *byDiagnosis;  // the summary's count
};

// Offsets in a Form 1 sector: sync 0-11, header 12-15, subheader 16-23, data 24-2071, EDC
// 2072-2075, P parity 2076-2247, Q parity 2248-2351. P parity also covers the EDC, and Q parity
// covers the EDC and P, yet a change in one of those fields must be reported as that field alone.
// A changed data byte must show in all three.
const DamageCase DamageCases[] = {
    {"sync", [](Sector &s, uint32_t) { s[5] ^= 0x40; }, "sync", "codes", "codes: 1, correctable: 0, data: 0"},
    {"address", [](Sector &s, uint32_t a) { WriteSectorHeader(s.data(), SECTOR_MODE2_FORM1, a + 75); }, "address",
     "codes", "codes: 1, correctable: 0, data: 0"},
    {"edc", [](Sector &s, uint32_t) { s[2073] ^= 0x01; }, "edc", "codes", "codes: 1, correctable: 0, data: 0"},
    {"eccP", [](Sector &s, uint32_t) { s[2200] ^= 0x80; }, "ecc-p", "codes", "codes: 1, correctable: 0, data: 0"},
    {"eccQ", [](Sector &s, uint32_t) { s[2351] ^= 0x10; }, "ecc-q", "codes", "codes: 1, correctable: 0, data: 0"},
    {"dataByte", [](Sector &s, uint32_t) { s[1000] ^= 0x01; }, "edc,ecc-p,ecc-q", "correctable:1",
     "codes: 0, correctable: 1, data: 0"},
    // Every code gone: nothing proves the data, nothing restores it.
    {"codesZeroed", [](Sector &s, uint32_t) { std::fill(s.begin() + CD_FORM1_EDC_OFFSET, s.end(), 0); },
     "edc,ecc-p,ecc-q", "data", "codes: 0, correctable: 0, data: 1"},
    {"syncAndAddress",
     [](Sector &s, uint32_t) {
         // The sync pattern starts and ends with 00 around ten FF bytes, so FF here breaks its
         // first byte.
         s[0] = 0xFF;
         // Byte 14 is the BCD frame: address 200 is 00:02:50, so 50 becomes 51. The EDC and parity
         // of a Mode 2 sector leave the header out, which is why neither is among the reasons.
         s[14] ^= 0x01;
     },
     "sync,address", "codes", "codes: 1, correctable: 0, data: 0"},
};

// Standard error of a scan: each line after the program's name and the path.
std::string Notes(const std::string &path, const std::vector<std::string> &lines)
{
    std::string out;
    // The prefix is repeated on every line, so the tests can compare the whole of standard error
    // and an unexpected extra line fails them.
    for (const std::string &line : lines)
        out += "dravonis-cli: " + path + ": " + line + "\n";
    return out;
}

// Holds no state: each case makes its own directory and image in the test body.
class CliScanDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(CliScanDamage, ListsTheSectorWithItsReasons)
{
    TempDir dir;
    // The image starts at address 150, so 60 sectors are 150 to 209. The scan starts at 172, which
    // leaves 38 examined, and the damaged sector 200 is among them.
    TestImage image = TestImage::Clean(60);
    GetParam().damage(image.At(200), 200);
    const std::string path = dir.File("damaged.bin");
    image.WriteTo(path);

    const CliRun run = RunCli({"scan", path});
    // Status 1 means that the scan finished and listed something; 0 means nothing listed.
    EXPECT_EQ(run.status, 1);
    // The time counts 75 sectors to a second: 200 = 2 * 75 + 50, hence 00:02:50.
    EXPECT_EQ(run.out, std::string("200 00:02:50 ") + GetParam().reasons + " " + GetParam().diagnosis + "\n");
    // All 38 sectors count as Mode 2 Form 1, the damaged one too, even when its sync or header is
    // what was changed.
    EXPECT_EQ(run.err, Notes(path, {"no file system found",
                                    std::string("38 sectors examined, 1 listed (") + GetParam().byDiagnosis + ")",
                                    "38 Mode 2 Form 1", "not examined: 22 sectors before sector 172"}));
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(EachKind, CliScanDamage, testing::ValuesIn(DamageCases),
                         [](const testing::TestParamInfo<DamageCase> &info) { return info.param.name; });

TEST(CliScan, CleanImageListsNothing)
{
    TempDir dir;
    const std::string path = dir.File("clean.bin");
    TestImage::Clean(40).WriteTo(path);
    const CliRun run = RunCli({"scan", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // 40 sectors less the 22 before address 172 leave 18. The "no file system found" line of the
    // damage cases is not expected when nothing is listed.
    EXPECT_EQ(run.err, Notes(path, {"18 sectors examined, 0 listed", "18 Mode 2 Form 1",
                                    "not examined: 22 sectors before sector 172"}));
}

// Damage the scan must pass over: the first 22 sectors, other kinds of
// sector, a sector whose subheader copies differ and whose codes confirm
// neither (a Form 2 one with a zero EDC), a partial sector; the summary
// counts each kind.
TEST(CliScan, PassesOverWhatIsNotAWholeForm1SectorFromAddress172)
{
    TempDir dir;
    TestImage image = TestImage::Clean(50);
    // The last sector before the scan's start. It is not listed, but the summary must count it as
    // "1 of them damaged".
    image.At(171)[2100] ^= 1;
    image.At(180) = MakeSector(SECTOR_MODE2_FORM2, 180);
    // Inside the Form 2 EDC (2348-2351): counted as a wrong EDC, not listed.
    image.At(180)[2349] ^= 1;
    image.At(181) = MakeSector(SECTOR_MODE1, 181);
    // Inside the Q parity of a Mode 1 sector, which the scan counts by its mode and does not list.
    image.At(181)[2300] ^= 1;
    image.At(182) = MakeSector(SECTOR_MODE2_FORM2, 182);
    image.At(182)[23] ^= 1;  // a Form 2 sector's subheader copy differs
    // Without an EDC nothing can tell which of the two subheader copies is right, so the sector is
    // counted apart from both forms.
    std::fill(image.At(182).begin() + CD_FORM2_EDC_OFFSET, image.At(182).end(), 0);
    // Sector 190 itself stays in place; its first 2000 bytes are added after sector 199 as an
    // incomplete one. The 28 sectors examined are 172 to 199, of which 180 to 182 are not Form 1,
    // leaving 25.
    image.tail.assign(image.At(190).begin(), image.At(190).begin() + 2000);
    // Breaks the sync of the partial sector too, which must still be reported by its size alone.
    image.tail[5] = 0;
    const std::string path = dir.File("ignored.bin");
    image.WriteTo(path);

    const CliRun run = RunCli({"scan", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              Notes(path, {"28 sectors examined, 0 listed",
                           "25 Mode 2 Form 1, 1 Form 2 (0 with a correct EDC, 0 with a zero EDC, 1 with a wrong EDC), "
                           "1 Mode 1, 1 Mode 2 with disagreeing subheader copies",
                           "not examined: 22 sectors before sector 172, 1 of them damaged (--from 150 examines "
                           "them), a partial sector of 2000 bytes at the end"}));
}

// A valid first sector and then bytes of no sector at all: nothing was
// checked, and the summary says so rather than passing it for clean.
TEST(CliScan, AnImageWithoutForm1SectorsSaysSo)
{
    TempDir dir;
    TestImage image = TestImage::Clean(1);
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i) {
        Sector noise;
        for (uint8_t &b : noise)
            b = static_cast<uint8_t>(rng());
        image.sectors.push_back(noise);
    }
    const std::string path = dir.File("noise.bin");
    image.WriteTo(path);
    const CliRun run = RunCli({"scan", path});
    // The status is still 0, since nothing was listed; only the text on standard error tells this
    // apart from an undamaged image.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // 1 + 300 sectors less the first 22 make 279. The one valid sector is at address 150 and so is
    // not examined.
    EXPECT_EQ(Lines(run.err).front(),
              "dravonis-cli: " + path + ": 279 sectors examined, 0 listed: no Mode 2 Form 1 sector found, nothing was checked");
}

TEST(CliScan, ListsInIncreasingOrderWithMsfPastOneMinute)
{
    TempDir dir;
    TestImage image = TestImage::Clean(4700);
    // Damaged out of order on purpose, each in its P parity. 172 is the first address examined,
    // and 4500 = 60 * 75 is exactly one minute.
    for (uint32_t a : {4649u, 172u, 4500u, 1000u})
        image.At(a)[2080] ^= 1;
    const std::string path = dir.File("long.bin");
    image.WriteTo(path);

    const CliRun run = RunCli({"scan", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "172 00:02:22 ecc-p codes\n"
                       "1000 00:13:25 ecc-p codes\n"
                       "4500 01:00:00 ecc-p codes\n"
                       "4649 01:01:74 ecc-p codes\n");
}

TEST(CliScan, JsonLinesCarryTheSameFields)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60);
    // The first examined sector loses a sync byte; the last one, 209, gets two separate codes
    // damaged, so that one record carries a list of two reasons.
    image.At(172)[3] = 0;
    image.At(209)[CD_FORM1_EDC_OFFSET] ^= 1;
    image.At(209)[CD_ECC_Q_OFFSET] ^= 1;
    const std::string path = dir.File("json.bin");
    image.WriteTo(path);

    const CliRun text = RunCli({"scan", path});
    const CliRun json = RunCli({"scan", "--json", path});
    EXPECT_EQ(json.status, 1);
    // Standard error keeps the first line of the summary; the rest is the
    // summary object.
    EXPECT_EQ(json.err, Notes(path, {"no file system found", "38 sectors examined, 2 listed (codes: 2, correctable: 0, data: 0)"}));
    const std::vector<std::string> textLines = Lines(text.out), jsonLines = Lines(json.out);
    // One object for each of the two listed sectors, then the summary.
    ASSERT_EQ(jsonLines.size(), 3u);
    ASSERT_EQ(textLines.size(), 2u);
    for (size_t i = 0; i < textLines.size(); ++i) {
        SCOPED_TRACE(jsonLines[i]);
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(jsonLines[i], f));
        // Address, msf, reasons, diagnosis, corrected_bytes, track and track_file: without a file
        // system no field names a file.
        EXPECT_EQ(f.size(), 7u);
        // The parsed reasons array must read like the text column, for example "edc,ecc-q".
        EXPECT_EQ(f["address"] + " " + f["msf"] + " " + f["reasons"] + " " + f["diagnosis"], textLines[i]);
        EXPECT_EQ(f["corrected_bytes"], "0");
    }
    // A bare image is track 1, in the file given.
    EXPECT_EQ(jsonLines[1], R"({"address":209,"msf":"00:02:59","reasons":["edc","ecc-q"],"diagnosis":"codes","corrected_bytes":0,"track":1,"track_file":")" +
                                path + R"("})");
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(ParseJsonObject(jsonLines[2], summary)) << jsonLines[2];
    const std::map<std::string, std::string> expected{
        {"summary.status", "completed"}, {"summary.kind", "form1"},   {"summary.examined", "38"},
        {"summary.listed", "2"},         {"summary.codes", "2"},      {"summary.correctable", "0"},
        {"summary.data", "0"},           {"summary.form1", "38"},     {"summary.form2_edc_correct", "0"},
        {"summary.form2_edc_zero", "0"}, {"summary.form2_edc_wrong", "0"}, {"summary.mode1", "0"},
        {"summary.mode2_subheader_mismatch", "0"}, {"summary.no_sync", "0"}, {"summary.other_mode", "0"},
        {"summary.missing", "0"},
        {"summary.not_examined", "22"},  {"summary.not_examined_damaged", "0"},
        {"summary.not_examined_after_file_system", "0"},  {"summary.tail_bytes", "0"}, {"summary.file_system", "false"}};
    // The whole map is compared, so a summary field added, dropped or renamed fails here.
    EXPECT_EQ(summary, expected);
}

// The sample generator: deterministic, every kind of damage, repairable.
TEST(CliSample, SameSeedSameImageAndEveryReasonListed)
{
    TempDir dir;
    const std::string a = dir.File("a.bin"), b = dir.File("b.bin"), c = dir.File("c.bin");
    ASSERT_EQ(RunCli({"sample", a, "--seed", "7"}).status, 0);
    // The same seed in the other spelling of the option, so both forms must parse alike.
    ASSERT_EQ(RunCli({"sample", b, "--seed=7"}).status, 0);
    ASSERT_EQ(RunCli({"sample", c, "--seed", "8", "--sectors", "2500"}).status, 0);
    EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(b));
    // 3000 sectors is the size when --sectors is not given.
    EXPECT_EQ(ReadFileBytes(a).size(), 3000u * CD_SECTOR_SIZE);
    EXPECT_EQ(ReadFileBytes(c).size(), 2500u * CD_SECTOR_SIZE);

    // The second image is left out because its bytes were just shown equal to the first's.
    for (const std::string &path : {a, c}) {
        SCOPED_TRACE(path);
        const CliRun scan = RunCli({"scan", path});
        EXPECT_EQ(scan.status, 1);
        // Two sectors of each kind of damage; a changed data byte shows in all codes.
        std::map<std::string, int> reasons;
        for (const std::string &line : Lines(scan.out)) {
            // The reasons are the third column. In "172 00:02:22 ecc-q codes" the second space is
            // at 12, so they start at 13 and run to the next space, at 18.
            const size_t reasonsAt = line.find(' ', line.find(' ') + 1) + 1;
            ++reasons[line.substr(reasonsAt, line.find(' ', reasonsAt) - reasonsAt)];
        }
        const std::map<std::string, int> expected{{"sync", 2}, {"address", 2}, {"edc", 2}, {"ecc-p", 2},
                                                  {"ecc-q", 2}, {"edc,ecc-p,ecc-q", 2}};
        EXPECT_EQ(reasons, expected);
        // Repair changes the image in place, so the scan after it must find nothing left to list.
        ASSERT_EQ(RunCli({"repair", path}).status, 0);
        EXPECT_EQ(RunCli({"scan", path}).status, 0);
    }
}

// The ISO 9660 sample: damage in a directory, in each Form 1 file and in a
// sector of no file, and a subheader copy of a Form 2 sector of the
// stream, all repairable; a cue sheet beside it on request.
TEST(CliSample, IsoDiscWithItsCueSheet)
{
    TempDir dir;
    const std::string bin = dir.File("disc.bin"), cue = dir.File("disc.cue");
    const CliRun sample = RunCli({"sample", bin, "--iso", "--cue"});
    ASSERT_EQ(sample.status, 0) << sample.err;
    EXPECT_EQ(ReadFileBytes(bin).size(), 200u * CD_SECTOR_SIZE);
    const std::vector<uint8_t> sheet = ReadFileBytes(cue);
    EXPECT_EQ(std::string(sheet.begin(), sheet.end()),
              "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    // The scan must give the same lines whether it is given the image or its cue sheet.
    for (const std::string &image : {bin, cue}) {
        SCOPED_TRACE(image);
        const CliRun scan = RunCli({"scan", image});
        EXPECT_EQ(scan.status, 1);
        EXPECT_EQ(scan.out, "172 00:02:22 ecc-q codes [directory /]\n"
                            "174 00:02:24 edc codes /README.TXT\n"
                            "193 00:02:43 ecc-p codes /DATA/LEVEL1.BIN\n"
                            "220 00:02:70 address codes /DATA/LEVEL2.BIN\n"
                            "240 00:03:15 subheader correctable:1 /STREAM.XA\n"
                            "278 00:03:53 sync codes [no file]\n");
    }
    // --json names the same places, with the byte offset of each sector's
    // data in its file.
    const CliRun json = RunCli({"scan", "--json", cue});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 7u);
    std::vector<std::string> places;
    for (size_t i = 0; i < 6; ++i) {
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(lines[i], f)) << lines[i];
        // A place without a file or an offset reads "null" here; a key left out altogether would
        // give an empty string and fail the comparison.
        places.push_back(f["area"] + " " + f["file"] + " " + f["file_offset"]);
    }
    // Offsets count data bytes from the file's first sector: (193 - 176) * 2048 = 34816 and (220 -
    // 216) * 2048 = 8192 in Form 1, (240 - 228) * 2324 = 27888 in Form 2.
    EXPECT_EQ(places, (std::vector<std::string>{"directory / null", "file /README.TXT 0",
                                                "file /DATA/LEVEL1.BIN 34816", "file /DATA/LEVEL2.BIN 8192",
                                                "file /STREAM.XA 27888", "no file null null"}));
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(ParseJsonObject(lines[6], summary)) << lines[6];
    EXPECT_EQ(summary["summary.file_system"], "true");
    // All 30 stream sectors count as correct, including 240, whose damaged subheader copy does not
    // make its EDC count as wrong.
    EXPECT_EQ(summary["summary.form2_edc_correct"] + " " + summary["summary.form2_edc_wrong"], "30 0");

    // The Form 2 sector gets its subheader copy back, and nothing else.
    const std::vector<uint8_t> before = ReadFileBytes(bin);
    const CliRun repair = RunCli({"repair", bin});
    ASSERT_EQ(repair.status, 0);
    EXPECT_NE(repair.out.find("240 00:03:15 subheader correctable:1 corrected /STREAM.XA\n"), std::string::npos)
        << repair.out;
    const std::vector<uint8_t> after = ReadFileBytes(bin);
    size_t changedInStream = 0;
    // Compares only the bytes of sector 240, from its offset up to that of 241.
    for (size_t i = SectorOffset(240); i < SectorOffset(241); ++i)
        changedInStream += before[i] != after[i];
    EXPECT_EQ(changedInStream, 1u);
    EXPECT_EQ(RunCli({"scan", bin}).status, 0);

    // An existing cue sheet stays, and the image written for it goes again.
    const std::string other = dir.File("disc.img");
    // The sheet's name comes from the image's with the extension changed, so disc.img asks for the
    // disc.cue that already exists.
    EXPECT_EQ(RunCli({"sample", other, "--iso", "--cue"}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(ReadFileBytes(cue), sheet);
}

TEST(CliSample, NeverOverwritesAFile)
{
    TempDir dir;
    const std::string path = dir.File("precious.bin");
    TestImage::Clean(30).WriteTo(path);
    const std::vector<uint8_t> before = ReadFileBytes(path);
    const CliRun run = RunCli({"sample", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "dravonis-cli: " + path + ": The file already exists; it is never overwritten.\n");
    // The refusal must leave the existing file byte for byte as it was, not merely report an
    // error.
    EXPECT_EQ(ReadFileBytes(path), before);
    // A missing folder is an error of its own, and is not created.
    const CliRun folder = RunCli({"sample", dir.File("none/new.bin")});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "dravonis-cli: " + dir.File("none/new.bin") + ": Error creating file: its folder does not exist.\n");
}

} // namespace
