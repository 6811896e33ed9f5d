// The Regenerate command end to end on real image files.
#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "engine/image_file.h"
#include "engine/scan.h"
#include "fake_host.h"
#include "image_builder.h"
#include "open_image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

// What a correct regeneration leaves: the sector as stored, rebuilt.
Sector Rebuilt(Sector s, uint32_t address)
{
    // The sector came in by value, so this in-place rebuild leaves the caller's copy as it was.
    RebuildForm1Sector(s.data(), static_cast<int>(address));
    return s;
}

// Gives each test its own directory and a host already pointing at image.bin, which does not exist
// until the test writes it. The member order matters: path is built from dir, and host from path.
class RegenerateTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("image.bin");
    FakeHost host{path};

    // 60 Form 1 sectors damaged in every way at 180..186, and a partial tail.
    TestImage DamagedImage()
    {
        TestImage image = TestImage::Clean(60);
        // One byte per sector, in order from 180: sync, header, EDC, P parity, Q parity, user data
        // and the very last byte. Sector 180 gets byte 3 flipped, for example, and 186 gets byte
        // 2351.
        const int bytes[] = {3, 13, CD_FORM1_EDC_OFFSET, 2100, 2300, 500, 2351};
        for (int i = 0; i < 7; ++i)
            image.At(180 + static_cast<uint32_t>(i))[static_cast<size_t>(bytes[i])] ^= 0x80;
        // The sector is consistent in itself, and neither EDC nor parity covers the header in Form
        // 1, so only comparing the header with the position reveals it.
        image.At(187) = MakeSector(SECTOR_MODE2_FORM1, 4000); // header of another address
        // The 60 sectors take addresses 150 to 209, so these 1234 bytes begin where 210 would be
        // and are too few for a whole sector.
        image.tail.assign(1234, 0x77);
        return image;
    }
};

TEST_F(RegenerateTest, EmptyListDoesNothingWhateverThePath)
{
    // No image is written in this test, so trying to open any of these would end in an error
    // message. The empty log and message list show that the row list is looked at first.
    for (const std::string &text : {std::string(), dir.File("missing.bin"), path}) {
        SCOPED_TRACE(text);
        host = FakeHost(text);
        RegenerateSectors(host);
        EXPECT_TRUE(host.log.empty());
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(RegenerateTest, RepairsTickedRowsSoThatARescanListsNone)
{
    TestImage image = DamagedImage();
    image.WriteTo(path);
    ScanImage(host);
    ASSERT_EQ(host.Addresses(), (std::vector<uint32_t>{180, 181, 182, 183, 184, 185, 186, 187}));

    host.TickAll();
    // The scan has logged and reported too; clearing both leaves only what Regenerate does for the
    // checks below.
    host.log.clear();
    host.messages.clear();
    RegenerateSectors(host);

    for (const ListRow &row : host.rows) {
        EXPECT_EQ(row.info, TEXT_REGENERATED) << row.address;
        // The in-memory image follows the repair row by row, so it can be compared with the whole
        // file afterwards, tail included.
        image.At(row.address) = Rebuilt(image.At(row.address), row.address);
    }
    EXPECT_TRUE(host.messages.empty()) << "a successful pass ends silently";
    EXPECT_EQ(host.log, (std::vector<std::string>{"wait on", "wait off"}));
    const std::vector<uint8_t> repaired = image.Bytes();
    EXPECT_EQ(ReadFileBytes(path), repaired) << "only the ticked sectors change, the length never";

    // Rewriting again changes no byte and sets the same texts.
    RegenerateSectors(host);
    EXPECT_EQ(ReadFileBytes(path), repaired);
    for (const ListRow &row : host.rows)
        EXPECT_EQ(row.info, TEXT_REGENERATED);

    FakeHost rescan(path);
    ScanImage(rescan);
    EXPECT_TRUE(rescan.rows.empty());
}

TEST_F(RegenerateTest, LeavesUntickedRowsAndTheirSectorsAlone)
{
    TestImage image = DamagedImage();
    image.WriteTo(path);
    ScanImage(host);
    // The scan lists 180 to 187 in order, so rows 1 and 4 are sectors 181 and 184.
    host.rows[1].checked = true;
    host.rows[4].checked = true;

    RegenerateSectors(host);

    for (size_t i = 0; i < host.rows.size(); ++i) {
        const ListRow &row = host.rows[i];
        const bool ticked = i == 1 || i == 4;
        EXPECT_EQ(row.info, ticked ? TEXT_REGENERATED : TEXT_NEEDS_REGENERATION) << row.address;
        // Unticked sectors keep their damage in the expected image, so a repair too many fails the
        // comparison just as a missing one does.
        if (ticked)
            image.At(row.address) = Rebuilt(image.At(row.address), row.address);
    }
    EXPECT_EQ(ReadFileBytes(path), image.Bytes());

    // None ticked: the file is opened and closed, nothing else happens.
    for (ListRow &row : host.rows)
        row.checked = false;
    const std::vector<ListRow> before = host.rows;
    host.log.clear();
    RegenerateSectors(host);
    EXPECT_EQ(host.rows, before);
    EXPECT_EQ(host.log, (std::vector<std::string>{"wait on", "wait off"}));
    EXPECT_EQ(ReadFileBytes(path), image.Bytes());
}

TEST_F(RegenerateTest, RefusesFilesItMayNotOpen)
{
    TestImage image = DamagedImage();
    image.WriteTo(path);
    const std::string readOnly = dir.File("readonly.bin");
    image.WriteTo(readOnly);
    // Has to follow the write above, which needs the file writable.
    chmod(readOnly.c_str(), 0444);
    const std::string prefix = dir.path() + "/";
    // Pads the whole path to exactly 255 characters: a prefix of 20 gets 235 letters. The case
    // below adds one more, and if that path were cut to 255 it would name this existing file,
    // whose bytes are checked.
    const std::string longName = prefix + std::string(255 - prefix.size(), 'n');
    image.WriteTo(longName);

    // Stays open through the whole loop, because the third case depends on this handle blocking a
    // second open of the same path.
    const ImageHandle held = OpenImageFile(path.c_str());
    ASSERT_NE(held, INVALID_IMAGE_HANDLE);
    const struct {
        const char *name;
        std::string text;
        std::string file; // must stay as it was
    } cases[] = {
        {"missing file", dir.File("missing.bin"), ""},
        {"read-only file", readOnly, readOnly},
        {"image held by another open", path, path},
        {"path longer than 255 characters", longName + "x", longName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host = FakeHost(c.text);
        host.AddRow(180);
        host.AddRow(181);

        RegenerateSectors(host);

        EXPECT_EQ(host.messages, std::vector<Message>{OpenErrorMessage});
        EXPECT_EQ(host.rows[0].info, TEXT_NEEDS_REGENERATION);
        EXPECT_FALSE(host.cursorWaiting);
        if (!c.file.empty()) {
            EXPECT_EQ(ReadFileBytes(c.file), image.Bytes());
        }
    }
    CloseImageFile(held);
}

// The rows carry no file name: once the path field names another path than
// the scanned one, Regenerate writes into neither file and says why, however
// the scan of another path went. The paths are compared as typed, so a link
// to the scanned image counts as another path.
TEST_F(RegenerateTest, WritesNothingOnceThePathChangedSinceTheScan)
{
    const TestImage image = DamagedImage();
    image.WriteTo(path);
    const std::string other = dir.File("other.bin");
    image.WriteTo(other);
    const std::string notMode2 = dir.File("mode1.bin");
    TestImage mode1 = TestImage::Clean(30);
    for (Sector &s : mode1.sectors)
        s[15] = 1;
    mode1.WriteTo(notMode2);
    const std::string link = dir.File("link.bin");
    std::filesystem::create_symlink(path, link);
    const struct {
        const char *name;
        std::string typed;
        bool scanTyped;  // Scan pressed on the typed path first
    } cases[] = {
        {"another image", other, false},
        {"a link to the scanned image", link, false},
        {"an empty field", "", false},
        {"a missing file, whose scan failed", dir.File("missing.bin"), true},
        {"an image whose scan failed the probe", notMode2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host = FakeHost(path);
        ScanImage(host);
        host.TickAll();
        host.path = c.typed;
        if (c.scanTyped)
            ScanImage(host);
        const std::vector<ListRow> listed = host.rows;
        host.messages.clear();
        host.log.clear();

        const RegenerateResult result = RegenerateSectors(host);

        EXPECT_EQ(host.messages, std::vector<Message>{PathChangedMessage});
        EXPECT_EQ(host.log, std::vector<std::string>{std::string("message ") + TEXT_PATH_CHANGED});
        EXPECT_TRUE(result.pathChanged);
        EXPECT_EQ(result.status, PASS_OPEN_FAILED);
        EXPECT_EQ(host.rows, listed);
        EXPECT_EQ(ReadFileBytes(path), image.Bytes());
        EXPECT_EQ(ReadFileBytes(other), image.Bytes());
        EXPECT_EQ(ReadFileBytes(notMode2), mode1.Bytes());

        // The scanned path typed back: its rows are its own again.
        host.path = path;
        EXPECT_EQ(RegenerateSectors(host).regenerated, static_cast<int>(listed.size()));
        image.WriteTo(path);
    }
}

// Rows that no longer name a whole Form 1 sector of this file are marked
// failed, and their sectors are neither written nor is the file extended.
TEST_F(RegenerateTest, NeverWritesWhatIsNotAWholeFormOneSector)
{
    // Whole sectors run from 150 to 209, so 149 and 210 are the nearest addresses outside. Byte 22
    // lies in the second subheader copy, and flipping it makes that copy differ from bytes 16 to
    // 19.
    const struct {
        const char *name;
        std::vector<uint32_t> badRows;
        std::function<void(TestImage &)> changeSinceScan;
        const char *message;
    } cases[] = {
        {"sector past the end of the file", {400}, [](TestImage &) {}, "1 sector could not be regenerated."},
        {"trailing partial sector", {210}, [](TestImage &) {}, "1 sector could not be regenerated."},
        {"address below the first sector", {0}, [](TestImage &) {}, "1 sector could not be regenerated."},
        {"sector now Form 2", {181}, [](TestImage &im) { im.At(181) = MakeSector(SECTOR_MODE2_FORM2, 181); },
         "1 sector could not be regenerated."},
        {"sector now Mode 1", {181}, [](TestImage &im) { im.At(181) = MakeSector(SECTOR_MODE1, 181); },
         "1 sector could not be regenerated."},
        {"subheader copies now differ", {181}, [](TestImage &im) { im.At(181)[22] ^= 1; },
         "1 sector could not be regenerated."},
        {"three at once", {149, 181, 5000},
         [](TestImage &im) { im.At(181) = MakeSector(SECTOR_MODE2_FORM2, 181); },
         "3 sectors could not be regenerated."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image = DamagedImage();
        c.changeSinceScan(image);
        image.WriteTo(path);
        host = FakeHost(path);
        // A good row goes along in each case, to show that bad rows do not keep it from being
        // repaired.
        host.AddRow(180);
        for (uint32_t address : c.badRows)
            host.AddRow(address);

        RegenerateSectors(host);

        EXPECT_EQ(host.rows[0].info, TEXT_REGENERATED);
        for (size_t i = 1; i < host.rows.size(); ++i)
            EXPECT_EQ(host.rows[i].info, TEXT_REGENERATION_FAILED) << host.rows[i].address;
        // One message sums up the pass, however many rows failed.
        EXPECT_EQ(host.messages, (std::vector<Message>{{c.message, CAPTION_ERROR, MESSAGE_STOP}}));
        image.At(180) = Rebuilt(image.At(180), 180);
        EXPECT_EQ(ReadFileBytes(path), image.Bytes());
    }
}

// Past 2 GiB a 32-bit offset would wrap to another place in the file. A
// sector there lies past 99:59:74, and is listed but not regenerated.
TEST_F(RegenerateTest, ScansPast2GiBAndWritesNoHeaderPast99_59_74)
{
    const uint32_t far = 150 + 913'200; // offset 2147846400, just past 2^31
    Sector first = MakeSector(SECTOR_MODE2_FORM1, 150);
    Sector damaged = MakeSector(SECTOR_MODE2_FORM1, far);
    damaged[2073] ^= 1;
    WriteSparseImage(path, far - 150 + 3, {{150, first}, {far, damaged}});

    ScanImage(host);
    ASSERT_EQ(host.Addresses(), std::vector<uint32_t>{far});
    host.TickAll();
    RegenerateSectors(host);

    EXPECT_EQ(host.rows[0].info, TEXT_REGENERATION_FAILED);
    EXPECT_EQ(ReadSectorAt(path, far), damaged);
    EXPECT_EQ(ReadSectorAt(path, 150), first);
    EXPECT_EQ(std::filesystem::file_size(path), uint64_t{far - 150 + 3} * CD_SECTOR_SIZE);
}

} // namespace

namespace {

// A Mode 1 layout rebuilds Mode 1 sectors as Mode 1, where the layout's
// first address puts them, and writes nothing over a sector of another mode.
TEST(RegenerateMode1, RebuildsOnlyMode1SectorsAtTheLayoutsAddresses)
{
    TempDir dir;
    const std::string path = dir.File("mode1.bin");
    // A file whose first sector is address 1000.
    std::vector<Sector> sectors;
    for (uint32_t a = 1000; a < 1010; ++a)
        sectors.push_back(MakeSector(a == 1005 ? SECTOR_MODE2_FORM1 : SECTOR_MODE1, a));
    // Copied before the damage, as the source of the expected bytes for 1004.
    const std::vector<Sector> clean = sectors;
    // Three sectors are damaged: 1003 is never asked for, 1004 is to be repaired, and 1005 is
    // refused for its mode.
    sectors[3][100] ^= 1;
    sectors[4][CD_MODE1_ZERO_OFFSET] = 1;
    sectors[5][100] ^= 1;
    {
        std::ofstream out(path, std::ios::binary);
        for (const Sector &s : sectors)
            out.write(reinterpret_cast<const char *>(s.data()), CD_SECTOR_SIZE);
    }
    const ImageHandle file = OpenImageFile(path.c_str());
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    // With 1000 as the first address, 1004 lies at 4 * 2352 = 9408 bytes. The end, 1010, is
    // exclusive.
    const ImageLayout layout{1000, 1000, 1010, SECTOR_MODE1};
    EXPECT_EQ(RegenerateSector(file, layout, 1004), WRITE_REGENERATED);
    EXPECT_EQ(RegenerateSector(file, layout, 1005), WRITE_FAILED);  // Mode 2
    EXPECT_EQ(RegenerateSector(file, layout, 1010), WRITE_FAILED);  // past the layout
    EXPECT_EQ(RegenerateSector(file, layout, 999), WRITE_FAILED);   // before the file
    EXPECT_EQ(CloseImageFile(file), 0);

    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    for (size_t i = 0; i < sectors.size(); ++i) {
        // Only index 4 returns to its clean bytes; 3 and 5 must still carry their damage.
        const Sector &want = i == 4 ? clean[4] : sectors[i];
        EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + static_cast<long>(i * CD_SECTOR_SIZE))) << i;
    }
}


// A header holds addresses up to 99:59:74 (449999): past it the minute byte
// would be no BCD (0xA0 for minute 100). Such a sector is never rewritten,
// by any kind of rewrite, whatever its state; the one before is.
TEST(RegenerateLastAddress, NoHeaderPast99_59_74IsEverWritten)
{
    TempDir dir;
    const std::string path = dir.File("late.bin");
    const uint32_t first = LAST_HEADER_ADDRESS - 4;  // 449995..450004
    std::vector<Sector> sectors;
    for (uint32_t a = first; a < first + 10; ++a) {
        Sector s = MakeSector(SECTOR_MODE2_FORM1, a);
        s[CD_ECC_P_OFFSET] ^= 1;  // a wrong P byte, correctable
        sectors.push_back(s);
    }
    {
        std::ofstream out(path, std::ios::binary);
        for (const Sector &s : sectors)
            out.write(reinterpret_cast<const char *>(s.data()), CD_SECTOR_SIZE);
    }
    const std::vector<uint8_t> before = ReadFileBytes(path);
    const ImageHandle file = OpenImageFile(path.c_str());
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    const ImageLayout layout{first, first, first + 10, SECTOR_MODE2_FORM1};
    for (uint32_t a : {LAST_HEADER_ADDRESS + 1, LAST_HEADER_ADDRESS + 4}) {
        EXPECT_EQ(RegenerateSector(file, layout, a), WRITE_NO_HEADER) << a;
        EXPECT_EQ(ReframeSector(file, layout, a), WRITE_NO_HEADER) << a;
        EXPECT_EQ(CorrectSector(file, layout, a), WRITE_NO_HEADER) << a;
        Sector s = sectors[a - first];
        for (RewriteKind kind : {REWRITE_REGENERATE, REWRITE_CORRECT, REWRITE_REFRAME})
            EXPECT_FALSE(PrepareRewrite(s.data(), layout, a, kind)) << a;
        EXPECT_EQ(s, sectors[a - first]);
    }
    EXPECT_EQ(CloseImageFile(file), 0);
    EXPECT_EQ(ReadFileBytes(path), before);

    const ImageHandle again = OpenImageFile(path.c_str());
    EXPECT_EQ(RegenerateSector(again, layout, LAST_HEADER_ADDRESS), WRITE_REGENERATED);
    EXPECT_EQ(CloseImageFile(again), 0);
    EXPECT_EQ(ReadSectorAt(path, FIRST_ADDRESS + 4), MakeSector(SECTOR_MODE2_FORM1, LAST_HEADER_ADDRESS));
}

} // namespace
