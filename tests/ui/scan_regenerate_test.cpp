// Scan and Regenerate as a user runs them: type a path, press the button,
// answer the message boxes, read the list, tick rows, check the file.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "resources/resource.h"
#include "test_images.h"
#include "ui/ui.h"

namespace {

// Runs Scan and Regenerate through the dialog on image files written to a temporary folder. A
// typical test writes an image, enters its path, presses a button, and then checks the message
// boxes, the list rows and the bytes of the file. Boxes are checked step by step: each successful
// check clears the caught ones, so the next sees only what came after. Several tests first plant a
// row numbered 9999, whose survival tells whether a command touched the list.
const char NEEDS[] = "EDC/ECC needs to be regenerated";
// Compared letter by letter with the list's second column, spelling included.
const char DONE[] = "EDC/ECC succesfully regenerated";

struct Box {
    const char *text;
    const char *caption;
    CaughtBox::Icon icon;
};

const Box OPEN_FAILED = {"Error opening file.", "Error", CaughtBox::STOP};
const Box NOT_MODE2 = {"This isn't a RAW Mode 2 image format, I can't go on.", "Error", CaughtBox::NONE};
const Box COMPLETED = {"Scanning completed.", "Dravonis", CaughtBox::INFO};
const Box PATH_CHANGED = {"The path changed since the scan: press Scan first.", "Error", CaughtBox::STOP};

// Members are destroyed in reverse order, so the dialog is gone before the folder with its images.
class ScanRegenerate : public testing::Test {
protected:
    TempFolder folder;
    MainDialog dialog;
    BoxCatcher catcher;

    // Expects exactly these boxes, in this order, since the last successful check; an empty list
    // means that none appeared. A wrong count leaves just this function, before Clear, and the
    // test itself goes on.
    void ExpectBoxes(std::initializer_list<Box> expected)
    {
        const std::vector<CaughtBox> &got = catcher.boxes();
        ASSERT_EQ(got.size(), expected.size());
        size_t i = 0;
        for (const Box &box : expected) {
            SCOPED_TRACE(box.text);
            EXPECT_EQ(got[i].text, box.text);
            EXPECT_EQ(got[i].caption, box.caption);
            EXPECT_EQ(got[i].icon, box.icon);
            EXPECT_EQ(got[i].owner, dialog.window());
            ++i;
        }
        catcher.Clear();
    }

    // Joins both columns into one string, such as "180 EDC/ECC needs to be regenerated".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog.RowCount(); ++i)
            rows.push_back(dialog.CellText(i, 0) + " " + dialog.CellText(i, 1));
        return rows;
    }

    // A row left by an earlier scan, to see whether a command touches the list.
    void LeaveEarlierRow() { AddSectorListItem(dialog.list(), 9999, NEEDS); }
};

TEST_F(ScanRegenerate, OpenFailureLeavesTheListAlone)
{
    LeaveEarlierRow();
    dialog.TypePath(folder.File("missing.bin"));
    dialog.Press(IDC_SCAN);
    ExpectBoxes({OPEN_FAILED});
    EXPECT_EQ(Rows(), std::vector<std::string>{std::string("9999 ") + NEEDS});
}

TEST_F(ScanRegenerate, ProbeFailureThenCompletion)
{
    TestImage mode1 = TestImage::Clean(30);
    // Byte 15 of a raw sector is its mode, after 12 sync bytes and a 3-byte address.
    for (Sector &s : mode1.sectors)
        s[15] = 1;
    const std::string path = WriteImage(folder, "mode1.bin", mode1.Bytes());
    LeaveEarlierRow();
    dialog.TypePath(path);
    dialog.Press(IDC_SCAN);
    // The refusal does not stop the closing message: both boxes appear, and the earlier row stays.
    ExpectBoxes({NOT_MODE2, COMPLETED});
    EXPECT_EQ(dialog.RowCount(), 1);
}

TEST_F(ScanRegenerate, CleanImageEmptiesTheList)
{
    const std::string path = WriteImage(folder, "clean.bin", TestImage::Clean(40).Bytes());
    LeaveEarlierRow();
    dialog.TypePath(path);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({COMPLETED});
    // The planted row is gone, so a scan that gets through clears the list even when it finds
    // nothing.
    EXPECT_EQ(dialog.RowCount(), 0);
    EXPECT_STREQ(ImagePath, path.c_str());
}

TEST_F(ScanRegenerate, DamagedImageListsTicksAndRepairs)
{
    const TestImage damaged = DamagedImage();
    const std::string path = WriteImage(folder, "damaged.bin", damaged.Bytes());
    dialog.TypePath(path);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({COMPLETED});
    const std::vector<std::string> listed = {std::string("180 ") + NEEDS, std::string("200 ") + NEEDS,
                                             std::string("205 ") + NEEDS, std::string("210 ") + NEEDS};
    ASSERT_EQ(Rows(), listed);
    for (int i = 0; i < dialog.RowCount(); ++i)
        EXPECT_FALSE(dialog.IsTicked(i));

    // Scanning again gives the same rows, not twice as many.
    dialog.Press(IDC_SCAN);
    ExpectBoxes({COMPLETED});
    ASSERT_EQ(Rows(), listed);

    // Repair 180 and 205 only.
    dialog.Tick(0);
    // Rows count from 0 in the order 180, 200, 205, 210, so rows 0 and 2 are sectors 180 and 205.
    dialog.Tick(2);
    dialog.Press(IDC_REGENERATE);
    ExpectBoxes({});
    EXPECT_EQ(Rows(), (std::vector<std::string>{std::string("180 ") + DONE, std::string("200 ") + NEEDS,
                                                std::string("205 ") + DONE, std::string("210 ") + NEEDS}));
    EXPECT_TRUE(dialog.IsTicked(0) && dialog.IsTicked(2));
    EXPECT_FALSE(dialog.IsTicked(1) || dialog.IsTicked(3));

    // Starts from the damaged image and swaps in two freshly made sectors, so 200 and 210 must
    // still be damaged and the repaired ones must match byte for byte.
    TestImage expected = damaged;
    expected.At(180) = MakeSector(SECTOR_MODE2_FORM1, 180);
    expected.At(205) = MakeSector(SECTOR_MODE2_FORM1, 205);
    EXPECT_TRUE(ReadFileBytes(path) == expected.Bytes()) << "only the ticked sectors change";

    // The rest, and a new scan lists none of the repaired ones.
    dialog.Tick(1);
    dialog.Tick(3);
    // Rows 0 and 2 are still ticked, so this run has all four rows ticked, including two sectors
    // already repaired.
    dialog.Press(IDC_REGENERATE);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({COMPLETED});
    EXPECT_EQ(dialog.RowCount(), 0);
    const std::vector<uint8_t> repaired = ReadFileBytes(path);
    // Repair works in place and must not lengthen or shorten the file.
    EXPECT_EQ(repaired.size(), damaged.Bytes().size());
}

// Under the program's manifest the path field's 8-bit text is UTF-8: a name
// in any script, typed or pasted in, is scanned and repaired.
TEST_F(ScanRegenerate, ImageNamedInAnyScriptInThePathField)
{
    const struct {
        const char *name;
        bool pasted;  // else set as the program's own 8-bit text
    } Cases[] = {{"ときめきメモリアル.bin", true}, {"ときめき.bin", false}, {"Élodie à l'école.bin", true},
                 {"🎮 ゲーム.bin", true}};
    // The names cover two-, three- and four-byte UTF-8 characters; the last one, the game pad,
    // takes two units in UTF-16.
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteImage(folder, c.name, DamagedImage().Bytes());
        if (c.pasted)
            dialog.PasteIntoPathField(path);
        else
            dialog.TypePath(path);
        // Stops here if the field changed the name, since the results below would then belong to
        // another file.
        ASSERT_EQ(dialog.PathText(), path);
        dialog.Press(IDC_SCAN);
        ExpectBoxes({COMPLETED});
        ASSERT_EQ(Rows(), (std::vector<std::string>{std::string("180 ") + NEEDS, std::string("200 ") + NEEDS,
                                                    std::string("205 ") + NEEDS, std::string("210 ") + NEEDS}));
        EXPECT_STREQ(ImagePath, path.c_str());
        // Row 1 is sector 200, the one replaced in the expected image below.
        dialog.Tick(1);
        dialog.Press(IDC_REGENERATE);
        ExpectBoxes({});
        EXPECT_EQ(dialog.CellText(1, 1), DONE);
        TestImage expected = DamagedImage();
        expected.At(200) = MakeSector(SECTOR_MODE2_FORM1, 200);
        EXPECT_TRUE(ReadFileBytes(path) == expected.Bytes());
    }
}

// ImagePath holds 255 bytes: a path of fewer characters than that but more
// bytes in UTF-8 is refused whole, never cut to another name.
TEST_F(ScanRegenerate, PathOfMoreThan255BytesInUtf8IsTooLong)
{
    std::string name;
    for (int i = 0; i < 80; ++i)
        name += "あ";  // three bytes each
    const std::string path = WriteImage(folder, name + ".bin", DamagedImage().Bytes());
    // The name alone has 80 * 3 + 4 = 244 bytes, so the folder part must add at least 12. This
    // makes sure that it does.
    ASSERT_GT(path.size(), 255u);
    // The count includes the terminating zero. The name is just 84 characters long, so a limit
    // counted in characters would let the path through.
    ASSERT_LT(MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0), 255);
    LeaveEarlierRow();
    dialog.PasteIntoPathField(path);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({OPEN_FAILED});
    EXPECT_EQ(Rows(), std::vector<std::string>{std::string("9999 ") + NEEDS});
    EXPECT_STREQ(ImagePath, "");
}

TEST_F(ScanRegenerate, RegenerateWithNoRowsDoesNothing)
{
    dialog.TypePath(folder.File("missing.bin"));
    dialog.Press(IDC_REGENERATE);
    // The path names a missing file, yet no error box appears: without rows the command ends
    // quietly.
    ExpectBoxes({});
    EXPECT_EQ(dialog.RowCount(), 0);
}

TEST_F(ScanRegenerate, RegenerateOfAMissingFileSaysSo)
{
    const std::string path = WriteImage(folder, "gone.bin", DamagedImage().Bytes());
    dialog.TypePath(path);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({COMPLETED});
    dialog.Tick(0);
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    dialog.Press(IDC_REGENERATE);
    ExpectBoxes({OPEN_FAILED});
    EXPECT_EQ(dialog.CellText(0, 1), NEEDS);
}

// The rows carry no file name: after another path is typed, Regenerate
// writes into neither image, and says so, until the scanned path is back.
TEST_F(ScanRegenerate, RegenerateAfterThePathChangedWritesNothing)
{
    const std::vector<uint8_t> damaged = DamagedImage().Bytes();
    const std::string scanned = WriteImage(folder, "scanned.bin", damaged);
    const std::string other = WriteImage(folder, "other.bin", damaged);
    dialog.TypePath(scanned);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({COMPLETED});
    ASSERT_EQ(dialog.RowCount(), 4);
    for (int i = 0; i < dialog.RowCount(); ++i)
        dialog.Tick(i);

    dialog.TypePath(other);
    dialog.Press(IDC_REGENERATE);
    ExpectBoxes({PATH_CHANGED});
    EXPECT_TRUE(ReadFileBytes(other) == damaged) << "the other image is not written";
    EXPECT_TRUE(ReadFileBytes(scanned) == damaged);
    for (int i = 0; i < dialog.RowCount(); ++i)
        EXPECT_EQ(dialog.CellText(i, 1), NEEDS);

    dialog.TypePath(scanned);
    dialog.Press(IDC_REGENERATE);
    ExpectBoxes({});
    EXPECT_EQ(dialog.CellText(0, 1), DONE);
    EXPECT_TRUE(ReadFileBytes(other) == damaged);
}

TEST_F(ScanRegenerate, ReadOnlyImageCannotBeScanned)
{
    const std::string path = WriteImage(folder, "locked.bin", DamagedImage().Bytes());
    // The attribute blocks opening for writing but not for reading, so the expected error shows
    // that a scan already asks for write access.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    dialog.TypePath(path);
    dialog.Press(IDC_SCAN);
    ExpectBoxes({OPEN_FAILED});
}

}  // namespace
