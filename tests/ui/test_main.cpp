// The dialog suites run in one thread of one process, as the program does:
// common controls, the class "Dravonis" and AppInstance are set up once, as
// AppMain sets them up, before any test creates a dialog.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "ui.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    AppInstance = GetModuleHandleA(NULL);
    RegisterMainWindowClass(AppInstance);
    return RUN_ALL_TESTS();
}
