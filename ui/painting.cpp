// The dialog's look: the background bitmap under the whole client area, navy
// static text straight on it, and the icon of the browse button.
#include "ui/ui.h"

#include "resources/resource.h"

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

// Where the client area is larger than the bitmap (another dialog font,
// another DPI) the picture goes on: its right-most column is drawn out to the
// right edge, and its last two rows, one stripe light and one dark, repeat
// down to the bottom edge. The stripes run across, so they continue without
// a seam, and no strip is left black or unpainted. In device units: the
// dialog's erase DC keeps the default mapping mode.
static void ContinueBitmap(HDC dc, HBITMAP bitmap, int clientWidth, int clientHeight)
{
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    const int width = info.bmWidth, height = info.bmHeight;
    if ((clientWidth <= width && clientHeight <= height) || width < 1 || height < 2)
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == NULL)
        return;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
    const int extraWidth = clientWidth - width;
    if (extraWidth > 0)
        StretchBlt(dc, width, 0, extraWidth, height, memory, width - 1, 0, 1, height, SRCCOPY);
    for (int y = height; y < clientHeight; y += 2) {
        BitBlt(dc, 0, y, width, 2, memory, 0, height - 2, SRCCOPY);
        if (extraWidth > 0)
            StretchBlt(dc, width, y, extraWidth, 2, memory, width - 1, height - 2, 1, 2, SRCCOPY);
    }
    SetStretchBltMode(dc, previousMode);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

// Loaded afresh for every erase; the class background brush is never used.
// At the designed size (8-point MS Sans Serif at 96 dpi) the bitmap covers
// the client area exactly.
void PaintBackground(HWND window, HDC dc)
{
    HBITMAP bitmap = LoadBitmapA(AppInstance, MAKEINTRESOURCEA(IDB_BACKGROUND));
    if (bitmap == NULL)
        return;
    DrawBitmap(dc, 0, 0, bitmap);
    RECT client;
    GetClientRect(window, &client);
    ContinueBitmap(dc, bitmap, client.right, client.bottom);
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
