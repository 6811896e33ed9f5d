// `scan IMAGE [--json]`: lists the sectors the dialog's Scan lists. Opens
// the image for reading only, so read-only files and media can be checked.
#include "command_image.h"
#include "commands.h"
#include "diagnostics.h"
#include "output.h"
#include "platform.h"

int ScanCommand(const Arguments &args)
{
    ImageTarget target;
    if (!ResolveImage(args.positional[0], target))
        return EXIT_ERROR;
    const bool json = args.Has("--json");
    CommandImage image(target);
    if (!image.Open(FILE_READ_SHARED))
        return EXIT_ERROR;
    CatchStopRequests();
    bool printed = true;
    const ScanResult result = image.Scan([&](const SectorRow &row) {
        printed = PrintLine(SectorLine(row.address, row.damage, "", json));
        return printed;
    });
    printed = FlushOutput() && printed;
    image.Finish(false);
    if (!printed) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return EXIT_ERROR;
    }
    const std::string counts =
        std::to_string(result.examined) + " sectors examined, " + std::to_string(result.listed) + " listed";
    if (result.status == PASS_STOPPED) {
        PrintNote(args.positional[0], "interrupted: " + counts);
        return EXIT_ERROR;
    }
    if (result.status != PASS_COMPLETED)
        return EXIT_ERROR;
    PrintNote(args.positional[0], counts);
    return result.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
}
