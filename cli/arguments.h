// Command-line words after the command name: positional words and
// --options, with "--name value" or "--name=value" for options that take one.
#ifndef DRAVONIS_CLI_ARGUMENTS_H
#define DRAVONIS_CLI_ARGUMENTS_H

#include "words/words.h"

#include <map>
#include <string>
#include <vector>

// One option of a command, as its synopsis shows it ("[--sector N]...",
// "[--correct | --correct-only]"): the one description its parsing, the
// usage text, the man page and the bash completion all follow.
struct OptionSpec {
    const char *name;             // with its leading dashes: "--sector"
    const char *value = nullptr;  // the name of its value ("N", "FILE"); none for a flag
    bool repeats = false;         // its value may be given more than once (--sector 1 --sector 2)
    int group = 0;                // options of one nonzero group exclude each other
    bool required = false;        // the command needs it (the synopsis shows it without brackets)
    bool TakesValue() const { return value != nullptr; }
};

// "[--sector N]... [--correct | --correct-only] [--json]": the options as a
// synopsis shows them, in order, a group's options in one bracket, a
// required one ("--dat FILE") in none.
std::string OptionsSynopsis(const std::vector<OptionSpec> &specs);

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options;  // every value, in order

    bool Has(const std::string &name) const { return options.count(name) != 0; }
    // The last value given for name, or fallback.
    std::string Value(const std::string &name, const std::string &fallback) const;
};

// False with the error for an unknown option, a missing or empty value,
// an option that does not repeat (a flag too) given twice, or two options
// of one group.
// A lone "-" is positional; "--" makes every later word positional.
bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionSpec> &specs, Arguments &out,
                    ArgumentError &error);

// A whole decimal number that fits in max; false for anything else.
bool ParseUnsigned(const std::string &text, unsigned long long max, unsigned long long &value);

#endif
