// The dialog after a scan of the damaged sample image, left on screen for a
// screenshot. Prints "ready <left> <top> <width> <height>" (the window on the
// screen) once the scan is done, then runs until the window is closed.
#include <windows.h>

#include <stdio.h>

#include "dialog_harness.h"
#include "resources/resource.h"
#include "test_images.h"
#include "ui/ui.h"

int main()
{
    InitApplication(GetModuleHandleA(NULL));

    TempFolder folder("C:\\Images");
    const std::string path = WriteImage(folder, "damaged.bin", DamagedImage().Bytes());
    MainDialog dialog;
    {
        BoxCatcher catcher;   // answers "Scanning completed."
        dialog.TypePath(path);
        dialog.Press(IDC_SCAN);
    }
    dialog.Tick(0);
    dialog.Tick(2);
    SetFocus(dialog.list());
    RedrawWindow(dialog.window(), NULL, NULL, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    RECT r;
    GetWindowRect(dialog.window(), &r);
    printf("ready %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    fflush(stdout);

    MSG message;
    while (IsWindow(dialog.window()) && GetMessageA(&message, NULL, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog.window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return 0;
}
