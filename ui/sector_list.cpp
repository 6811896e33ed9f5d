// The sector list, list-view control IDC_SECTORLIST: the only store of scan
// results. A row is a sector address (column 0, decimal) and a status text
// (column 1); no other data is attached to it.
#include "ui/ui.h"

#include <commctrl.h>
#include <stdlib.h>

// The Sector column is read back into 11 bytes: up to 10 digits, which holds
// every address of an image under 2 GiB many times over. It is written from
// a buffer wide enough for any 32-bit number, sign included.
enum { ADDRESS_COLUMN_WIDTH = 70, ADDRESS_TEXT_SIZE = 11, ADDRESS_FORMAT_SIZE = 12 };

static void InsertColumn(HWND list, int index, int width, const char *caption)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<char *>(caption);
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void InitSectorList(HWND list)
{
    SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_REPORT);
    const LPARAM extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    // The Info column takes the rest of the width the list has once a scan
    // has filled it past its height, that is less its vertical scroll bar:
    // sized to the empty list, the columns would be wider than that and a
    // horizontal scroll bar would appear although the text fits.
    RECT client;
    GetClientRect(list, &client);
    const int rowsWidth = client.right - GetSystemMetrics(SM_CXVSCROLL);
    InsertColumn(list, 0, ADDRESS_COLUMN_WIDTH, "Sector");
    InsertColumn(list, 1, rowsWidth - ADDRESS_COLUMN_WIDTH, "Info");
}

void ClearSectorList(HWND list)
{
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

void AddSectorListItem(HWND list, int address, const char *info)
{
    char text[ADDRESS_FORMAT_SIZE];
    _ltoa(address, text, 10);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = GetSectorListCount(list);   // appended: no sorting
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = lstrlenA(text);
    const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    SetSectorListItemInfo(list, row, info);
}

void RefreshSectorList(HWND list)
{
    // The message loop is not running while a pass walks the file, so the
    // list is made to repaint here and now.
    SendMessageA(list, LVM_REDRAWITEMS, 0, GetSectorListCount(list) - 1);
    UpdateWindow(list);
}

int GetSectorListCount(HWND list)
{
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

bool IsSectorListItemChecked(HWND list, int index)
{
    // State image 1 is the empty box, 2 the ticked one.
    const UINT state = static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK));
    return ((state & LVIS_STATEIMAGEMASK) >> 12) != 1;
}

int GetSectorListItemAddress(HWND list, int index)
{
    char text[ADDRESS_TEXT_SIZE] = "";
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = ADDRESS_TEXT_SIZE;
    SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return static_cast<int>(atol(text));
}

void SetSectorListItemInfo(HWND list, int index, const char *info)
{
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = const_cast<char *>(info);
    SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
}
