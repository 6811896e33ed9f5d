// The Scan command end to end: real image files, a fake host recording the
// list and the message boxes.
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

using SectorEdit = std::function<void(TestImage &)>;

// Flips two bits (0x41) of one byte and leaves the sector's check bytes as they were, so the
// damage shows against them. Flipping the same byte twice restores it, so a case that needs two
// damaged spots must use two offsets.
void FlipByte(TestImage &image, uint32_t address, int byte)
{
    image.At(address)[static_cast<size_t>(byte)] ^= 0x41;
}

// The members depend on their order: path is made from dir and host from path, and C++ initialises
// members in the order they are declared.
class ScanTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("image.bin");
    FakeHost host{path};
};

// Each case damages sector 180 of a fresh 40-sector image (150 to 189) and scans it twice. The
// scan through the host shows the row, the box and the order of the calls; the row's text is the
// same for every kind of damage, so the scan through an observer has to show the damage bits.
TEST_F(ScanTest, ListsEachKindOfDamageInAFormOneSector)
{
    // The offsets follow the raw Mode 2 Form 1 sector: sync 0 to 11, address 12 to 14, mode 15,
    // subheader 16 to 23, data 24 to 2071, EDC 2072 to 2075, P 2076 to 2247, Q 2248 to 2351. A
    // flipped data byte upsets all three codes, while a flipped byte inside one code is expected
    // to be reported as that code alone. The sector made for address 4711 is consistent in itself,
    // so just its address is wrong.
    const struct {
        const char *name;
        SectorEdit damage; // applied to sector 180
        unsigned bits;
    } cases[] = {
        {"sync pattern", [](TestImage &im) { FlipByte(im, 180, 5); }, DAMAGE_SYNC},
        {"header address byte", [](TestImage &im) { FlipByte(im, 180, 14); }, DAMAGE_ADDRESS},
        {"header of another address", [](TestImage &im) { im.At(180) = MakeSector(SECTOR_MODE2_FORM1, 4711); },
         DAMAGE_ADDRESS},
        {"EDC", [](TestImage &im) { FlipByte(im, 180, 2073); }, DAMAGE_EDC},
        {"ECC P", [](TestImage &im) { FlipByte(im, 180, 2100); }, DAMAGE_ECC_P},
        {"ECC Q", [](TestImage &im) { FlipByte(im, 180, 2351); }, DAMAGE_ECC_Q},
        {"data byte", [](TestImage &im) { FlipByte(im, 180, 1000); }, DAMAGE_EDC | DAMAGE_ECC_P | DAMAGE_ECC_Q},
        {"sync and EDC", [](TestImage &im) { FlipByte(im, 180, 0); FlipByte(im, 180, 2075); },
         DAMAGE_SYNC | DAMAGE_EDC},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image = TestImage::Clean(40);
        c.damage(image);
        image.WriteTo(path);
        // A new host for each case, so that the rows, messages and log compared below hold nothing
        // of the case before.
        host = FakeHost(path);

        ScanImage(host);

        EXPECT_EQ(host.rows, (std::vector<ListRow>{{180, TEXT_NEEDS_REGENERATION, false}}));
        RecordingObserver observer;
        EXPECT_EQ(ScanFile(path, observer).status, PASS_COMPLETED);
        EXPECT_EQ(observer.rows, (std::vector<std::pair<uint32_t, unsigned>>{{180, c.bits}}));
        EXPECT_EQ(host.messages, std::vector<Message>{CompletedMessage});
        // The exact order matters: the list is emptied and redrawn before the wait cursor goes on,
        // and the cursor is off again before the box appears.
        EXPECT_EQ(host.log, (std::vector<std::string>{"clear", "refresh", "wait on", "add 180", "refresh", "wait off",
                                                      std::string("message ") + TEXT_SCAN_COMPLETED}));
    }
}

// Every case must end with an empty list and the normal completion box: what the scan passes over
// is not reported as an error either.
TEST_F(ScanTest, NeverListsWhatIsNotAWholeFormOneSectorFrom172)
{
    // Bytes 2080 and 2340 lie in the P and Q parity of a Form 1 sector. A scan that took this
    // sector for Form 1 would therefore find damage and list it. Byte 2080 or 2340 of a Form 2
    // sector is plain data.
    const auto damaged = [](int kind, uint32_t address) {
        Sector s = MakeSector(kind, address);
        s[2080] ^= 1;
        s[2340] ^= 1;
        return s;
    };
    // The sector count is part of each case: 40 sectors cover addresses 150 to 189, and 22 end at
    // 171, just before the first address the scan examines.
    const struct {
        const char *name;
        int sectors;
        SectorEdit edit;
    } cases[] = {
        {"clean image", 40, [](TestImage &) {}},
        {"damage in the first 22 sectors", 40,
         [](TestImage &im) {
             for (uint32_t a = 150; a < 172; ++a)
                 FlipByte(im, a, 2073);
         }},
        {"damaged Form 2 sector", 40, [&](TestImage &im) { im.At(180) = damaged(SECTOR_MODE2_FORM2, 180); }},
        {"damaged Mode 1 sector", 40, [&](TestImage &im) { im.At(180) = damaged(SECTOR_MODE1, 180); }},
        {"damaged Mode 0 sector", 40, [&](TestImage &im) { im.At(180) = damaged(SECTOR_MODE0, 180); }},
        {"subheader copies differ", 40,
         [](TestImage &im) {
             // Byte 21 is the second copy of subheader byte 17. With the copies differing the
             // sector does not count as Form 1, so the EDC damage on the next line must go
             // unlisted.
             FlipByte(im, 180, 21);
             FlipByte(im, 180, 2073);
         }},
        // What the command line lists, and the dialog, whose Regenerate
        // writes a frame as it reads it, does not: a dumper's fill and a
        // damaged mode byte.
        {"a fill of zeros", 40, [](TestImage &im) { im.At(180).fill(0); }},
        {"a fill of 0x02, which passes the Form 1 test", 40, [](TestImage &im) { im.At(180).fill(2); }},
        {"mode byte", 40, [](TestImage &im) { im.At(180)[CD_MODE_OFFSET] = 1; }},
        // Form 2 data that passes the Form 1 test.
        {"Form 2 sector that lost its form bit", 40,
         [](TestImage &im) {
             // Bytes 18 and 22 are the two copies of the submode, and 0xDF clears the form bit
             // 0x20 in both. The copies still agree, so the subheader now says Form 1 over a
             // sector laid out as Form 2.
             im.At(180) = MakeSector(SECTOR_MODE2_FORM2, 180);
             im.At(180)[18] &= 0xDF;
             im.At(180)[22] &= 0xDF;
         }},
        // Frame damage the command line lists and the dialog's scan, which
        // knows no file system, passes over: a Form 2 sector's frame (its
        // EDC confirms it), a zero-data Form 1 sector's subheader copy, a
        // mode byte of 0 over data.
        {"Form 2 sync byte", 40,
         [](TestImage &im) {
             im.At(180) = MakeSector(SECTOR_MODE2_FORM2, 180);
             im.At(180)[4] ^= 0x01;
         }},
        {"Form 2 subheader copy", 40,
         [](TestImage &im) {
             im.At(180) = MakeSector(SECTOR_MODE2_FORM2, 180);
             im.At(180)[20] ^= 0x01;
         }},
        {"zero-data Form 1 subheader copy", 40,
         [](TestImage &im) {
             // The submode 0x08 (data, form bit clear) is set in both copies before BuildSector,
             // so that the codes are made over it. Byte 21 is changed after the build; done
             // earlier, the change would be covered by the codes.
             Sector s{};
             s[18] = s[22] = 0x08;
             BuildSector(s.data(), SECTOR_MODE2_FORM1, 180);
             s[21] ^= 0x01;
             im.At(180) = s;
         }},
        {"mode byte 0 over data", 40, [](TestImage &im) { im.At(180)[CD_MODE_OFFSET] = 0; }},
        {"damaged trailing partial sector", 40,
         [&](TestImage &im) {
             // Address 190 is the one that would follow the image's 40 sectors. The tail holds
             // 2351 of its 2352 bytes, both damaged ones included, so a single missing byte is
             // what keeps it from being listed.
             const Sector s = damaged(SECTOR_MODE2_FORM1, 190);
             im.tail.assign(s.begin(), s.begin() + 2351);
         }},
        {"fewer than 23 sectors", 22,
         [](TestImage &im) {
             for (uint32_t a = 150; a < 172; ++a)
                 FlipByte(im, a, 2073);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image = TestImage::Clean(c.sectors);
        c.edit(image);
        image.WriteTo(path);
        host = FakeHost(path);
        host.AddRow(9999); // an earlier scan's row goes

        ScanImage(host);

        EXPECT_TRUE(host.rows.empty());
        EXPECT_EQ(host.messages, std::vector<Message>{CompletedMessage});
    }
}

// Both ends of the range: 60 sectors are 150 to 209. Of the four damaged ones 171 lies just before
// the first examined address and must be missing, while 172 and 209, the first and the last, must
// be listed. The 2000 bytes after them are no whole sector.
TEST_F(ScanTest, FirstExaminedAndLastWholeSectorsAreListed)
{
    TestImage image = TestImage::Clean(60);
    for (uint32_t a : {171u, 172u, 190u, 209u})
        FlipByte(image, a, 2200);
    image.tail.assign(2000, 0xEE);
    image.WriteTo(path);

    ScanImage(host);
    EXPECT_EQ(host.Addresses(), (std::vector<uint32_t>{172, 190, 209}));
    ScanImage(host); // the second scan empties the list first
    EXPECT_EQ(host.Addresses(), (std::vector<uint32_t>{172, 190, 209}));
    EXPECT_EQ(host.messages, (std::vector<Message>{CompletedMessage, CompletedMessage}));
}

// The same image is scanned whole and then with an earlier end, so the second damaged sector must
// drop out of the rows and the total must shrink with the range.
TEST_F(ScanTest, StopsAtTheLayoutsEndAddressAndReportsProgress)
{
    TestImage image = TestImage::Clean(60);
    FlipByte(image, 185, 2073);
    FlipByte(image, 195, 2073);
    image.WriteTo(path);

    const ScanResult whole = ScanImage(host);
    EXPECT_EQ(host.Addresses(), (std::vector<uint32_t>{185, 195}));
    EXPECT_EQ(whole.status, PASS_COMPLETED);
    // Addresses 172 to 209 are examined, 38 sectors; the 22 before them are not part of the total.
    EXPECT_EQ(whole.examined, 38u);
    EXPECT_EQ(whole.total, 38u);
    EXPECT_EQ(whole.counts.listed, 2u);

    RecordingObserver observer;
    ImageLayout layout = DefaultImageLayout();
    // The end address is exclusive: 172 to 189 gives the 18 sectors expected below, with 185
    // inside and 195 outside.
    layout.endAddress = 190;
    const ScanResult part = ScanFile(path, observer, layout);
    EXPECT_EQ(part.status, PASS_COMPLETED);
    EXPECT_EQ(observer.rows, (std::vector<std::pair<uint32_t, unsigned>>{{185, DAMAGE_EDC}}));
    EXPECT_EQ(observer.progress.front(), (std::pair<uint64_t, uint64_t>{0, 18}));
    EXPECT_EQ(observer.progress.back(), (std::pair<uint64_t, uint64_t>{18, 18}));
}

// Two ways to be refused: a file that cannot be opened gives one error box, and one that opens but
// does not begin like a raw Mode 2 image gives a notice and then the completion box. In both the
// earlier rows stay.
TEST_F(ScanTest, RefusedFilesLeaveTheListAlone)
{
    const std::string readOnly = dir.File("readonly.bin");
    TestImage::Clean(40).WriteTo(readOnly);
    chmod(readOnly.c_str(), 0444);
    // A path one character longer than ImagePath holds, whose first 255
    // characters name an existing image.
    const std::string prefix = dir.path() + "/";
    // Fills the path up to exactly 255 characters: a prefix of 20 would get 235 times 'n'. One
    // more character makes the refused case; if the path were cut to 255 instead, this existing
    // image would be opened and the case would fail.
    const std::string longName = prefix + std::string(255 - prefix.size(), 'n');
    TestImage::Clean(40).WriteTo(longName);

    // Returns a maker that holds its own copy of the bytes, so it can run later in the loop. The
    // bytes go in as the tail of an image without sectors, which allows a file of any length, down
    // to none.
    const auto bytes = [](std::vector<uint8_t> b) { return [b](const std::string &p) {
        TestImage image;
        image.tail = b;
        image.WriteTo(p);
        return p;
    }; };
    // Fifteen bytes of the valid Form 1 sector stop just before the mode byte at offset 15, so the
    // kind of the sector cannot be told from them.
    const Sector mode1 = MakeSector(SECTOR_MODE1, 150);
    const Sector form1 = MakeSector(SECTOR_MODE2_FORM1, 150);
    const struct {
        const char *name;
        std::function<std::string(const std::string &)> make; // returns the path text
        std::vector<Message> messages;
    } cases[] = {
        {"missing file", [&](const std::string &) { return dir.File("missing.bin"); }, {OpenErrorMessage}},
        {"directory", [&](const std::string &) { return dir.path(); }, {OpenErrorMessage}},
        {"read-only file", [&](const std::string &) { return readOnly; }, {OpenErrorMessage}},
        {"path longer than 255 characters", [&](const std::string &) { return longName + "x"; }, {OpenErrorMessage}},
        {"Mode 1 image", bytes({mode1.begin(), mode1.end()}), {NotRawMode2Message, CompletedMessage}},
        {"empty file", bytes({}), {NotRawMode2Message, CompletedMessage}},
        {"15 bytes", bytes({form1.begin(), form1.begin() + 15}), {NotRawMode2Message, CompletedMessage}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Making the path also writes the file in the cases that need one, so it has to come
        // before the scan.
        host = FakeHost(c.make(path));
        // Two unlike rows are put in first, so that a list emptied, reordered or altered by a
        // refused scan differs from the copy taken here.
        host.AddRow(200);
        host.AddRow(300, false);
        const std::vector<ListRow> before = host.rows;

        ScanImage(host);

        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.rows, before);
        EXPECT_FALSE(host.cursorWaiting);
        // Nothing but message boxes may be in the log: even a clear or refresh that left the same
        // rows behind would fail here.
        for (const std::string &call : host.log)
            EXPECT_EQ(call.rfind("message ", 0), 0u) << call;
    }

    // 255 characters are the most a path may have, and they are served.
    host = FakeHost(longName);
    ScanImage(host);
    EXPECT_EQ(host.messages, std::vector<Message>{CompletedMessage});
}

// Opening an image shuts out a second opener, and the test uses that both ways: a held image makes
// the scan fail, and a probe from inside the message box shows that the scan still holds its own.
TEST_F(ScanTest, HoldsTheImageUntilTheLastBoxIsDismissed)
{
    TestImage::Clean(40).WriteTo(path);
    const ImageHandle held = OpenImageFile(path.c_str());
    ASSERT_NE(held, INVALID_IMAGE_HANDLE);
    ScanImage(host);
    EXPECT_EQ(host.messages, std::vector<Message>{OpenErrorMessage}) << "an image held elsewhere is refused";
    CloseImageFile(held);

    int refusedWhileShown = 0;
    host = FakeHost(path);
    // Runs while a box is up. The comparison counts 1 for each refused open; an open that succeeds
    // is closed again, so that the probe does not hold the image itself.
    host.onMessage = [&] {
        const ImageHandle other = OpenImageFile(path.c_str());
        refusedWhileShown += other == INVALID_IMAGE_HANDLE;
        if (other != INVALID_IMAGE_HANDLE)
            CloseImageFile(other);
    };
    ScanImage(host);
    // Exactly one box came up, and at that moment the image was still held.
    EXPECT_EQ(refusedWhileShown, 1);
    const ImageHandle after = OpenImageFile(path.c_str());
    EXPECT_NE(after, INVALID_IMAGE_HANDLE) << "the scan must close the image";
    CloseImageFile(after);
}

} // namespace
