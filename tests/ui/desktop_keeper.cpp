// Keeps Wine's desktop process alive while tools/test-win32.sh runs the
// suites. Wine ends that process a second after the last window program of
// the prefix has gone, and the next window program starts it again, as its
// child: the restart costs seconds, and under CTest the new desktop process
// holds the test's output pipe open until it ends in turn, so every dialog
// test would wait for it. A thread with a window is a user of the desktop;
// this one has a message-only window, which nobody sees and which never takes
// the focus, and waits until the script ends it.
#include <windows.h>

int main()
{
    HWND window = CreateWindowExA(0, "STATIC", "desktop keeper", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  GetModuleHandleA(NULL), NULL);
    if (window == NULL)
        return 1;
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
