// The list operations on the dialog's real list-view control.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "ui/ui.h"

namespace {

class SectorList : public testing::Test {
protected:
    MainDialog dialog;
    // Must stay declared after dialog: members are initialised in declaration order, and this one
    // calls into it.
    HWND list = dialog.list();

    // Returns a column's heading and stores its width. When the control refuses the index the
    // result is "(none)" and *width is left untouched, so callers set it beforehand.
    std::string Column(int index, int *width)
    {
        char text[64] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        if (!SendMessageA(list, LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column)))
            return "(none)";
        *width = column.cx;
        return text;
    }
};

TEST_F(SectorList, StartsEmptyWithTwoColumnsFillingTheWidth)
{
    EXPECT_EQ(GetSectorListCount(list), 0);
    int sectorWidth = 0, infoWidth = 0, unused = 0;
    EXPECT_EQ(Column(0, &sectorWidth), "Sector");
    EXPECT_EQ(Column(1, &infoWidth), "Info");
    EXPECT_EQ(Column(2, &unused), "(none)");
    EXPECT_EQ(sectorWidth, 70);
    // Together as wide as the list is once its rows need a vertical scroll bar.
    RECT client;
    GetClientRect(list, &client);
    // The empty list shows no scroll bar yet, so its client area still includes that strip and the
    // bar's width is subtracted. With a client width of 300 and a bar of 17, Info would have to be
    // 213 beside Sector's 70.
    EXPECT_EQ(sectorWidth + infoWidth, client.right - GetSystemMetrics(SM_CXVSCROLL));

    const DWORD extended = static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    // Masking first lets the control carry other extended styles; only these two bits are
    // required.
    EXPECT_EQ(extended & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), DWORD(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
}

TEST_F(SectorList, RowsKeepTheirOrderAndReadBack)
{
    // The largest address has ten digits: all that the Sector column holds.
    const int addresses[] = {172, 99999, 150, 4500000, 2147483647};
    // The addresses are deliberately out of numeric order, so a list that sorted on insertion
    // would fail the comparison below.
    for (int a : addresses)
        AddSectorListItem(list, a, "EDC/ECC needs to be regenerated");
    RefreshSectorList(list);
    // Fatal on a mismatch, because the loop below reads five rows by index.
    ASSERT_EQ(GetSectorListCount(list), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialog.CellText(i, 0), std::to_string(addresses[i]));
        EXPECT_EQ(dialog.CellText(i, 1), "EDC/ECC needs to be regenerated");
        EXPECT_EQ(GetSectorListItemAddress(list, i), addresses[i]);
        EXPECT_FALSE(IsSectorListItemChecked(list, i)) << "new rows start unticked";
    }

    // A mouse click on either column header, through the message loop, does
    // not sort.
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    for (int column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        RECT r;
        ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r)));
        // HDM_GETITEMRECT answers in the header's client coordinates, while the hit test and the
        // click use screen coordinates, hence the conversion that follows.
        POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(header, &middle);
        // If another window covered the header, the click would miss it and the unchanged order
        // would prove nothing.
        ASSERT_EQ(WindowFromPoint(middle), header);
        dialog.ClickAt(middle);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dialog.CellText(i, 0), std::to_string(addresses[i]));
    }
}

// Rows past the list's height bring a vertical scroll bar; the columns then
// fill the width beside it, so no horizontal scroll bar appears.
TEST_F(SectorList, ColumnsFitBesideTheVerticalScrollBar)
{
    for (int a = 172; a < 184; ++a)
        AddSectorListItem(list, a, "EDC/ECC succesfully regenerated");
    RefreshSectorList(list);
    dialog.Pump();
    const LONG style = GetWindowLongA(list, GWL_STYLE);
    EXPECT_NE(style & WS_VSCROLL, 0) << "12 rows do not fit";
    EXPECT_EQ(style & WS_HSCROLL, 0);
    int sectorWidth = 0, infoWidth = 0;
    Column(0, &sectorWidth);
    Column(1, &infoWidth);
    RECT client;
    GetClientRect(list, &client);
    // With the vertical bar showing, the client area already excludes it, so nothing is subtracted
    // here, unlike in the empty list.
    EXPECT_EQ(sectorWidth + infoWidth, client.right);
}

TEST_F(SectorList, TicksAndInfoTexts)
{
    for (int a = 200; a < 203; ++a)
        AddSectorListItem(list, a, "EDC/ECC needs to be regenerated");
    dialog.Tick(1);
    // Row 0 is checked too, to show that a tick reaches only the row it is meant for.
    EXPECT_FALSE(IsSectorListItemChecked(list, 0));
    EXPECT_TRUE(IsSectorListItemChecked(list, 1));
    dialog.Tick(1, false);
    EXPECT_FALSE(IsSectorListItemChecked(list, 1));

    SetSectorListItemInfo(list, 2, "EDC/ECC succesfully regenerated");
    EXPECT_EQ(dialog.CellText(2, 1), "EDC/ECC succesfully regenerated");
    // Replacing the Info text must leave the address alone: row 2 was added third, from 200
    // upwards, so it still reads 202.
    EXPECT_EQ(dialog.CellText(2, 0), "202");

    ClearSectorList(list);
    EXPECT_EQ(GetSectorListCount(list), 0);
}

// The adapter the passes see forwards to the same operations.
TEST_F(SectorList, DialogHostForwardsToTheControls)
{
    DialogHost host(dialog.window());
    dialog.TypePath("C:\\images\\game.bin");
    char path[8];
    // The result is the full length of the text, 18, even though the buffer of 8 takes only seven
    // characters and the terminator. A caller can thus detect truncation by comparing the result
    // with its buffer size.
    EXPECT_EQ(host.GetPathText(path, sizeof path), 18);
    EXPECT_STREQ(path, "C:\\imag");

    host.AddSectorListItem(172, "EDC/ECC needs to be regenerated");
    host.AddSectorListItem(173, "EDC/ECC needs to be regenerated");
    host.RefreshSectorList();
    EXPECT_EQ(host.GetSectorListCount(), 2);
    dialog.Tick(1);
    EXPECT_EQ(host.IsSectorListItemChecked(0), 0);
    EXPECT_EQ(host.IsSectorListItemChecked(1), 1);
    EXPECT_EQ(host.GetSectorListItemAddress(1), 173u);
    host.SetSectorListItemInfo(1, "EDC/ECC succesfully regenerated");
    EXPECT_EQ(dialog.CellText(1, 1), "EDC/ECC succesfully regenerated");

    HCURSOR arrow = LoadCursorA(NULL, IDC_ARROW);
    // Sets a known cursor first, so that EndWaitCursor can be seen to restore the previous one.
    // Comparing handles works because LoadCursorA returns the same shared handle for a system
    // cursor each time.
    SetCursor(arrow);
    host.BeginWaitCursor();
    EXPECT_EQ(GetCursor(), LoadCursorA(NULL, IDC_WAIT));
    host.EndWaitCursor();
    EXPECT_EQ(GetCursor(), arrow);

    host.ClearSectorList();
    EXPECT_EQ(host.GetSectorListCount(), 0);
}

TEST_F(SectorList, HostMessagesAreOwnedBoxesOfTheirKind)
{
    // Has to exist before the first ShowMessage: a message box is modal and would otherwise hold
    // up the test until someone answered it.
    BoxCatcher catcher;
    DialogHost host(dialog.window());
    host.ShowMessage("plain", "A", MESSAGE_PLAIN);
    host.ShowMessage("stop", "B", MESSAGE_STOP);
    host.ShowMessage("info", "C", MESSAGE_INFO);
    ASSERT_EQ(catcher.boxes().size(), 3u);
    // In the order of the three calls above; boxes() is indexed in step with it.
    const CaughtBox::Icon icons[] = {CaughtBox::NONE, CaughtBox::STOP, CaughtBox::INFO};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(catcher.boxes()[i].owner, dialog.window());
        EXPECT_EQ(catcher.boxes()[i].icon, icons[i]);
        EXPECT_EQ(catcher.boxes()[i].visibleButtons, 1);
    }
    EXPECT_EQ(catcher.boxes()[1].text, "stop");
    EXPECT_EQ(catcher.boxes()[2].caption, "C");
}

}  // namespace
