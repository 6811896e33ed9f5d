// The window procedure of the main dialog: a table of the messages it
// handles, the dialog set-up, a table of the four commands, and the keyboard
// interface's messages (dialog_focus.cpp).
#include "ui/ui.h"

#include "resources/resource.h"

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
    ForgetSectorListPath();
    TooltipWindow = CreateTooltipWindow(dialog, AppInstance);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_BROWSE), TIP_BROWSE);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_SCAN), TIP_SCAN);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_REGENERATE), TIP_REGENERATE);
    AddTooltip(dialog, TooltipWindow, GetDlgItem(dialog, IDC_INFO), TIP_INFO);
    SetFocus(GetDlgItem(dialog, IDC_PATH));
    RememberFocus(dialog, GetDlgItem(dialog, IDC_PATH));
    return 0;   // keeps the focus where it was just put
}

// The whole wParam is compared, so only a button click (notification code 0)
// of one of the four buttons runs a command: IDOK, IDCANCEL (the Escape key)
// and the path field's notifications do nothing.
LRESULT OnCommand(HWND dialog, WPARAM wParam, LPARAM)
{
    // A command's message boxes take the focus away; it comes back to the
    // control that had it when the command began.
    RememberDialogFocus(dialog);
    const int code = static_cast<int>(wParam);
    for (const Command &command : CommandTable) {
        if (command.id == code) {
            command.run(dialog);
            break;
        }
    }
    return 0;
}

LRESULT OnEraseBackground(HWND dialog, WPARAM wParam, LPARAM)
{
    PaintBackground(dialog, reinterpret_cast<HDC>(wParam));
    return 1;
}

LRESULT OnCtlColorStatic(HWND, WPARAM wParam, LPARAM)
{
    return reinterpret_cast<LRESULT>(ColourStaticText(reinterpret_cast<HDC>(wParam)));
}

// Tab and Shift+Tab reach the dialog as WM_NEXTDLGCTL from the dialog
// manager (IsDialogMessageA): wParam 0 for the next control, nonzero for the
// previous one; or, with a nonzero low word of lParam, wParam is the control.
LRESULT OnNextDialogControl(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    HWND control;
    if (LOWORD(lParam) != 0) {
        control = reinterpret_cast<HWND>(wParam);
    } else {
        HWND focus = GetFocus();
        control = GetNextDlgTabItem(dialog, IsChild(dialog, focus) ? focus : NULL, wParam != 0);
    }
    MoveDialogFocus(dialog, control);
    return 0;
}

// Enter presses the default button: the dialog manager asks which it is.
LRESULT OnGetDefaultId(HWND, WPARAM, LPARAM)
{
    return MAKELRESULT(DefaultButtonId(), DC_HASDEFID);
}

// Deactivated (a message box opened, or another window was chosen): keep the
// focused control. Activated again: give it the focus back, where
// DefWindowProcA would put it on the dialog's frame.
LRESULT OnActivate(HWND dialog, WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == WA_INACTIVE)
        RememberDialogFocus(dialog);
    else if (!IsIconic(dialog))
        RestoreDialogFocus(dialog);
    return 0;
}

// The frame itself never keeps the focus: it goes on to the remembered control.
LRESULT OnSetFocus(HWND dialog, WPARAM, LPARAM)
{
    RestoreDialogFocus(dialog);
    return 0;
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
    {WM_NEXTDLGCTL, OnNextDialogControl},
    {DM_GETDEFID, OnGetDefaultId},
    {WM_ACTIVATE, OnActivate},
    {WM_SETFOCUS, OnSetFocus},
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
