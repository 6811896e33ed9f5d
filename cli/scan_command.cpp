// `scan IMAGE [--json]`: lists the sectors the dialog's Scan lists, each
// with its diagnosis and the file it belongs to, then counts every sector
// by kind. Opens the image for reading only, so read-only files and media
// can be checked.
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
        IsoLocation place;
        printed = PrintLine(SectorLine(row, "", image.Place(row.address, place), json));
        return printed;
    });
    // The summary closes the JSON lines of any walk that ran, so a reader
    // learns how it ended; text mode tells it on standard error below.
    const bool walked = result.status == PASS_COMPLETED || result.status == PASS_STOPPED ||
                        result.status == PASS_READ_ERROR;
    if (json && walked && printed)
        printed = PrintLine(SummaryJson(result, image.Layout(), image.HasFileSystem()));
    printed = FlushOutput() && printed;
    image.Finish(false);
    if (!printed) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return EXIT_ERROR;
    }
    image.NoteFileSystem(result, args.positional[0]);
    const std::vector<std::string> summary = SummaryText(result, image.Layout());
    if (result.status == PASS_STOPPED) {
        PrintNote(args.positional[0], "interrupted: " + summary[0]);
        return EXIT_ERROR;
    }
    if (result.status != PASS_COMPLETED)
        return EXIT_ERROR;
    if (json) {
        // The counts are in the summary object; one line for a person.
        PrintNote(args.positional[0], summary[0]);
    } else {
        for (const std::string &line : summary)
            PrintNote(args.positional[0], line);
    }
    return result.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
}
