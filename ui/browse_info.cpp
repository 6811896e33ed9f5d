// The two small commands: Browse (choose the image file) and Info.
#include "ui.h"

#include <commdlg.h>

#include "resource.h"

static const char IMAGE_FILTER[] = "PSX RAW CD Image (*.bin)\0*.BIN\0All Files (*.*)\0*.*\0";

static const char INFO_TEXT[] = "Info not yet available. Please visit my web site: https://dravonis.example.org/.";

// The chooser opens with ImagePath as its initial name: the path last read
// by Scan or Regenerate, or last chosen here.
void BrowseForImage(HWND dialog)
{
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    chooser.hwndOwner = dialog;
    chooser.lpstrFilter = IMAGE_FILTER;
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = ImagePath;
    chooser.nMaxFile = IMAGE_PATH_SIZE;
    chooser.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    chooser.lpstrDefExt = "BIN";
    if (GetOpenFileNameA(&chooser) == 0)
        return;   // cancelled or failed: the path field keeps its text
    SetDlgItemTextA(dialog, IDC_PATH, ImagePath);
}

void ShowInfo(HWND dialog)
{
    MessageBoxA(dialog, INFO_TEXT, "Info", MB_OK);
}
