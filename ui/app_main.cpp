// Start of the dialog application: window class, dialog, message loop.
#include "ui/ui.h"

#include <commctrl.h>

#include "resources/resource.h"

HINSTANCE AppInstance;
HWND TooltipWindow;

static const char MAIN_CLASS[] = "Dravonis";
static const char TEXT_NO_DIALOG[] = "The main window could not be created.";

const char *SkipProgramName(const char *commandLine)
{
    const char *p = commandLine;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p != '\0' && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    return p;
}

void RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = DLGWINDOWEXTRA;   // a dialog's window needs these
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                               16, 16, LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = MAIN_CLASS;
    RegisterClassExA(&wc);
}

HWND CreateMainDialog(HINSTANCE instance)
{
    // MainWndProc is the class's window procedure, so every message reaches
    // it directly; as dialog procedure it is never called.
    return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), NULL,
                              reinterpret_cast<DLGPROC>(reinterpret_cast<void *>(MainWndProc)), 0);
}

void InitApplication(HINSTANCE instance)
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    RegisterMainWindowClass(instance);
    AppInstance = instance;
}

int AppMain(HINSTANCE instance, HINSTANCE /*previous*/, const char * /*commandLine*/, int show)
{
    InitApplication(instance);
    HWND dialog = CreateMainDialog(instance);
    if (dialog == NULL) {
        // Without a window there is nothing to close, so the message loop
        // would never end: say so and stop instead.
        MessageBoxA(NULL, TEXT_NO_DIALOG, CAPTION_ERROR, MB_ICONHAND);
        return 1;
    }
    ShowWindow(dialog, show);

    MSG message = {};
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
