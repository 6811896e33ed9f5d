// Process entry of Dravonis.exe. The runtime has set itself up; this takes
// the command line as the system gives it, splits off the program name and
// runs the dialog, whose result becomes the exit status.
#include <stdlib.h>

#include "ui/ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    exit(AppMain(GetModuleHandleA(NULL), NULL, SkipProgramName(GetCommandLineA()), SW_SHOWNORMAL));
}
