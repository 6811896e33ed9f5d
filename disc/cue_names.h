// The names under which a cue sheet's FILE is looked for, and how a name is
// shown in a message. Cue sheets name their files in UTF-8 or in the code
// page of the machine that wrote them (Shift-JIS from Japanese tools), and
// travel to machines of other code pages.
#ifndef DRAVONIS_CLI_CUE_NAMES_H
#define DRAVONIS_CLI_CUE_NAMES_H

#include <string>
#include <vector>

// The readings of written (ReadingsOfName, cue_files.h) in the order they
// are tried, each once. Empty when it is valid text in none of them.
std::vector<std::string> CueFileCandidates(const std::string &written);

// name for a message: valid UTF-8 as it is, every other byte as \xNN (and
// a backslash of such a name as \\, so that the bytes can be told back).
std::string ShownName(const std::string &name);

#endif
