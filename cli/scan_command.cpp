// `scan IMAGE [--first-address [T=]N]... [--json]`: lists the sectors the
// dialog's Scan lists, over every examined track of the image. Opens the
// image's files for reading only, so read-only files and media can be
// checked.
#include "commands.h"
#include "diagnostics.h"
#include "disc_pass.h"
#include "output.h"
#include "platform.h"

int ScanCommand(const Arguments &args)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases))
        return EXIT_ERROR;
    const bool json = args.Has("--json");
    const std::string &shown = args.positional[0];
    Disc disc;
    if (!OpenDisc(shown, bases, FILE_READ_SHARED, disc))
        return EXIT_ERROR;
    CatchStopRequests();
    bool printed = true;
    const DiscScan scan = ScanDisc(disc, [&](size_t track, const SectorRow &row) {
        printed = PrintLine(TrackSectorLine(disc, track, row, "", json));
        return printed;
    });
    printed = FlushOutput() && printed;
    for (auto &file : disc.files)
        file->Finish(false);
    if (!printed) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return EXIT_ERROR;
    }
    if (scan.status != PASS_COMPLETED && scan.status != PASS_STOPPED)
        return EXIT_ERROR;
    PrintScanSummary(shown, disc, scan);
    if (scan.status == PASS_STOPPED)
        return EXIT_ERROR;
    return scan.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
}
