// The dialog suites run in one thread of one process, as the program does:
// common controls, the class "Dravonis" and AppInstance are set up once, as
// AppMain sets them up, before any test creates a dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/ui.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitApplication(GetModuleHandleA(NULL));
    return RUN_ALL_TESTS();
}
