// The dialog's look: the background bitmap under the whole client area, navy
// static text straight on it, and the icon of the browse button.
#include "ui.h"

#include "resource.h"

static const COLORREF STATIC_TEXT_COLOUR = RGB(0, 0, 128);   // navy

BOOL DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap)
{
    HDC memory = CreateCompatibleDC(dc);
    if (memory == NULL)
        return 0;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    SetMapMode(memory, GetMapMode(dc));
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    POINT size = {info.bmWidth, info.bmHeight};
    DPtoLP(dc, &size, 1);
    BitBlt(dc, x, y, size.x, size.y, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    return DeleteDC(memory);
}

// Loaded afresh for every erase; the class background brush is never used.
void PaintBackground(HDC dc)
{
    HBITMAP bitmap = LoadBitmapA(AppInstance, MAKEINTRESOURCEA(IDB_BACKGROUND));
    if (bitmap == NULL)
        return;
    DrawBitmap(dc, 0, 0, bitmap);
    DeleteObject(bitmap);
}

// No background box of its own: the bitmap shows behind the letters.
HBRUSH ColourStaticText(HDC dc)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, STATIC_TEXT_COLOUR);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// The button has BS_ICON, so the icon stands in for its text "...". The icon
// stays loaded as long as the dialog lives.
void SetBrowseButtonIcon(HWND dialog)
{
    HANDLE icon = LoadImageA(AppInstance, MAKEINTRESOURCEA(IDI_BROWSE), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
    SendDlgItemMessageA(dialog, IDC_BROWSE, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}
