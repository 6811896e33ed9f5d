// The few things the command-line program needs from the operating system
// beyond the engine's file layer. One implementation per platform:
// platform_posix.cpp and platform_win32.cpp.
#ifndef DRAVONIS_CLI_PLATFORM_H
#define DRAVONIS_CLI_PLATFORM_H

// True when standard error is an interactive terminal (a progress line is
// worth drawing there, and only there).
bool StderrIsTerminal();

// Standard output fully buffered when it is no console, and flushed after
// each line on a console (see StdoutFlushEachLine). Call before printing.
void SetUpStandardOutput();
// True when each line must be flushed by the program itself.
bool StdoutFlushEachLine();

// From now on SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows) only
// ask the program to stop: StopRequested() turns true, and the command
// finishes the sector at hand, stops and gives its account. Each call
// starts with no stop requested.
void CatchStopRequests();
bool StopRequested();

#endif
