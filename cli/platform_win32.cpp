// Win32 side of platform.h.
#include "cli/platform.h"
#include "engine/wide_path.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace {
volatile LONG stopRequested = 0;
bool stdoutIsConsole = false;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        InterlockedExchange(&stopRequested, 1);
        return TRUE;
    }
    return FALSE;
}

bool IsConsole(DWORD which)
{
    // A console answers GetConsoleMode; pipes, files and NUL do not.
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
} // namespace

bool StderrIsTerminal()
{
    return IsConsole(STD_ERROR_HANDLE);
}

void SetUpStandardOutput()
{
    // The runtime writes each line unbuffered whenever standard output is a
    // character device (the console, but also NUL): slow for long listings.
    // Its line buffering is full buffering, so a console gets a buffer and
    // an explicit flush per line instead.
    stdoutIsConsole = IsConsole(STD_OUTPUT_HANDLE);
    std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

bool StdoutFlushEachLine()
{
    return stdoutIsConsole;
}

bool GuardStandardStreams()
{
    // Files are opened as handles of their own, never as the C runtime's
    // descriptors 0 to 2, so a closed standard stream cannot become one.
    return true;
}

void CatchStopRequests()
{
    static bool installed = false;
    if (!installed)
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    installed = true;
}

bool StopRequested()
{
    return InterlockedCompareExchange(&stopRequested, 0, 0) != 0;
}

void ForgetStopRequest()
{
    InterlockedExchange(&stopRequested, 0);
}

std::vector<std::string> ProgramArguments(int, char **)
{
    std::vector<std::string> words;
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return words;
    for (int i = 1; i < count; ++i)
        words.push_back(Utf8OfWide(wide[i]));
    LocalFree(wide);
    return words;
}

bool WriteText(std::FILE *stream, const std::string &text)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (!IsConsole(which))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // Whatever the runtime still holds goes first, in its order.
    std::fflush(stream);
    const std::wstring wide = WideOfUtf8(text);
    const wchar_t *at = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(GetStdHandle(which), at, left, &written, nullptr) || written == 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}
