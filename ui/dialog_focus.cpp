// The keyboard focus of the main dialog. MainWndProc hands what it does not
// handle to DefWindowProcA, not to the dialog manager's default procedure,
// so the little of that procedure the keyboard interface relies on is done
// here: moving the focus for Tab and Shift+Tab, the default-button look that
// follows it, and the control that gets the focus back when the dialog is
// active again (after a message box, or on switching back to it).
#include "ui/ui.h"

#include "resources/resource.h"

// The button that Enter presses wherever the focus is not on a push button:
// Scan, the template's BS_DEFPUSHBUTTON.
enum { DEFAULT_BUTTON_ID = IDC_SCAN };

// The last control of the dialog that had the focus lives in the dialog's
// DWLP_USER slot, one of the extra window bytes every dialog window has.
static HWND RememberedFocus(HWND dialog)
{
    return reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, DWLP_USER));
}

static bool IsPushButton(HWND control)
{
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

int DefaultButtonId()
{
    return DEFAULT_BUTTON_ID;
}

void RememberFocus(HWND dialog, HWND control)
{
    if (control != NULL && IsChild(dialog, control))
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(control));
}

void RememberDialogFocus(HWND dialog)
{
    RememberFocus(dialog, GetFocus());
}

void RestoreDialogFocus(HWND dialog)
{
    HWND control = RememberedFocus(dialog);
    if (control == NULL || !IsChild(dialog, control) || !IsWindowVisible(control) || !IsWindowEnabled(control))
        control = GetNextDlgTabItem(dialog, NULL, FALSE);
    if (control != NULL)
        SetFocus(control);
}

// A focused push button looks like the default button (it is the one Enter
// presses); with the focus anywhere else, the default button has that look.
void ShowDefaultButtonFor(HWND dialog, HWND focus)
{
    HWND look = (focus != NULL && IsPushButton(focus)) ? focus : GetDlgItem(dialog, DEFAULT_BUTTON_ID);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) {
        const LRESULT code = SendMessageA(child, WM_GETDLGCODE, 0, 0);
        if (child == look && (code & DLGC_UNDEFPUSHBUTTON))
            SendMessageA(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        else if (child != look && (code & DLGC_DEFPUSHBUTTON))
            SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

void MoveDialogFocus(HWND dialog, HWND control)
{
    if (control == NULL || !IsChild(dialog, control))
        return;
    // An edit field entered from the keyboard has its text selected, so that
    // typing replaces it.
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    ShowDefaultButtonFor(dialog, control);
    RememberFocus(dialog, control);
}
