// verify where its libraries are not built (Windows): the command is
// known, and says why it cannot run.
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "words/words.h"

int VerifyCommand(const Arguments &, std::string &)
{
    PrintNote("", VerifyUnavailableText());
    return EXIT_ERROR;
}
