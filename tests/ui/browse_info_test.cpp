// Browse with the system's file chooser, and the Info notice.
#include <windows.h>

#include <commdlg.h>
#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "resources/resource.h"
#include "test_images.h"
#include "ui/ui.h"

namespace {

TEST(Info, ShowsAPlainOwnedBoxWithOneButton)
{
    MainDialog dialog;
    BoxCatcher catcher;
    dialog.Press(IDC_INFO);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    const CaughtBox &box = catcher.boxes()[0];
    EXPECT_EQ(box.caption, "Info");
    EXPECT_EQ(box.text, "Info not yet available. Please visit my web site: https://dravonis.example.org/.");
    EXPECT_EQ(box.icon, CaughtBox::NONE);
    EXPECT_EQ(box.visibleButtons, 1);
    EXPECT_EQ(box.owner, dialog.window());
}

TEST(Browse, CancelLeavesThePathFieldAlone)
{
    MainDialog dialog;
    BoxCatcher catcher;
    dialog.TypePath("typed by hand.bin");
    dialog.Press(IDC_BROWSE);
    ASSERT_EQ(catcher.boxes().size(), 1u) << "one file chooser";
    EXPECT_EQ(catcher.boxes()[0].owner, dialog.window());
    EXPECT_EQ(dialog.PathText(), "typed by hand.bin");
}

TEST(Browse, ChosenFileFillsThePathFieldAndOpensTheNextChooser)
{
    TempFolder folder;
    const std::string path = WriteImage(folder, "chosen.bin", TestImage::Clean(2).Bytes());
    MainDialog dialog;
    BoxCatcher catcher;
    catcher.ChooseFile(path);
    dialog.Press(IDC_BROWSE);
    EXPECT_STRCASEEQ(dialog.PathText().c_str(), path.c_str());
    EXPECT_TRUE(catcher.boxes().size() == 1u);

    // The next chooser opens with that file as its initial name.
    dialog.Press(IDC_BROWSE);
    ASSERT_EQ(catcher.chooserNames().size(), 2u);
    EXPECT_NE(catcher.chooserNames()[1].find("chosen.bin"), std::string::npos) << catcher.chooserNames()[1];
    EXPECT_STRCASEEQ(dialog.PathText().c_str(), path.c_str()) << "cancelled: unchanged";
}

// Under the program's manifest the chooser speaks UTF-8 too: a file named
// in Japanese comes back whole, into the path field and ImagePath, and a
// scan opens it.
TEST(Browse, FileNamedInJapaneseIsChosenAndScanned)
{
    TempFolder folder;
    const std::string path = WriteImage(folder, "ときめきメモリアル.bin", TestImage::Clean(30).Bytes());
    MainDialog dialog;
    BoxCatcher catcher;
    catcher.ChooseFile(path);
    dialog.Press(IDC_BROWSE);
    EXPECT_STRCASEEQ(dialog.PathText().c_str(), path.c_str());
    EXPECT_STRCASEEQ(ImagePath, path.c_str());
    catcher.Clear();
    dialog.Press(IDC_SCAN);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].text, "Scanning completed.");
}

// The file name that makes the folder's path plus a backslash plus it that long.
std::string NameForPathLength(const TempFolder &folder, size_t length)
{
    const size_t prefix = folder.File("").size();
    return std::string(length - prefix - 4, 'n') + ".bin";
}

// ImagePath holds 255 characters. A longer path that the chooser gives back
// is refused with a message; neither ImagePath nor the path field change.
TEST(Browse, PathTooLongForTheImagePathIsRefusedWithAMessage)
{
    TempFolder folder;
    const std::vector<uint8_t> image = TestImage::Clean(2).Bytes();
    for (size_t length : {size_t(255), size_t(256), size_t(259)}) {
        SCOPED_TRACE(length);
        const std::string path = WriteImage(folder, NameForPathLength(folder, length), image);
        ASSERT_EQ(path.size(), length);
        MainDialog dialog;
        BoxCatcher catcher;
        dialog.TypePath("typed.bin");
        lstrcpyA(ImagePath, "C:\\before.bin");
        catcher.ChooseFile(path);
        dialog.Press(IDC_BROWSE);
        if (length < IMAGE_PATH_SIZE) {
            ASSERT_EQ(catcher.boxes().size(), 1u) << "the chooser alone";
            EXPECT_STRCASEEQ(dialog.PathText().c_str(), path.c_str());
            EXPECT_STRCASEEQ(ImagePath, path.c_str());
            continue;
        }
        ASSERT_EQ(catcher.boxes().size(), 2u) << "the chooser, then a message";
        const CaughtBox &box = catcher.boxes()[1];
        EXPECT_EQ(box.text, "The path of the chosen file is too long: at most 255 characters.");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, CaughtBox::STOP);
        EXPECT_EQ(box.owner, dialog.window());
        EXPECT_EQ(dialog.PathText(), "typed.bin");
        EXPECT_STREQ(ImagePath, "C:\\before.bin");
    }
}

TEST(Browse, OpensWithThePathLastScanned)
{
    TempFolder folder;
    const std::string path = WriteImage(folder, "typed.bin", TestImage::Clean(30).Bytes());
    MainDialog dialog;
    BoxCatcher catcher;
    dialog.TypePath(path);
    dialog.Press(IDC_SCAN);
    dialog.Press(IDC_BROWSE);
    ASSERT_EQ(catcher.chooserNames().size(), 1u);
    EXPECT_NE(catcher.chooserNames()[0].find("typed.bin"), std::string::npos) << catcher.chooserNames()[0];
    EXPECT_EQ(OPENFILENAME_SIZE_VERSION_400A, 76);
}

}  // namespace
