// `scan IMAGE [--first-address [T=]N]... [--json]`: lists the sectors the
// dialog's Scan lists, over every examined track of the image, each with
// its diagnosis and the file it belongs to, then counts every sector by
// kind. Opens the image's files for reading only, so read-only files and
// media can be checked.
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
    // The summary object closes the JSON lines of any walk that ran, so a
    // reader learns how it ended.
    if (json && printed && !scan.tracks.empty())
        printed = PrintLine(ScanSummaryJson(disc, scan));
    printed = FlushOutput() && printed;
    for (auto &file : disc.files)
        file->Finish(false);
    if (!printed) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return EXIT_ERROR;
    }
    if (scan.status != PASS_COMPLETED && scan.status != PASS_STOPPED)
        return EXIT_ERROR;
    // With --json the counts are in the summary object; one line for a person.
    PrintScanSummary(shown, disc, scan, json);
    if (scan.status == PASS_STOPPED)
        return EXIT_ERROR;
    return scan.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
}
