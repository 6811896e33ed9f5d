// The window procedure of the main dialog: a table of the messages it
// handles, the dialog set-up and a table of the four commands.
#include "ui.h"

#include "resource.h"

namespace {

const char TIP_BROWSE[] = "Choose a RAW CD image file";
const char TIP_SCAN[] = "Scan file looking for bad EDC/ECC";
const char TIP_REGENERATE[] = "Rebuild bad EDC/ECC";
const char TIP_INFO[] = "Full info about this tool";

void RunScan(HWND dialog)
{
    DialogHost host(dialog);
    ScanImage(host);
}

void RunRegenerate(HWND dialog)
{
    DialogHost host(dialog);
    RegenerateSectors(host);
}

struct Command {
    int id;
    void (*run)(HWND dialog);
};

const Command CommandTable[] = {
    {IDC_BROWSE, BrowseForImage},
    {IDC_SCAN, RunScan},
    {IDC_REGENERATE, RunRegenerate},
    {IDC_INFO, ShowInfo},
};

LRESULT OnInitDialog(HWND dialog, WPARAM, LPARAM)
{
    SetBrowseButtonIcon(dialog);
    InitSectorList(GetDlgItem(dialog, IDC_SECTORLIST));
    TooltipWindow = CreateTooltipWindow(dialog, AppInstance);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_BROWSE), TIP_BROWSE);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_SCAN), TIP_SCAN);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_REGENERATE), TIP_REGENERATE);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_INFO), TIP_INFO);
    SetFocus(GetDlgItem(dialog, IDC_PATH));
    return 0;   // keeps the focus where it was just put
}

// The whole wParam is compared, so only a button click (notification code 0)
// of one of the four buttons runs a command: IDOK, IDCANCEL (the Escape key)
// and the path field's notifications do nothing.
LRESULT OnCommand(HWND dialog, WPARAM wParam, LPARAM)
{
    const int code = static_cast<int>(wParam);
    for (const Command &command : CommandTable) {
        if (command.id == code) {
            command.run(dialog);
            break;
        }
    }
    return 0;
}

LRESULT OnEraseBackground(HWND, WPARAM wParam, LPARAM)
{
    PaintBackground(reinterpret_cast<HDC>(wParam));
    return 1;
}

LRESULT OnCtlColorStatic(HWND, WPARAM wParam, LPARAM)
{
    return reinterpret_cast<LRESULT>(ColourStaticText(reinterpret_cast<HDC>(wParam)));
}

LRESULT OnDestroy(HWND, WPARAM, LPARAM)
{
    PostQuitMessage(0);
    return 0;
}

struct MessageHandler {
    UINT message;
    LRESULT (*handle)(HWND window, WPARAM wParam, LPARAM lParam);
};

const MessageHandler MessageTable[] = {
    {WM_INITDIALOG, OnInitDialog},
    {WM_COMMAND, OnCommand},
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_CTLCOLORSTATIC, OnCtlColorStatic},
    {WM_DESTROY, OnDestroy},
};

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (const MessageHandler &handler : MessageTable) {
        if (handler.message == message)
            return handler.handle(window, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
