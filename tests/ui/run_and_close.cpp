// Whole-program check: starts Dravonis.exe, waits for its window, closes it
// as the close box does, and expects the process to end with status 0.
// Usage: run_and_close <path of Dravonis.exe>
#include <windows.h>

#include <stdio.h>
#include <string>

// Starts the given program, polls for its main window, posts WM_CLOSE and turns the outcome into
// this process's own exit status: 0 for success, 1 with a printed reason for a failure.
static int Fail(const char *what)
{
    printf("FAILED: %s\n", what);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return Fail("usage: run_and_close <Dravonis.exe>");
    std::string program = argv[1];
    if (!program.empty() && program[0] == '/')
        program = "Z:" + program;   // a Unix path, under Wine's root drive

    // The quotes keep a path with spaces in one piece.
    std::string commandLine = "\"" + program + "\" ignored arguments";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return Fail("the program does not start");

    HWND window = NULL;
    // Up to 300 tries, 100 ms apart.
    for (int waited = 0; waited < 30000 && window == NULL; waited += 100) {
        HWND found = FindWindowA("Dravonis", "Dravonis 1.0b");
        DWORD owner = 0;
        // The process id must match, so that a window of another running copy is not taken for
        // this one's.
        if (found && GetWindowThreadProcessId(found, &owner) && owner == process.dwProcessId &&
            IsWindowVisible(found))
            window = found;
        else
            Sleep(100);
    }
    if (window == NULL) {
        // Ends the child, so that a failed run leaves no process behind.
        TerminateProcess(process.hProcess, 99);
        return Fail("no visible window \"Dravonis 1.0b\" of class \"Dravonis\"");
    }
    printf("window shown\n");

    PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        return Fail("the process did not end after WM_CLOSE");
    }
    // Starts as a failure, in case the exit code cannot be read.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    printf("exit status %lu\n", static_cast<unsigned long>(status));
    return status == 0 ? 0 : Fail("exit status not 0");
}
