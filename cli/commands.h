// The program's commands. Each returns the exit status.
#ifndef DRAVONIS_CLI_COMMANDS_H
#define DRAVONIS_CLI_COMMANDS_H

#include "cli/arguments.h"

enum ExitStatus {
    EXIT_CLEAN = 0,   // scan listed nothing; repair or restore did all it was asked
    EXIT_LISTED = 1,  // scan listed sectors
    EXIT_ERROR = 2    // bad arguments, unusable input, failed read, write or regeneration
};

// Each gets its positional words and options already checked against the
// command's table in main.cpp. A bad option value is a usage error: its text
// goes to usage, and main prints it with the usage (EXIT_ERROR).
int ScanCommand(const Arguments &args, std::string &usage);
int RepairCommand(const Arguments &args, std::string &usage);
int RestoreCommand(const Arguments &args, std::string &usage);
int SampleCommand(const Arguments &args, std::string &usage);
int FilesCommand(const Arguments &args, std::string &usage);
int ReplaceCommand(const Arguments &args, std::string &usage);
int ExtractCommand(const Arguments &args, std::string &usage);
int IsoCommand(const Arguments &args, std::string &usage);
int MergeCommand(const Arguments &args, std::string &usage);
int VerifyCommand(const Arguments &args, std::string &usage);
int PatchCommand(const Arguments &args, std::string &usage);
int DiffCommand(const Arguments &args, std::string &usage);

#endif
