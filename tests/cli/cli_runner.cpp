/*
 * Runs a program in a forked child with its streams redirected, then collects its exit status and
 * output. The Start functions end in StartProgram, which hands back a heap CliProcess; FinishCli
 * takes ownership of it, so each started process goes to FinishCli once and is not used
 * afterwards. The two halves meet through the files "out" and "err" in the process's own
 * directory, or through a pipe filled beforehand. The JSON reader is separate: its methods advance
 * one shared position through the text, and the first false ends the parse.
 */
#include "cli_runner.h"

#include "image_builder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

struct CliProcess {
    // Kept with the process because StartProgram and FinishCli both derive the paths of "out" and
    // "err" from it.
    TempDir io;
    pid_t pid;
    int heldFd = -1;        // 1 or 2 when that stream is a held pipe
    int heldRead = -1;      // the test's end of it
    size_t heldFiller = 0;  // bytes put there before the program started
};

CliRun RunCli(const std::vector<std::string> &args)
{
    return FinishCli(StartCli(args));
}

namespace {

// Standard output to stdoutPath, or (empty) to a file of the run's own.
CliProcess *StartProgram(std::vector<std::string> words, const std::string &stdoutPath = "",
                         Stream out = Stream::CAPTURED, Stream err = Stream::CAPTURED, int heldFd = -1);

} // namespace

CliRun RunCliWithOutputTo(const std::vector<std::string> &args, const std::string &stdoutPath)
{
    return FinishCli(StartCli(args, stdoutPath));
}

CliRun RunCliWithStreams(const std::vector<std::string> &args, Stream out, Stream err)
{
    std::vector<std::string> words{DRAVONIS_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return FinishCli(StartProgram(words, "", out, err));
}

CliRun RunProgram(const std::vector<std::string> &words)
{
    return FinishCli(StartProgram(words));
}

// Valid only until FinishCli frees the process; -1 when fork failed.
int CliPid(const CliProcess *process)
{
    return process->pid;
}

CliProcess *StartCliHeld(const std::vector<std::string> &args, int heldFd)
{
    std::vector<std::string> words{DRAVONIS_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return StartProgram(words, "", Stream::CAPTURED, Stream::CAPTURED, heldFd);
}

CliProcess *StartCli(const std::vector<std::string> &args, const std::string &stdoutPath)
{
    std::vector<std::string> words{DRAVONIS_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return StartProgram(words, stdoutPath);
}

namespace {

// Makes fd what setup asks for, in the child before exec. False on failure.
bool SetUpStream(int fd, Stream setup)
{
    if (setup == Stream::CLOSED)
        return close(fd) == 0;
    if (setup == Stream::BROKEN_PIPE) {
        // With fd 1 closed and fd 2 broken, pipe() reuses number 1 for its read end; closing both
        // ends below leaves 1 closed again. Once ends[0] is closed no reader remains, so a write
        // to fd raises SIGPIPE or fails with EPIPE.
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], fd) < 0)
            return false;
        close(ends[0]);
        close(ends[1]);
    }
    return true;
}

// A pipe filled to the brim: ends[0] to read, ends[1] (blocking again) to
// write. The bytes put in are returned, or 0 on failure.
size_t FullPipe(int ends[2])
{
    if (pipe(ends) != 0)
        return 0;
    const int flags = fcntl(ends[1], F_GETFL);
    // Nobody reads yet, so a blocking write to the full pipe would hang the test here.
    // Non-blocking, it fails instead and ends the loop.
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '.');
    size_t filled = 0;
    for (;;) {
        const ssize_t n = write(ends[1], block.data(), block.size());
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    // Byte by byte to the last one the pipe takes.
    while (write(ends[1], ".", 1) == 1)
        ++filled;
    // The flags belong to the open pipe end, which dup2 and fork share. Left non-blocking, the
    // program's first write would fail with EAGAIN instead of waiting.
    fcntl(ends[1], F_SETFL, flags);
    return filled;
}

// words[0] is a path, or a name looked up in PATH.
CliProcess *StartProgram(std::vector<std::string> words, const std::string &stdoutPath, Stream outSetup,
                         Stream errSetup, int heldFd)
{
    CliProcess *process = new CliProcess;
    int held[2] = {-1, -1};
    if (heldFd == 1 || heldFd == 2) {
        process->heldFiller = FullPipe(held);
        process->heldFd = heldFd;
        process->heldRead = held[0];
    }
    const TempDir &io = process->io;
    const std::string outPath = stdoutPath.empty() ? io.File("out") : stdoutPath, errPath = io.File("err");
    // argv points into the strings of words, so words must stay unchanged until exec. It is built
    // before fork, which leaves the child no allocation to do.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // Only the run's own file is truncated; a caller's stdoutPath is opened as it stands, and
        // FinishCli does not read it back.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | (stdoutPath.empty() ? O_TRUNC : 0), 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves by _exit, so it neither flushes stdio buffers copied from the test nor
        // runs its exit handlers. Status 126 means the streams could not be set up, 127 that exec
        // failed.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        // Not inherited from the test: the program must stand a closed pipe
        // on its own.
        signal(SIGPIPE, SIG_DFL);
        close(in);
        close(out);
        close(err);
        if (!SetUpStream(1, outSetup) || !SetUpStream(2, errSetup))
            _exit(126);
        // Comes after the files are in place, so the pipe replaces the captured file on heldFd.
        // The program keeps the write end under that number alone.
        if (held[1] >= 0 && (dup2(held[1], heldFd) < 0 || close(held[0]) != 0 || close(held[1]) != 0))
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    process->pid = pid;
    if (held[1] >= 0)
        close(held[1]);  // the program's alone: the pipe ends when it does
    return process;
}

} // namespace

CliRun FinishCli(CliProcess *process)
{
    const std::unique_ptr<CliProcess> owned(process);
    const std::string outPath = process->io.File("out"), errPath = process->io.File("err");
    const pid_t pid = process->pid;
    std::string held;
    // The pipe is drained before waitpid: a held program is blocked on its first write and could
    // not end, so waiting first would deadlock.
    if (process->heldRead >= 0) {
        char buffer[65536];
        for (ssize_t n; (n = read(process->heldRead, buffer, sizeof buffer)) != 0;)
            if (n > 0)
                held.append(buffer, static_cast<size_t>(n));
            else if (errno != EINTR)
                break;
        close(process->heldRead);
        // The filler comes out first. With 65536 bytes of it and a program that wrote "ok\n",
        // 65539 bytes are read and the last 3 stay. The min covers a read that broke off early.
        held.erase(0, std::min(held.size(), process->heldFiller));
    }
    int wstatus = 0;
    // The test for a failed fork must come first, since waitpid(-1) would wait for any child of
    // the test.
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid)
        return {-1, "", "fork or wait failed"};
    const std::vector<uint8_t> out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
    // A program killed by a signal has no exit status and gives -1, with whatever it had written
    // still returned.
    CliRun run{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, std::string(out.begin(), out.end()),
               std::string(err.begin(), err.end())};
    if (process->heldFd == 1)
        run.out = held;
    else if (process->heldFd == 2)
        run.err = held;
    return run;
}

// A final newline adds no empty line, but empty lines between others are kept: "a\n\nb" gives "a",
// "" and "b", and "a\n" gives just "a".
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

namespace {

// A recursive-descent reader for the subset the program prints.
struct JsonReader {
    // A reference, so the text must outlive the reader.
    const std::string &s;
    size_t i = 0;

    void Space()
    {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
    }
    // Skips white space even when c is not there, but steps past c only on a match, so a caller
    // can try another character next.
    bool Eat(char c)
    {
        Space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool String(std::string &out)
    {
        if (!Eat('"'))
            return false;
        out.clear();
        while (i < s.size() && s[i] != '"') {
            if (static_cast<unsigned char>(s[i]) < 0x20)
                return false;
            if (s[i] == '\\') {
                // \" and \\ stand for their character; \uXXXX is kept as
                // written, for tests to compare.
                if (i + 1 >= s.size())
                    return false;
                const char next = s[i + 1];
                if (next == '"' || next == '\\') {
                    out += next;
                    i += 2;
                    continue;
                }
                if (next != 'u' || i + 6 > s.size())
                    return false;
                for (size_t k = i + 2; k < i + 6; ++k)
                    if (!std::isxdigit(static_cast<unsigned char>(s[k])))
                        return false;
                out += s.substr(i, 6);
                i += 6;
                continue;
            }
            out += s[i++];
        }
        return Eat('"');
    }
    bool Number(std::string &out)
    {
        Space();
        const size_t start = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        out = s.substr(start, i - start);
        // Only whole numbers without a sign: "0" passes, "007" does not. Of "1.5" just the 1 is
        // taken, and the caller then fails on the point.
        return !out.empty() && (out == "0" || out[0] != '0');
    }
    bool StringArray(std::string &out)
    {
        if (!Eat('['))
            return false;
        out.clear();
        if (Eat(']'))
            return true;
        do {
            std::string item;
            if (!String(item))
                return false;
            out += (out.empty() ? "" : ",") + item;
        } while (Eat(','));
        return Eat(']');
    }
    bool Word(std::string &out)
    {
        for (const char *word : {"true", "false", "null"}) {
            // Matches a prefix, so "trueish" yields true here and is refused by the caller at the
            // "i". The position must not be past the end, which Value has checked.
            if (s.compare(i, std::strlen(word), word) == 0) {
                out = word;
                i += std::strlen(word);
                return true;
            }
        }
        return false;
    }
    bool Value(std::string &out)
    {
        Space();
        if (i >= s.size())
            return false;
        if (s[i] == '"')
            return String(out);
        if (s[i] == '[')
            return StringArray(out);
        if (std::isalpha(static_cast<unsigned char>(s[i])))
            return Word(out);
        // Any other character ends up here and fails for want of digits.
        return Number(out);
    }
    // An object's members into fields, a nested object's as "outer.inner".
    bool Object(const std::string &prefix, std::map<std::string, std::string> &fields)
    {
        if (!Eat('{'))
            return false;
        if (Eat('}'))
            return true;
        do {
            std::string key, value;
            if (!String(key) || !Eat(':'))
                return false;
            key = prefix + key;
            Space();
            if (i < s.size() && s[i] == '{') {
                if (!Object(key + ".", fields))
                    return false;
                // In a do-while this jumps to the Eat(',') test, so members after a nested object
                // are still read. An empty nested object leaves no entry.
                continue;
            }
            // A repeated key is refused, not overwritten: {"a":1,"a":2} fails.
            if (!Value(value) || fields.count(key))
                return false;
            fields[key] = value;
        } while (Eat(','));
        return Eat('}');
    }
};

} // namespace

bool ParseJsonObject(const std::string &line, std::map<std::string, std::string> &fields)
{
    JsonReader r{line};
    fields.clear();
    // On failure fields may hold the members read up to that point.
    if (!r.Object("", fields))
        return false;
    // White space may follow the object; anything else makes the line invalid.
    r.Space();
    return r.i == line.size();
}
