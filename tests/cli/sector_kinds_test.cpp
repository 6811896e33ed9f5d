// How each sector of a data track is told apart, on the sample ISO disc
// (its damage repaired first): frame damage on sectors of zero data, a
// mode byte of 0, damage inside a Form 1 file that no code confirms, XA
// sectors that lost their form bit, Form 2 frame damage. For each: the
// scan's row, the health `files` gives its file, what `extract` says, and
// what every repair writes, byte for byte.
#include "cli_runner.h"
#include "image_builder.h"
#include "samples/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using Image = std::vector<uint8_t>;

// The sample's layout: /DATA/LEVEL1.BIN 176-215 (Form 1), /STREAM.XA
// 228-257 (Form 2), zero-data Form 1 sectors of no file from 258.
enum { ROOT = 172, LEVEL1 = 176, STREAM = 228, NO_FILE = 300 };

// The pointer goes straight into the vector's storage, so a write through it edits the image. It
// is valid only until `image` is assigned or resized, and the address is not checked against the
// image's end.
uint8_t *SectorOf(Image &image, uint32_t address)
{
    return image.data() + SectorOffset(address);
}

// Builds the start that each scan row shares: the address, then the same address as minutes,
// seconds and frames at 75 frames a second (4500 a minute). 300 gives "300 00:04:00 ", since 300 /
// 75 is 4 seconds with 0 frames over. The test later reads the sector number back from the front
// of this text.
std::string Row(uint32_t address, const std::string &rest)
{
    char msf[16];
    std::snprintf(msf, sizeof msf, "%02u:%02u:%02u", address / 4500, address / 75 % 60, address % 75);
    return std::to_string(address) + " " + msf + " " + rest + "\n";
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the bytes are on file before the next command runs. A failed write is not reported here.
void WriteImage(const std::string &path, const Image &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sample disc with its own damage repaired: every examined sector sound.
Image CleanSample(const TempDir &dir)
{
    SampleSummary summary;
    const std::string path = dir.File("clean.bin");
    WriteImage(path, MakeSampleIsoImage(1, 400, summary));
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function must
    // return an image.
    EXPECT_EQ(RunCli({"repair", path}).status, 0);
    // No row may be left: one more listed sector would break the exact comparison of the scan's
    // output in every case.
    EXPECT_EQ(RunCli({"scan", path}).out, "");
    return ReadFileBytes(path);
}

// The sample's stream as an XA interleaved file (`files` calls it mixed).
void MakeStreamInterleaved(Image &image)
{
    uint8_t *root = SectorOf(image, ROOT);
    // Searches only the sector's 2048 data bytes, which begin after 16 bytes of sync and header
    // and 8 of subheader. A failed ASSERT below leaves this helper alone; the calling test goes on
    // with the image unchanged.
    uint8_t *name = static_cast<uint8_t *>(memmem(root + 24, 2048, "STREAM.XA;1", 11));
    ASSERT_NE(name, nullptr);
    // The name is 11 bytes long, an odd length, so ISO 9660 puts no padding byte after it. The XA
    // record follows at once: two bytes of group id, two of user id, then the attributes, whose
    // high byte is therefore at 11 + 4. OR keeps the bits already set.
    name[11 + 4] |= SAMPLE_XA_INTERLEAVED >> 8;  // the XA attributes, big-endian, after the name
    // The directory's data changed, so its EDC and parity must be made anew; otherwise the root
    // sector would be listed as damage too.
    BuildSector(root, SECTOR_MODE2_FORM1, ROOT);
}

// The same disc in Mode 1 sectors: each sector's 2048 bytes from byte 24.
Image AsMode1(const Image &image)
{
    // One 2048-byte block is taken per sector, in order, so the cases can use the same addresses
    // on the converted disc. Form 2 sectors hold 2324 data bytes and lose their last 276 here.
    std::vector<uint8_t> iso;
    for (size_t at = 0; at < image.size(); at += CD_SECTOR_SIZE)
        iso.insert(iso.end(), image.begin() + at + 24, image.begin() + at + 24 + 2048);
    return RawImageOfIso(iso, SECTOR_MODE1).Bytes();
}

// Clears bit 0x20, the Form 2 flag, in the submode byte and in its copy four bytes on. The two
// copies still agree, so comparing them shows nothing wrong. Two bytes change, hence
// "correctable:2" in the rows of the cases that damage nothing else.
void ClearFormBits(uint8_t *s)
{
    s[18] &= 0xDF;
    s[22] &= 0xDF;
}

// Zeroes bytes 2348 to 2351, the end of a Form 2 sector. The EDC is optional in Form 2 and zero
// means none was recorded, so such a sector is sound but has no code to confirm its data.
void ZeroForm2Edc(uint8_t *s)
{
    std::memset(s + 2348, 0, 4);
}

// One damaged sector and all that the commands must say of it. When `file` is null the `files` and
// `extract` checks are skipped, and `health` and `extractNote` may be null; otherwise both must be
// set. `row` needs a " /" or " [" before its place, since the test inserts the outcome there.
struct Case {
    const char *name;
    std::function<void(Image &)> base;    // the sound disc, as the case wants it (nullptr: the sample)
    std::function<void(Image &)> damage;  // the damage
    std::string row;                      // what the scan lists
    const char *file, *health;            // `files`: the file's line ends so
    const char *extractNote;              // in extract's errors ("" when the file comes out whole)
    const char *outcome[3];               // plain repair, --correct, --correct-only
    bool restored;                        // every repair gives the sound disc back (else: nothing written)
};

// The outcomes follow the diagnosis in the row. "codes" is regenerated by the first two repairs
// and corrected by --correct-only, "correctable" is corrected by all three, and "data" is left by
// all three, with `restored` false.
const Case Cases[] = {
    {"ZeroDataForm1SubheaderCopy", nullptr, [](Image &i) { SectorOf(i, NO_FILE)[21] ^= 0x01; },
     Row(NO_FILE, "subheader codes [no file]"), nullptr, nullptr, nullptr,
     {"regenerated", "regenerated", "corrected"}, true},
    {"ZeroDataForm1ModeByte0", nullptr, [](Image &i) { SectorOf(i, NO_FILE + 1)[15] = 0; },
     Row(NO_FILE + 1, "mode codes [no file]"), nullptr, nullptr, nullptr,
     {"regenerated", "regenerated", "corrected"}, true},
    {"ZeroDataForm1ModeByte3", nullptr, [](Image &i) { SectorOf(i, NO_FILE + 2)[15] = 3; },
     Row(NO_FILE + 2, "mode codes [no file]"), nullptr, nullptr, nullptr,
     {"regenerated", "regenerated", "corrected"}, true},
    {"ZeroDataMode1ModeByte", [](Image &i) { i = AsMode1(i); }, [](Image &i) { SectorOf(i, NO_FILE)[15] = 0; },
     Row(NO_FILE, "mode codes [no file]"), nullptr, nullptr, nullptr, {"regenerated", "regenerated", "corrected"},
     true},
    {"Form1SectorOfAFileWithModeByte0", nullptr, [](Image &i) { SectorOf(i, LEVEL1 + 5)[15] = 0; },
     Row(LEVEL1 + 5, "mode codes /DATA/LEVEL1.BIN"), "/DATA/LEVEL1.BIN", "form1     codes 1", "",
     {"regenerated", "regenerated", "corrected"}, true},
    {"Mode1SectorOfAFileWithModeByte0", [](Image &i) { i = AsMode1(i); },
     [](Image &i) { SectorOf(i, LEVEL1 + 4)[15] ^= 1; }, Row(LEVEL1 + 4, "mode codes /DATA/LEVEL1.BIN"),
     "/DATA/LEVEL1.BIN", "form1     codes 1", "", {"regenerated", "regenerated", "corrected"}, true},
    {"Form1FileSectorWithDataAndSubheaderDamage", nullptr,
     [](Image &i) {
         // Changes 300 data bytes, every sixth from 24 to 1818. They fall in 43 of the 86 P
         // columns, six or seven to a column, while a column's two parity bytes can correct only
         // one error at an unknown place.
         uint8_t *s = SectorOf(i, LEVEL1 + 14);
         for (int k = 0; k < 300; ++k)
             s[24 + k * 6] ^= 0x33;
         // Only the first submode byte changes, so it no longer matches its copy at byte 22.
         s[18] ^= 0x01;
     },
     Row(LEVEL1 + 14, "subheader,edc,ecc-p,ecc-q data /DATA/LEVEL1.BIN"), "/DATA/LEVEL1.BIN", "form1     data 1",
     "could not be restored from their parity", {"left", "left", "left"}, false},
    {"Form1FileSectorWithSyncHeaderDataAndSubheaderDamage", nullptr,
     [](Image &i) {
         uint8_t *s = SectorOf(i, LEVEL1 + 15);
         for (int k = 0; k < 300; ++k)
             s[24 + k * 6] ^= 0x33;
         s[18] ^= 0x01;
         // Byte 3 of the sync pattern is 0xFF and becomes 0.
         s[3] ^= 0xFF;
         // Writes a well-formed header for address 1191 in sector 191. The mode stays 2, so the
         // row names the address but not the mode.
         WriteSectorHeader(s, SECTOR_MODE2_FORM1, LEVEL1 + 15 + 1000);
     },
     Row(LEVEL1 + 15, "sync,address,subheader,edc,ecc-p,ecc-q data /DATA/LEVEL1.BIN"), "/DATA/LEVEL1.BIN",
     "form1     data 1", "could not be restored from their parity", {"left", "left", "left"}, false},
    {"Form1FileSectorThatSaysForm2", nullptr,
     [](Image &i) {
         uint8_t *s = SectorOf(i, LEVEL1 + 16);
         for (int k = 0; k < 300; ++k)
             s[24 + k * 6] ^= 0x33;
         // Both copies now claim Form 2, which has no parity. The expected row still names ecc-p
         // and ecc-q: the sector is judged as the Form 1 sector its file calls for.
         s[18] |= 0x20;
         s[22] |= 0x20;
     },
     Row(LEVEL1 + 16, "subheader,edc,ecc-p,ecc-q data /DATA/LEVEL1.BIN"), "/DATA/LEVEL1.BIN", "form1     data 1",
     "could not be restored from their parity", {"left", "left", "left"}, false},
    {"Form1FileSectorWithFormBitsSet", nullptr,
     [](Image &i) {
         // The same false claim with the data intact: these two bytes are the whole damage, so the
         // parity can bring them back.
         SectorOf(i, LEVEL1 + 17)[18] |= 0x20;
         SectorOf(i, LEVEL1 + 17)[22] |= 0x20;
     },
     Row(LEVEL1 + 17, "subheader,edc,ecc-p,ecc-q correctable:2 /DATA/LEVEL1.BIN"), "/DATA/LEVEL1.BIN",
     "form1     correctable 1", "", {"corrected", "corrected", "corrected"}, true},
    {"XaSectorWithLostFormBitAndZeroEdc", [](Image &i) { ZeroForm2Edc(SectorOf(i, STREAM + 7)); },
     [](Image &i) { ClearFormBits(SectorOf(i, STREAM + 7)); }, Row(STREAM + 7, "subheader correctable:2 /STREAM.XA"),
     "/STREAM.XA", "form2     correctable 1", "", {"corrected", "corrected", "corrected"}, true},
    {"InterleavedSectorWithLostFormBitAndZeroEdc",
     [](Image &i) {
         // Done in the base, not in the damage, so the changed directory and the zero EDC belong
         // to the sound disc that the repairs must give back.
         MakeStreamInterleaved(i);
         ZeroForm2Edc(SectorOf(i, STREAM + 7));
     },
     [](Image &i) { ClearFormBits(SectorOf(i, STREAM + 7)); }, Row(STREAM + 7, "subheader correctable:2 /STREAM.XA"),
     "/STREAM.XA", "mixed     correctable 1", "", {"corrected", "corrected", "corrected"}, true},
    {"InterleavedSilenceWithLostFormBit",
     [](Image &i) {
         MakeStreamInterleaved(i);
         // Covers 2328 bytes, the 2324 of data and the 4 of EDC; the subheader before them stays.
         std::memset(SectorOf(i, STREAM + 20) + 24, 0, CD_SECTOR_SIZE - 24);  // digital silence, zero EDC
     },
     [](Image &i) { ClearFormBits(SectorOf(i, STREAM + 20)); }, Row(STREAM + 20, "subheader correctable:2 /STREAM.XA"),
     "/STREAM.XA", "mixed     correctable 1", "", {"corrected", "corrected", "corrected"}, true},
    {"XaSectorWithLostFormBitAndItsEdc", nullptr, [](Image &i) { ClearFormBits(SectorOf(i, STREAM + 8)); },
     Row(STREAM + 8, "subheader correctable:2 /STREAM.XA"), "/STREAM.XA", "form2     correctable 1", "",
     {"corrected", "corrected", "corrected"}, true},
    {"XaSectorWithLostFormBitAndDamagedData", nullptr,
     [](Image &i) {
         ClearFormBits(SectorOf(i, STREAM + 9));
         // With the form bit alone lost, the stored EDC still confirms the sector, as in the case
         // before. This flipped data bit takes that proof away, so the diagnosis becomes "data".
         SectorOf(i, STREAM + 9)[1000] ^= 0x40;
     },
     Row(STREAM + 9, "subheader,edc data /STREAM.XA"), "/STREAM.XA", "form2     data 1",
     "are damaged Form 2 sectors, which have no parity to restore them from", {"left", "left", "left"}, false},
    {"Form2ModeByte", nullptr, [](Image &i) { SectorOf(i, STREAM + 10)[15] = 1; },
     Row(STREAM + 10, "mode correctable:1 /STREAM.XA"), "/STREAM.XA", "form2     correctable 1", "",
     {"corrected", "corrected", "corrected"}, true},
    {"Form2ModeByte0", nullptr, [](Image &i) { SectorOf(i, STREAM + 10)[15] = 0; },
     Row(STREAM + 10, "mode correctable:1 /STREAM.XA"), "/STREAM.XA", "form2     correctable 1", "",
     {"corrected", "corrected", "corrected"}, true},
    {"Form2SubheaderCopy", nullptr, [](Image &i) { SectorOf(i, STREAM + 11)[20] ^= 0x01; },
     Row(STREAM + 11, "subheader correctable:1 /STREAM.XA"), "/STREAM.XA", "form2     correctable 1", "",
     {"corrected", "corrected", "corrected"}, true},
    {"Form2WrongEdc", nullptr, [](Image &i) { SectorOf(i, STREAM + 12)[2349] ^= 0x01; },
     Row(STREAM + 12, "edc data /STREAM.XA"), "/STREAM.XA", "form2     data 1",
     "are damaged Form 2 sectors, which have no parity to restore them from", {"left", "left", "left"}, false},
    {"Form2SyncByte", nullptr, [](Image &i) { SectorOf(i, STREAM + 13)[5] ^= 0x10; },
     Row(STREAM + 13, "sync correctable:1 /STREAM.XA"), "/STREAM.XA", "form2     correctable 1", "",
     {"corrected", "corrected", "corrected"}, true},
    {"Form2FileSectorOfAnotherMode", nullptr,
     [](Image &i) {
         uint8_t *s = SectorOf(i, STREAM + 14);
         s[15] = 1;
         // A wrong mode byte alone is correctable. Spoiling a byte of the EDC as well leaves
         // nothing to confirm the data, and the sector must be left.
         s[2349] ^= 0x01;
     },
     Row(STREAM + 14, "mode,edc data /STREAM.XA"), "/STREAM.XA", "form2     data 1",
     "are damaged Form 2 sectors, which have no parity to restore them from", {"left", "left", "left"}, false},
};

class SectorKinds : public ::testing::TestWithParam<Case> {};

TEST_P(SectorKinds, AreListedCountedExtractedAndRepairedAsOne)
{
    const Case &c = GetParam();
    TempDir dir;
    // The base is applied before the copy is taken, so `sound` and `damaged` differ by the case's
    // damage and nothing else.
    Image sound = CleanSample(dir);
    if (c.base)
        c.base(sound);
    Image damaged = sound;
    c.damage(damaged);
    const std::string path = dir.File("disc.bin");
    WriteImage(path, damaged);

    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.out, c.row);

    if (c.file) {
        const CliRun files = RunCli({"files", path});
        EXPECT_EQ(files.status, 1);
        // The space after the path keeps a longer path that begins the same way from matching.
        const size_t at = files.out.find(c.file + std::string(" "));
        ASSERT_NE(at, std::string::npos) << files.out;
        const std::string line = files.out.substr(at, files.out.find('\n', at) - at);
        // The length is checked first, because the unsigned subtraction would wrap on a line
        // shorter than the expected ending.
        EXPECT_TRUE(line.size() >= std::strlen(c.health) &&
                    line.compare(line.size() - std::strlen(c.health), std::string::npos, c.health) == 0)
            << line;
        const CliRun extract = RunCli({"extract", path, dir.File("out"), c.file});
        if (*c.extractNote == '\0') {
            EXPECT_EQ(extract.status, 0) << extract.err;
        } else {
            EXPECT_EQ(extract.status, 1);
            EXPECT_NE(extract.err.find(c.extractNote), std::string::npos) << extract.err;
            // stoul stops at the first space, so a row starting "190 00:02:40" yields "(sector
            // 190)".
            EXPECT_NE(extract.err.find("(sector " + std::to_string(std::stoul(c.row)) + ")"), std::string::npos)
                << extract.err;
        }
    }

    // In the order of `Case::outcome`, which is indexed by the same `r`.
    const std::vector<std::vector<std::string>> repairs = {
        {"repair", path}, {"repair", path, "--correct"}, {"repair", path, "--correct-only"}};
    for (size_t r = 0; r < repairs.size(); ++r) {
        SCOPED_TRACE(repairs[r].back());
        // Each mode starts from the same damage, whatever the pass before left in the file.
        WriteImage(path, damaged);
        const CliRun repair = RunCli(repairs[r]);
        EXPECT_EQ(repair.status, 0) << repair.err;
        // The outcome comes before the place.
        const size_t place = std::min(c.row.find(" /"), c.row.find(" ["));
        // A find that fails gives npos, the largest size_t, so the minimum is the marker that is
        // there. If neither is, this stops the test before insert would throw.
        ASSERT_LT(place, c.row.size());
        std::string line = c.row;
        // For example, "edc data /STREAM.XA" becomes "edc data left /STREAM.XA".
        line.insert(place, std::string(" ") + c.outcome[r]);
        EXPECT_EQ(repair.out, line);
        // Both sides are booleans: the note must appear when a stream sector was left, and must be
        // absent otherwise, also for a Form 1 sector that was left.
        EXPECT_EQ(repair.err.find("1 Form 2 sector was left: it has no parity to restore it from") != std::string::npos,
                  !c.restored && c.file && std::string(c.file) == "/STREAM.XA")
            << repair.err;
        EXPECT_TRUE(ReadFileBytes(path) == (c.restored ? sound : damaged));
        // The backup recorded what the repair wrote: it puts the damage back.
        WriteImage(path, damaged);
        const std::string backup = dir.File(std::to_string(r) + ".dvb");
        std::vector<std::string> withBackup = repairs[r];
        withBackup.insert(withBackup.end(), {"--backup", backup});
        // This holds for sectors that are left too: the run must succeed and its backup must
        // restore without error, though no byte of the image changed.
        ASSERT_EQ(RunCli(withBackup).status, 0);
        const CliRun restore = RunCli({"restore", path, backup});
        EXPECT_EQ(restore.status, 0) << restore.err;
        EXPECT_TRUE(ReadFileBytes(path) == damaged);
    }
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Each, SectorKinds, ::testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
