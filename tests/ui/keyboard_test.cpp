// The dialog from the keyboard, typed through the system's input queue and
// run by the dialog's message loop: Tab and Shift+Tab through the controls,
// Space and Enter on the buttons, and the focus after message boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "resources/resource.h"
#include "test_images.h"
#include "ui/ui.h"

namespace {

// The push button drawn as the default one (the one Enter presses).
int DefaultLookId(const MainDialog &dialog)
{
    int found = 0;
    for (int id : {IDC_BROWSE, IDC_SCAN, IDC_REGENERATE, IDC_INFO}) {
        if ((GetWindowLongA(dialog.Item(id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            EXPECT_EQ(found, 0) << "two default buttons: " << found << " and " << id;
            found = id;
        }
    }
    return found;
}

struct Stop {
    int focus;
    int defaultLook;   // the focused push button, else Scan
};

// The template's tab order, from the path field round to it again.
const Stop TabOrder[] = {
    {IDC_BROWSE, IDC_BROWSE},     {IDC_SECTORLIST, IDC_SCAN}, {IDC_SCAN, IDC_SCAN},
    {IDC_REGENERATE, IDC_REGENERATE}, {IDC_INFO, IDC_INFO},  {IDC_PATH, IDC_SCAN},
};

TEST(Keyboard, TabWalksTheControlsInTemplateOrderAndComesRound)
{
    MainDialog dialog;
    ASSERT_EQ(dialog.FocusId(), IDC_PATH);
    EXPECT_EQ(DefaultLookId(dialog), IDC_SCAN);
    for (const Stop &stop : TabOrder) {
        SCOPED_TRACE(stop.focus);
        dialog.PressKey(VK_TAB);
        EXPECT_EQ(dialog.FocusId(), stop.focus);
        EXPECT_EQ(DefaultLookId(dialog), stop.defaultLook);
    }
}

TEST(Keyboard, ShiftTabGoesBackAndSelectsThePathText)
{
    MainDialog dialog;
    dialog.TypePath("C:\\images\\game.bin");
    for (int i = 5; i >= 0; --i) {
        const Stop &stop = TabOrder[(i + 5) % 6];   // the stop before TabOrder[i]
        SCOPED_TRACE(stop.focus);
        dialog.PressKey(VK_TAB, true);
        EXPECT_EQ(dialog.FocusId(), stop.focus);
        EXPECT_EQ(DefaultLookId(dialog), stop.defaultLook);
    }
    ASSERT_EQ(dialog.FocusId(), IDC_PATH);
    // Entered from the keyboard, the field has its whole text selected, so
    // that typing replaces it.
    DWORD start = 1, end = 0;
    SendMessageA(dialog.Item(IDC_PATH), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 18u);
    dialog.PressKey('X');
    EXPECT_EQ(dialog.PathText(), "x");
}

// The other form of WM_NEXTDLGCTL names the control, as a program's own code
// would post it.
TEST(Keyboard, NextControlMessageCanNameTheControl)
{
    MainDialog dialog;
    PostMessageA(dialog.window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Item(IDC_INFO)), TRUE);
    dialog.Pump();
    EXPECT_EQ(dialog.FocusId(), IDC_INFO);
    EXPECT_EQ(DefaultLookId(dialog), IDC_INFO);
    PostMessageA(dialog.window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.list()), TRUE);
    dialog.Pump();
    EXPECT_EQ(dialog.FocusId(), IDC_SECTORLIST);
    EXPECT_EQ(DefaultLookId(dialog), IDC_SCAN);
}

class KeyboardScan : public testing::Test {
protected:
    TempFolder folder;
    MainDialog dialog;
    BoxCatcher catcher;

    std::vector<std::string> SectorColumn()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog.RowCount(); ++i)
            rows.push_back(dialog.CellText(i, 0));
        return rows;
    }
    const std::vector<std::string> damagedRows = {"180", "200", "205", "210"};
};

TEST_F(KeyboardScan, SpaceOnScanListsTheRowsAndTheFocusComesBack)
{
    dialog.TypePath(WriteImage(folder, "damaged.bin", DamagedImage().Bytes()));
    for (int i = 0; i < 3; ++i)
        dialog.PressKey(VK_TAB);
    ASSERT_EQ(dialog.FocusId(), IDC_SCAN);
    dialog.PressKey(VK_SPACE);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].text, "Scanning completed.");
    EXPECT_EQ(SectorColumn(), damagedRows);
    EXPECT_EQ(dialog.FocusId(), IDC_SCAN) << "back where it was before the box";
}

TEST_F(KeyboardScan, EnterInThePathFieldPressesScan)
{
    dialog.TypePath(WriteImage(folder, "damaged.bin", DamagedImage().Bytes()));
    ASSERT_EQ(dialog.FocusId(), IDC_PATH);
    dialog.PressKey(VK_RETURN);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].text, "Scanning completed.");
    EXPECT_EQ(SectorColumn(), damagedRows);
    EXPECT_EQ(dialog.FocusId(), IDC_PATH);
}

// Enter on a focused push button presses that button, not Scan.
TEST_F(KeyboardScan, EnterOnInfoShowsInfoAndTheFocusComesBack)
{
    dialog.TypePath(WriteImage(folder, "damaged.bin", DamagedImage().Bytes()));
    dialog.PressKey(VK_TAB, true);
    ASSERT_EQ(dialog.FocusId(), IDC_INFO);
    dialog.PressKey(VK_RETURN);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].caption, "Info");
    EXPECT_EQ(dialog.RowCount(), 0) << "no scan";
    EXPECT_EQ(dialog.FocusId(), IDC_INFO);
}

// After a box, typing goes on in the path field without a click.
TEST_F(KeyboardScan, TypingGoesOnInThePathFieldAfterABox)
{
    dialog.PressKey(VK_RETURN);   // an empty path: "Error opening file."
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].text, "Error opening file.");
    dialog.PressKey('A');
    dialog.PressKey('B');
    EXPECT_EQ(dialog.PathText(), "ab");
}

TEST(Keyboard, ActivatedAgainTheDialogGivesTheFocusBack)
{
    MainDialog dialog;
    dialog.PressKey(VK_TAB);
    dialog.PressKey(VK_TAB);
    ASSERT_EQ(dialog.FocusId(), IDC_SECTORLIST);

    // Another window of the thread becomes the active one, then the dialog again.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
    ASSERT_NE(other, nullptr);
    SetActiveWindow(other);
    dialog.Pump();
    EXPECT_NE(GetActiveWindow(), dialog.window());
    SetActiveWindow(dialog.window());
    dialog.Pump();
    EXPECT_EQ(GetActiveWindow(), dialog.window());
    EXPECT_EQ(dialog.FocusId(), IDC_SECTORLIST);
    DestroyWindow(other);
}

}  // namespace
