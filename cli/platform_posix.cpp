// POSIX side of platform.h.
#include "platform.h"

#include <signal.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int)
{
    stopRequested = 1;
}
} // namespace

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void SetUpStandardOutput()
{
    // The C library already buffers fully for files and pipes and by lines
    // on a terminal.
}

bool StdoutFlushEachLine()
{
    return false;
}

void CatchStopRequests()
{
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART is needed: the file layer retries interrupted calls.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested()
{
    return stopRequested != 0;
}
