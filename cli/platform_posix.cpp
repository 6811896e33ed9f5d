// POSIX side of platform.h.
#include "cli/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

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

bool GuardStandardStreams()
{
    // In order, so that open() hands out the lowest free number: the one
    // that is closed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            return false;
        if (opened != fd) {
            const bool moved = dup2(opened, fd) == fd;
            close(opened);
            if (!moved)
                return false;
        }
    }
    return true;
}

void CatchStopRequests()
{
    signal(SIGPIPE, SIG_IGN);
    // A file size limit (ulimit -f) reached: the write fails with EFBIG, as
    // on a full disk, and the command stops the documented way (the file
    // under its temporary name deleted), rather than dying mid-file.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a write to standard output blocked on a full pipe goes on
    // after the signal, rather than failing as if the output were lost.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested()
{
    return stopRequested != 0;
}

void ForgetStopRequest()
{
    stopRequested = 0;
}

std::vector<std::string> ProgramArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool WriteText(std::FILE *stream, const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}
