// `scan IMAGE... [--recursive] [--first-address N]... [--json]
// [--jobs N]`: lists the sectors the dialog's Scan lists, over every
// examined track of each image, image after image, each on every core, each
// with its diagnosis and the file it belongs to, then counts every sector
// by kind. Opens the images' files for reading only, so read-only files and
// media can be checked.
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/disc_pass.h"
#include "cli/image_folder.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "words/words.h"
#include "disc/disc_scan.h"

#include <vector>

namespace {

struct ScanOptions {
    FirstAddresses bases;
    FirstAddresses from;  // --from
    bool json = false;
    int jobs = 1;
    // More than one image (or a folder): each row says whose it is, and a
    // total follows the images' summaries.
    bool named = false;
};

// What one image's scan came to.
struct ImageScan {
    int status = EXIT_ERROR;  // EXIT_CLEAN, EXIT_LISTED or EXIT_ERROR
    uint64_t examined = 0, listed = 0;
    bool last = false;        // stopped, or standard output failed: no image after it
};

// The walk of an open disc with its rows on standard output, and with
// --json the summary object, which closes the JSON lines of any walk that
// ran, so that a reader learns how it ended. printed: false once standard
// output failed.
DiscScan PrintedScan(Disc &disc, const std::string &argument, const ScanOptions &options, bool &printed)
{
    const std::string image = options.named ? argument : "";
    printed = true;
    const DiscScan scan = ScanCommandDisc(
        disc,
        [&](size_t track, const SectorRow &row) {
            printed = PrintLine(TrackSectorLine(disc, track, row, "", options.json, image));
            return printed;
        },
        options.jobs);
    if (options.json && printed && !scan.tracks.empty())
        printed = PrintLine(ScanSummaryJson(scan, image));
    printed = FlushOutput() && printed;
    return scan;
}

// One image: its rows on standard output (in text after a "== IMAGE" line
// when images are named), its summary or its error on standard error.
ImageScan ScanOneImage(const std::string &argument, const ScanOptions &options, std::string &usage)
{
    ImageScan outcome;
    if (options.named && !options.json && !PrintLine("== " + argument)) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        outcome.last = true;
        return outcome;
    }
    Disc disc;
    if (!OpenCommandDisc(argument, options.bases, FILE_READ_SHARED, disc, usage, options.from)) {
        outcome.last = !usage.empty();  // bad arguments hold for every image
        return outcome;
    }
    bool printed = true;
    const DiscScan scan = PrintedScan(disc, argument, options, printed);
    FinishDisc(disc);
    outcome.examined = scan.total.examined;
    outcome.listed = scan.total.counts.listed;
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    outcome.last = !printed || scan.status == PASS_STOPPED;
    if (!printed || (scan.status != PASS_COMPLETED && scan.status != PASS_STOPPED))
        return outcome;
    // With --json the counts are in the summary object, and a scan of many
    // images keeps to one line each: the first line for a person.
    PrintScanSummary(argument, disc, scan, options.json || options.named);
    if (scan.status == PASS_COMPLETED)
        outcome.status = scan.total.counts.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
    return outcome;
}

// The images: the arguments in order, each folder (with --recursive)
// standing for the images in it. folders says whether any was a folder;
// false when a folder could not be listed or held no image.
bool ImagesOf(const Arguments &args, std::vector<std::string> &images, bool &folders)
{
    bool listed = true;
    folders = false;
    for (const std::string &argument : args.positional) {
        // A folder named as a cue sheet is refused as one, by the disc library.
        if (!args.Has("--recursive") && IsFolderPath(argument) && !IsCueSheetPath(argument)) {
            PrintNote(argument, TEXT_FOLDER_WITHOUT_RECURSIVE);
            listed = false;
            continue;
        }
        if (!args.Has("--recursive") || !IsFolderPath(argument)) {
            images.push_back(argument);
            continue;
        }
        folders = true;
        const size_t before = images.size();
        if (!ImagesInFolder(argument, images))
            listed = false;
        else if (images.size() == before) {
            PrintNote(argument, TEXT_NO_IMAGE_IN_FOLDER);
            listed = false;
        }
    }
    return listed;
}

} // namespace

int ScanCommand(const Arguments &args, std::string &usage)
{
    ScanOptions options;
    options.json = args.Has("--json");
    if (!ParseFirstAddresses(args, options.bases, usage) || !ParseTrackAddresses(args, "--from", options.from, usage) ||
        !ScanJobsOption(args, options.jobs, usage))
        return EXIT_ERROR;
    std::vector<std::string> images;
    bool folders = false;
    const bool listingFailed = !ImagesOf(args, images, folders);
    options.named = args.positional.size() != 1 || folders;

    ImagesScanned total;
    total.given = images.size();
    for (const std::string &image : images) {
        const ImageScan one = ScanOneImage(image, options, usage);
        if (!usage.empty())
            return EXIT_ERROR;
        ++total.scanned;
        total.failed += one.status == EXIT_ERROR;
        total.examined += one.examined;
        total.listed += one.listed;
        if (one.last || StopRequested())
            break;
    }
    if (!options.named)
        return total.failed > 0 || listingFailed ? EXIT_ERROR : total.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
    PrintNote("", ScanTotalText(total));
    if (total.failed > 0 || listingFailed || total.scanned < total.given)
        return EXIT_ERROR;
    return total.listed == 0 ? EXIT_CLEAN : EXIT_LISTED;
}
