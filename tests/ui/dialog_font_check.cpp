// Checks, before the pixel tests, that the dialog gets the font it was
// designed for: 8-point MS Sans Serif, whose dialog base units of 6 x 13
// pixels make the client area the 320 x 262 pixels of the background bitmap.
// With any other font every pixel position in those tests is off, so this
// says in one line which font the dialog got instead. Exit status 0 or 1.
#include <windows.h>

#include <stdio.h>

#include "resources/resource.h"
#include "ui/ui.h"

enum { WANT_BASE_X = 6, WANT_BASE_Y = 13 };

int main()
{
    InitApplication(GetModuleHandleA(NULL));
    HWND dialog = CreateMainDialog(AppInstance);
    if (dialog == NULL) {
        printf("the main dialog could not be created\n");
        return 1;
    }

    // Four horizontal and eight vertical dialog units are one base unit each.
    RECT units = {0, 0, 4, 8};
    MapDialogRect(dialog, &units);

    char face[LF_FACESIZE] = "";
    TEXTMETRICA metrics = {};
    HDC dc = GetDC(dialog);
    // The dialog manager hands the template's font to every control.
    HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDC_PATH, WM_GETFONT, 0, 0));
    HGDIOBJ previous = SelectObject(dc, font);
    GetTextFaceA(dc, sizeof face, face);
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(dialog, dc);
    DestroyWindow(dialog);

    const bool bitmapFont = (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) == 0;
    if (units.right == WANT_BASE_X && units.bottom == WANT_BASE_Y) {
        printf("dialog base units %ld x %ld, font \"%s\"\n", units.right, units.bottom, face);
        return 0;
    }
    printf("dialog base units are %ld x %ld, not %d x %d: the dialog font \"MS Sans Serif\" resolved to "
           "\"%s\" (%s, average width %ld, height %ld), not Wine's 8-point bitmap font sserife.fon\n",
           units.right, units.bottom, WANT_BASE_X, WANT_BASE_Y, face, bitmapFont ? "bitmap" : "outline",
           metrics.tmAveCharWidth, metrics.tmHeight);
    return 1;
}
