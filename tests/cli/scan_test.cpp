// `scan`: exactly the damaged Form 1 sectors, their reasons, in order, and
// nothing else on standard output.
#include "cli_runner.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct DamageCase {
    const char *name;
    std::function<void(Sector &, uint32_t)> damage;
    const char *reasons;
};

const DamageCase DamageCases[] = {
    {"sync", [](Sector &s, uint32_t) { s[5] ^= 0x40; }, "sync"},
    {"address", [](Sector &s, uint32_t a) { WriteSectorHeader(s.data(), SECTOR_MODE2_FORM1, a + 75); }, "address"},
    {"edc", [](Sector &s, uint32_t) { s[2073] ^= 0x01; }, "edc"},
    {"eccP", [](Sector &s, uint32_t) { s[2200] ^= 0x80; }, "ecc-p"},
    {"eccQ", [](Sector &s, uint32_t) { s[2351] ^= 0x10; }, "ecc-q"},
    {"dataByte", [](Sector &s, uint32_t) { s[1000] ^= 0x01; }, "edc,ecc-p,ecc-q"},
    {"codesZeroed", [](Sector &s, uint32_t) { std::fill(s.begin() + CD_FORM1_EDC_OFFSET, s.end(), 0); }, "edc,ecc-p,ecc-q"},
    {"syncAndAddress",
     [](Sector &s, uint32_t) {
         s[0] = 0xFF;
         s[14] ^= 0x01;
     },
     "sync,address"},
};

class CliScanDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(CliScanDamage, ListsTheSectorWithItsReasons)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60);
    GetParam().damage(image.At(200), 200);
    const std::string path = dir.File("damaged.bin");
    image.WriteTo(path);

    const CliRun run = RunCli({"scan", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, std::string("200 00:02:50 ") + GetParam().reasons + "\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + path + ": 38 sectors examined, 1 listed\n");
}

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
    EXPECT_EQ(run.err, "dravonis-cli: " + path + ": 18 sectors examined, 0 listed\n");
}

// Damage the scan must pass over: the first 22 sectors, other kinds of
// sector, Mode 2 sectors whose subheader copies differ, a partial sector.
TEST(CliScan, PassesOverWhatIsNotAWholeForm1SectorFromAddress172)
{
    TempDir dir;
    TestImage image = TestImage::Clean(50);
    image.At(171)[2100] ^= 1;
    image.At(180) = MakeSector(SECTOR_MODE2_FORM2, 180);
    image.At(180)[2349] ^= 1;
    image.At(181) = MakeSector(SECTOR_MODE1, 181);
    image.At(181)[2300] ^= 1;
    image.At(182)[23] ^= 1;  // subheader copy differs
    image.At(182)[2300] ^= 1;
    image.tail.assign(image.At(190).begin(), image.At(190).begin() + 2000);
    image.tail[5] = 0;
    const std::string path = dir.File("ignored.bin");
    image.WriteTo(path);

    const CliRun run = RunCli({"scan", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dravonis-cli: " + path + ": 28 sectors examined, 0 listed\n");
}

TEST(CliScan, ListsInIncreasingOrderWithMsfPastOneMinute)
{
    TempDir dir;
    TestImage image = TestImage::Clean(4700);
    for (uint32_t a : {4649u, 172u, 4500u, 1000u})
        image.At(a)[2080] ^= 1;
    const std::string path = dir.File("long.bin");
    image.WriteTo(path);

    const CliRun run = RunCli({"scan", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "172 00:02:22 ecc-p\n"
                       "1000 00:13:25 ecc-p\n"
                       "4500 01:00:00 ecc-p\n"
                       "4649 01:01:74 ecc-p\n");
}

TEST(CliScan, JsonLinesCarryTheSameFields)
{
    TempDir dir;
    TestImage image = TestImage::Clean(60);
    image.At(172)[3] = 0;
    image.At(209)[CD_FORM1_EDC_OFFSET] ^= 1;
    image.At(209)[CD_ECC_Q_OFFSET] ^= 1;
    const std::string path = dir.File("json.bin");
    image.WriteTo(path);

    const CliRun text = RunCli({"scan", path});
    const CliRun json = RunCli({"scan", "--json", path});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, text.err);
    const std::vector<std::string> textLines = Lines(text.out), jsonLines = Lines(json.out);
    ASSERT_EQ(jsonLines.size(), 2u);
    ASSERT_EQ(textLines.size(), 2u);
    for (size_t i = 0; i < jsonLines.size(); ++i) {
        SCOPED_TRACE(jsonLines[i]);
        std::map<std::string, std::string> f;
        ASSERT_TRUE(ParseJsonObject(jsonLines[i], f));
        EXPECT_EQ(f.size(), 5u);
        EXPECT_EQ(f["address"] + " " + f["msf"] + " " + f["reasons"], textLines[i]);
    }
    // A bare image is track 1, in the file given.
    EXPECT_EQ(jsonLines[1], R"({"address":209,"msf":"00:02:59","reasons":["edc","ecc-q"],"track":1,"track_file":")" +
                                path + R"("})");
}

// The sample generator: deterministic, every kind of damage, repairable.
TEST(CliSample, SameSeedSameImageAndEveryReasonListed)
{
    TempDir dir;
    const std::string a = dir.File("a.bin"), b = dir.File("b.bin"), c = dir.File("c.bin");
    ASSERT_EQ(RunCli({"sample", a, "--seed", "7"}).status, 0);
    ASSERT_EQ(RunCli({"sample", b, "--seed=7"}).status, 0);
    ASSERT_EQ(RunCli({"sample", c, "--seed", "8", "--sectors", "2500"}).status, 0);
    EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(b));
    EXPECT_EQ(ReadFileBytes(a).size(), 3000u * CD_SECTOR_SIZE);
    EXPECT_EQ(ReadFileBytes(c).size(), 2500u * CD_SECTOR_SIZE);

    for (const std::string &path : {a, c}) {
        SCOPED_TRACE(path);
        const CliRun scan = RunCli({"scan", path});
        EXPECT_EQ(scan.status, 1);
        // Two sectors of each kind of damage; a changed data byte shows in all codes.
        std::map<std::string, int> reasons;
        for (const std::string &line : Lines(scan.out))
            ++reasons[line.substr(line.rfind(' ') + 1)];
        const std::map<std::string, int> expected{{"sync", 2}, {"address", 2}, {"edc", 2}, {"ecc-p", 2},
                                                  {"ecc-q", 2}, {"edc,ecc-p,ecc-q", 2}};
        EXPECT_EQ(reasons, expected);
        ASSERT_EQ(RunCli({"repair", path}).status, 0);
        EXPECT_EQ(RunCli({"scan", path}).status, 0);
    }
}

// The ISO 9660 sample: damage in a directory, in each Form 1 file and in a
// sector of no file, all repairable; a cue sheet beside it on request.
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
    for (const std::string &image : {bin, cue}) {
        SCOPED_TRACE(image);
        const CliRun scan = RunCli({"scan", image});
        EXPECT_EQ(scan.status, 1);
        EXPECT_EQ(scan.out, "172 00:02:22 ecc-q\n"     // the root directory
                            "174 00:02:24 edc\n"       // /README.TXT
                            "193 00:02:43 ecc-p\n"     // /DATA/LEVEL1.BIN
                            "220 00:02:70 address\n"   // /DATA/LEVEL2.BIN
                            "278 00:03:53 sync\n");    // no file
    }
    ASSERT_EQ(RunCli({"repair", bin}).status, 0);
    EXPECT_EQ(RunCli({"scan", bin}).status, 0);

    // An existing cue sheet stays, and the image written for it goes again.
    const std::string other = dir.File("disc.img");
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
    EXPECT_EQ(ReadFileBytes(path), before);
    const CliRun folder = RunCli({"sample", dir.File("none/new.bin")});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "dravonis-cli: " + dir.File("none/new.bin") + ": Error creating file: its folder does not exist.\n");
}

} // namespace
