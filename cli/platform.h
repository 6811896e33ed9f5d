// The few things the command-line program needs from the operating system
// beyond the engine's file layer. One implementation per platform:
// platform_posix.cpp and platform_win32.cpp.
#ifndef DRAVONIS_CLI_PLATFORM_H
#define DRAVONIS_CLI_PLATFORM_H

#include <cstdio>
#include <string>
#include <vector>

// The words after the program's name. On Windows they are taken from the
// system in UTF-16 and kept as UTF-8, so that any name given arrives whole
// (argv holds them in the ANSI code page, with '?' for what it lacks); on
// POSIX they are argv's bytes.
std::vector<std::string> ProgramArguments(int argc, char **argv);

// Writes text (UTF-8) to stdout or stderr. A Windows console gets it through
// WriteConsoleW, so that names show as they are whatever the console's code
// page; a file or pipe, and every POSIX stream, gets its bytes. False when
// the write failed.
bool WriteText(std::FILE *stream, const std::string &text);

// True when standard error is an interactive terminal (a progress line is
// worth drawing there, and only there).
bool StderrIsTerminal();

// Standard output fully buffered when it is no console, and flushed after
// each line on a console (see StdoutFlushEachLine). Call before printing.
void SetUpStandardOutput();
// True when each line must be flushed by the program itself.
bool StdoutFlushEachLine();

// Makes descriptors 0, 1 and 2 safe before any file is opened: each one
// that is closed is opened onto the null device. Otherwise the image would
// be given one of those numbers, and the report printed on standard output
// (or the notes on standard error) would be written into it. False when
// that could not be done; nothing may be opened then.
bool GuardStandardStreams();

// From now on SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows) only
// ask the program to stop: StopRequested() turns true, and the command
// finishes the sector at hand, stops and gives its account. A write to a
// closed pipe fails as a write (it does not kill the program with SIGPIPE),
// so that a command reading into `head` still flushes the image and says
// what it did; a write past the file size limit (SIGXFSZ) fails as a full
// disk does. main calls this first of all, so a request is never lost or
// fatal, whenever it comes; calling it again changes nothing.
void CatchStopRequests();
bool StopRequested();
// Forgets a stop request: for running commands one after another in one
// process (the tests do).
void ForgetStopRequest();

#endif
