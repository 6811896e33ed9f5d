// dravonis-cli: the Scan and Regenerate commands of Dravonis for the command
// line and for scripts, over the same engine as the dialog.
#include "commands.h"
#include "diagnostics.h"
#include "platform.h"

#include <cstdio>
#include <cstring>

#ifndef DRAVONIS_VERSION
// Used only when the build does not define the version itself.
#define DRAVONIS_VERSION "unknown"
#endif

namespace {

// One row drives everything about a command: main finds it by name, parses with its options,
// checks its word count and calls run, while PrintUsage prints its texts. A new command needs only
// a new row.
struct Command {
    const char *name;
    const char *synopsis;
    const char *description;
    // The flag tells whether the option takes a value: true for --sector N, false for --json.
    std::vector<OptionSpec> options;
    size_t positionals;  // exactly this many words besides the options
    int (*run)(const Arguments &);
};

const Command Commands[] = {
    {"scan", "scan IMAGE [--json]", "list the Form 1 sectors whose sync, address, EDC or ECC are wrong",
     {{"--json", false}}, 1, ScanCommand},
    {"repair", "repair IMAGE [--sector N]... [--backup FILE] [--json]",
     "regenerate every listed sector, or only sectors N", {{"--sector", true}, {"--backup", true}, {"--json", false}},
     1, RepairCommand},
    {"restore", "restore IMAGE FILE [--force]",
     "put back the sectors a repair's --backup FILE saved (--force: even onto a changed image)", {{"--force", false}},
     2, RestoreCommand},
    {"sample", "sample FILE [--seed N] [--sectors N] [--iso] [--cue]",
     "write a sample image with known damage (--iso: with an ISO 9660 file system, --cue: and a cue sheet)",
     {{"--seed", true}, {"--sectors", true}, {"--iso", false}, {"--cue", false}}, 1, SampleCommand},
};

// The stream is the caller's choice: standard output when help was asked for, standard error after
// a mistake, so that a script's captured output stays free of it.
void PrintUsage(std::FILE *to)
{
    std::fprintf(to, "usage:\n");
    for (const Command &c : Commands)
        std::fprintf(to, "  %s %s\n      %s\n", PROGRAM_NAME, c.synopsis, c.description);
    std::fprintf(to,
                 "  %s --help | --version\n"
                 "IMAGE is a raw image of 2352-byte sectors (.bin) or a .cue sheet naming one.\n"
                 "Exit status: 0 nothing listed / all done, 1 sectors listed, 2 error.\n",
                 PROGRAM_NAME);
}

// "--" ends the options, so in `scan -- --help` the last word is a file name and no help is
// printed.
bool AsksFor(const std::vector<std::string> &words, const char *option)
{
    for (const std::string &w : words) {
        if (w == "--")
            return false;
        if (w == option)
            return true;
    }
    return false;
}

} // namespace

// Returns the exit status so that a caller can print the error and leave in one statement.
int UsageError(const std::string &text)
{
    PrintNote("", text);
    PrintUsage(stderr);
    return EXIT_ERROR;
}

int main(int argc, char **argv)
{
    SetUpStandardOutput();
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Looked for in all the words before any command is chosen, so `scan --help` works without an
    // IMAGE.
    if (AsksFor(words, "--help") || AsksFor(words, "-h")) {
        PrintUsage(stdout);
        return EXIT_CLEAN;
    }
    if (AsksFor(words, "--version")) {
        std::printf("%s %s\n", PROGRAM_NAME, DRAVONIS_VERSION);
        return EXIT_CLEAN;
    }
    if (words.empty())
        return UsageError("missing command");

    for (const Command &c : Commands) {
        if (words[0] != c.name)
            continue;
        Arguments args;
        std::string error;
        if (!ParseArguments({words.begin() + 1, words.end()}, c.options, args, error))
            return UsageError(std::string(c.name) + ": " + error);
        // For `restore a.bin` one word of two is there, so FILE is missing; with no word at all it
        // is IMAGE.
        if (args.positional.size() < c.positionals)
            return UsageError(std::string(c.name) + ": missing " + (args.positional.empty() ? "IMAGE" : "FILE"));
        // The words count from 0, so the index equal to the allowed number is the first one too
        // many: `scan a.bin b.bin` names b.bin.
        if (args.positional.size() > c.positionals)
            return UsageError(std::string(c.name) + ": unexpected argument '" + args.positional[c.positionals] + "'");
        return c.run(args);
    }
    // An empty first word is no problem here: index 0 of an empty string reads as the null
    // character, and the word is reported as an unknown command.
    return UsageError(words[0][0] == '-' ? "unknown option '" + words[0] + "'" : "unknown command '" + words[0] + "'");
}
