// The command line's words for what went wrong with a file: the reason in
// plain words, where the dialog shows only "Error opening file.".
#ifndef DRAVONIS_CLI_FILE_ERRORS_H
#define DRAVONIS_CLI_FILE_ERRORS_H

#include "image_file.h"

#include <cstdint>
#include <string>

// "Error opening file: no such file." and the like; where the file may be
// read but access is for writing, the text says the command needs it.
std::string OpenFailureText(OpenFailure failure, FileAccess access);

// "Error creating file: ..." for a file that CreateNewFile refused.
std::string CreateFailureText(OpenFailure failure);

// "Error reading file at sector N."
std::string ReadErrorText(uint64_t address);

#endif
