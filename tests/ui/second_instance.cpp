// Two Dravonis.exe processes on one image. The first scans it and, while its
// "Scanning completed." box shows, still holds the file; a second one's Scan
// is then refused with "Error opening file." and leaves its list empty. The
// first one's list keeps its rows, and once its box is dismissed the second
// one scans the image like the first.
// Usage: second_instance <path of Dravonis.exe>
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <string>

#include "resources/resource.h"
#include "test_images.h"

namespace {

int Fail(const std::string &what)
{
    printf("FAILED: %s\n", what.c_str());
    return 1;
}

struct Instance {
    PROCESS_INFORMATION process = {};
    HWND window = NULL;
};

bool Start(const std::string &program, Instance &instance)
{
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(program.c_str(), commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &instance.process))
        return false;
    for (int waited = 0; waited < 30000; waited += 50) {
        HWND found = NULL;
        while ((found = FindWindowExA(NULL, found, "Dravonis", NULL)) != NULL) {
            DWORD owner = 0;
            if (GetWindowThreadProcessId(found, &owner) && owner == instance.process.dwProcessId &&
                IsWindowVisible(found)) {
                instance.window = found;
                return true;
            }
        }
        Sleep(50);
    }
    return false;
}

struct BoxSearch {
    DWORD processId;
    HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    BoxSearch *search = reinterpret_cast<BoxSearch *>(param);
    char className[32] = "";
    DWORD owner = 0;
    GetClassNameA(window, className, sizeof className);
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) && strcmp(className, "#32770") == 0) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

// Presses Scan in the instance and waits for its first message box; returns
// "caption: text", or "" when none shows.
std::string ScanAndReadBox(Instance &instance, HWND &box)
{
    PostMessageA(instance.window, WM_COMMAND, MAKEWPARAM(IDC_SCAN, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(instance.window, IDC_SCAN)));
    BoxSearch search = {instance.process.dwProcessId, NULL};
    for (int waited = 0; waited < 30000 && search.box == NULL; waited += 50) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.box == NULL)
            Sleep(50);
    }
    box = search.box;
    if (box == NULL)
        return "";
    char caption[64] = "", text[256] = "";
    GetWindowTextA(box, caption, sizeof caption);
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // a message box's text control
    return std::string(caption) + ": " + text;
}

// Dismisses a box and waits until it is gone.
void Dismiss(HWND box)
{
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    for (int waited = 0; waited < 10000 && IsWindow(box); waited += 50)
        Sleep(50);
}

int Rows(const Instance &instance)
{
    return static_cast<int>(SendMessageA(GetDlgItem(instance.window, IDC_SECTORLIST), LVM_GETITEMCOUNT, 0, 0));
}

// Closes the window and expects the process to end with status 0.
bool Close(Instance &instance)
{
    PostMessageA(instance.window, WM_CLOSE, 0, 0);
    DWORD status = 1;
    const bool ended = WaitForSingleObject(instance.process.hProcess, 30000) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(instance.process.hProcess, &status);
    if (!ended)
        TerminateProcess(instance.process.hProcess, 99);
    CloseHandle(instance.process.hThread);
    CloseHandle(instance.process.hProcess);
    return ended && status == 0;
}

int Run(const std::string &program)
{
    TempFolder folder;
    const std::vector<uint8_t> bytes = DamagedImage().Bytes();
    const std::string image = WriteImage(folder, "shared.bin", bytes);
    const std::string expected = "Dravonis: Scanning completed.";

    Instance first, second;
    if (!Start(program, first) || !Start(program, second))
        return Fail("the program does not start twice");
    for (Instance *instance : {&first, &second})
        SendMessageA(GetDlgItem(instance->window, IDC_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(image.c_str()));

    HWND firstBox = NULL, secondBox = NULL;
    std::string got = ScanAndReadBox(first, firstBox);
    if (got != expected)
        return Fail("first scan: \"" + got + "\"");
    printf("first instance holds the image behind \"%s\"\n", got.c_str());

    got = ScanAndReadBox(second, secondBox);
    if (got != "Error: Error opening file.")
        return Fail("second scan while the first holds the image: \"" + got + "\"");
    Dismiss(secondBox);
    printf("second instance refused: \"%s\"\n", got.c_str());
    if (Rows(second) != 0)
        return Fail("the refused scan left rows");

    Dismiss(firstBox);
    const int rows = Rows(first);
    if (rows != 4)
        return Fail("the first scan lists " + std::to_string(rows) + " rows, not 4");
    if (ReadFileBytes(image) != bytes)
        return Fail("the image changed");

    got = ScanAndReadBox(second, secondBox);
    if (got != expected)
        return Fail("second scan once the image is free: \"" + got + "\"");
    Dismiss(secondBox);
    if (Rows(second) != 4)
        return Fail("the second scan lists " + std::to_string(Rows(second)) + " rows, not 4");
    printf("second instance scans once the first lets go\n");

    if (!Close(first) || !Close(second))
        return Fail("an instance did not end with status 0");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return Fail("usage: second_instance <Dravonis.exe>");
    std::string program = argv[1];
    if (!program.empty() && program[0] == '/')
        program = "Z:" + program;  // a Unix path, under Wine's root drive
    const int status = Run(program);
    if (status == 0)
        printf("passed\n");
    return status;
}
