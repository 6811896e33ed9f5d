// The program's commands. Each returns the exit status.
#ifndef DRAVONIS_CLI_COMMANDS_H
#define DRAVONIS_CLI_COMMANDS_H

#include "arguments.h"

enum ExitStatus {
    EXIT_CLEAN = 0,   // scan listed nothing; repair or restore did all it was asked
    EXIT_LISTED = 1,  // scan listed sectors
    EXIT_ERROR = 2    // bad arguments, unusable input, failed read, write or regeneration
};

// Each gets its positional words and options already checked against the
// command's table in main.cpp; bad option values are reported here, as
// usage errors through UsageError.
int ScanCommand(const Arguments &args);
int RepairCommand(const Arguments &args);
int RestoreCommand(const Arguments &args);
int SampleCommand(const Arguments &args);

// Prints "dravonis-cli: text" and the usage on standard error; EXIT_ERROR.
int UsageError(const std::string &text);

#endif
