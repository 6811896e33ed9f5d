// The two small commands: Browse (choose the image file) and Info.
#include "ui/ui.h"

#include <cderr.h>
#include <commdlg.h>

#include "resources/resource.h"

static const char IMAGE_FILTER[] = "PSX RAW CD Image (*.bin)\0*.BIN\0All Files (*.*)\0*.*\0";

static const char INFO_TEXT[] = "Info not yet available. Please visit my web site: https://dravonis.example.org/.";

// The chooser's own buffer, roomier than any path it gives back (MAX_PATH),
// so that a path too long for ImagePath comes back whole and is refused
// here, with a message, rather than failing in the chooser.
enum { CHOSEN_PATH_SIZE = 1024 };

static const char TEXT_PATH_TOO_LONG[] = "The path of the chosen file is too long: at most 255 characters.";
static const char TEXT_CHOOSER_FAILED[] = "The file chooser could not be opened.";

static void ShowBrowseError(HWND dialog, const char *text)
{
    MessageBoxA(dialog, text, CAPTION_ERROR, MB_ICONHAND);
}

// The chooser opens with ImagePath as its initial name: the path last read
// by Scan or Regenerate, or last chosen here. It writes into a buffer of its
// own (a chooser that fails may leave its buffer half-written), and only a
// path that fits goes on to ImagePath and the path field.
void BrowseForImage(HWND dialog)
{
    char chosen[CHOSEN_PATH_SIZE];
    lstrcpynA(chosen, ImagePath, sizeof chosen);
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    chooser.hwndOwner = dialog;
    chooser.lpstrFilter = IMAGE_FILTER;
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = chosen;
    chooser.nMaxFile = sizeof chosen;
    chooser.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    chooser.lpstrDefExt = "BIN";
    if (GetOpenFileNameA(&chooser) == 0) {
        // Cancelled (no error): the path field keeps its text, silently.
        const DWORD error = CommDlgExtendedError();
        if (error == FNERR_BUFFERTOOSMALL)
            ShowBrowseError(dialog, TEXT_PATH_TOO_LONG);
        else if (error != 0)
            ShowBrowseError(dialog, TEXT_CHOOSER_FAILED);
        return;
    }
    if (lstrlenA(chosen) >= IMAGE_PATH_SIZE) {
        ShowBrowseError(dialog, TEXT_PATH_TOO_LONG);
        return;
    }
    lstrcpyA(ImagePath, chosen);
    SetDlgItemTextA(dialog, IDC_PATH, ImagePath);
}

void ShowInfo(HWND dialog)
{
    MessageBoxA(dialog, INFO_TEXT, "Info", MB_OK);
}
