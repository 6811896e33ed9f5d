// Runs the built dravonis-cli as a separate process and reads back what it
// printed; plus a strict reader for the JSON lines it prints.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CliRun {
    int status;  // exit status, or -1 if it did not exit normally
    std::string out;
    std::string err;
};

// Standard output and error go to files (never a terminal), standard input
// is /dev/null.
CliRun RunCli(const std::vector<std::string> &args);
// The same with standard output sent to stdoutPath (such as /dev/full).
CliRun RunCliWithOutputTo(const std::vector<std::string> &args, const std::string &stdoutPath);

// How a run's standard output or error is given to it.
enum class Stream {
    CAPTURED,     // a file, read back into CliRun
    CLOSED,       // no descriptor at all (`>&-`)
    BROKEN_PIPE,  // a pipe whose reader has gone (`| head -1`, once head has its line)
};
// The program with SIGPIPE at its default action, as a shell starts it.
CliRun RunCliWithStreams(const std::vector<std::string> &args, Stream out, Stream err);

// Any program the same way: words[0] is its path or a name found in PATH
// (status 127 when there is none).
CliRun RunProgram(const std::vector<std::string> &words);

// The same in two steps, for a run that goes on while the test does more.
struct CliProcess;
CliProcess *StartCli(const std::vector<std::string> &args, const std::string &stdoutPath = "");
int CliPid(const CliProcess *process);
// The same with standard output (fd 1) or error (fd 2) a pipe that is full
// before the program starts: its first write there blocks, so it cannot get
// past that point, nor end, until FinishCli reads the pipe. Tests wait on
// that, not on how fast the program runs. FinishCli gives back what it
// wrote there, as it would have been captured.
CliProcess *StartCliHeld(const std::vector<std::string> &args, int heldFd);
CliRun FinishCli(CliProcess *process);  // waits for it and frees it

std::vector<std::string> Lines(const std::string &text);

// One JSON object of strings, numbers, true, false, null, arrays of strings
// and objects of the same, as a map from key to its value's text (strings
// unquoted, \" and \\ read, \uXXXX kept as written, arrays as "a,b", a
// nested object's members as "outer.inner"). False when the line is not
// exactly one such object.
bool ParseJsonObject(const std::string &line, std::map<std::string, std::string> &fields);
