// Tooltips of the four buttons: one tooltip control that subclasses each
// button, so it sees their mouse messages without help from the message loop.
#include "ui/ui.h"

#include <commctrl.h>

HWND CreateTooltipWindow(HWND owner, HINSTANCE instance)
{
    // TTS_ALWAYSTIP: the tips show also while the dialog is not active.
    return CreateWindowExA(0, TOOLTIPS_CLASSA, NULL, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, NULL, instance, NULL);
}

void AddTooltip(HWND owner, HWND tooltip, HWND control, const char *text)
{
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = NULL;
    tool.lpszText = const_cast<char *>(text);
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}
