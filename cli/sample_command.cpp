// `sample FILE [--seed N] [--sectors N] [--iso] [--cue]`: writes a sample
// image, with --iso one that holds an ISO 9660 file system, with --cue a cue
// sheet beside it.
#include "commands.h"
#include "diagnostics.h"
#include "platform.h"
#include "sample_image.h"
#include "sample_iso.h"

#include <cstdio>

namespace {

// The ISO sample is built in memory first: a few megabytes at most.
const unsigned long long SAMPLE_ISO_MAX_SECTORS = 10000;

} // namespace

int SampleCommand(const Arguments &args)
{
    const bool iso = args.Has("--iso");
    const unsigned long long maxSectors = iso ? SAMPLE_ISO_MAX_SECTORS : 1000000;
    unsigned long long seed = 1;
    unsigned long long sectors = iso ? +SAMPLE_ISO_DEFAULT_SECTORS : +SAMPLE_DEFAULT_SECTORS;
    if (!ParseUnsigned(args.Value("--seed", "1"), UINT64_MAX, seed))
        return UsageError("--seed needs a decimal number");
    if (!ParseUnsigned(args.Value("--sectors", std::to_string(sectors)), maxSectors, sectors) ||
        sectors < SAMPLE_MIN_SECTORS)
        return UsageError("--sectors needs a number from " + std::to_string(SAMPLE_MIN_SECTORS) + " to " +
                          std::to_string(maxSectors) + (iso ? " with --iso" : ""));
    const std::string &path = args.positional[0];
    const std::string cuePath = CueSheetPathFor(path);
    if (args.Has("--cue") && cuePath == path)
        return UsageError("--cue needs an image name other than the cue sheet's");
    SampleSummary summary;
    const uint32_t count = static_cast<uint32_t>(sectors);
    std::string error;
    if (!(iso ? WriteSampleIsoImage(path, seed, count, summary, error, StopRequested)
              : WriteSampleImage(path, seed, count, summary, error, StopRequested))) {
        PrintNote(path, error);
        return EXIT_ERROR;
    }
    if (args.Has("--cue") && !WriteSampleCueSheet(cuePath, path, error)) {
        // The image alone is not what was asked for: take it back.
        std::remove(path.c_str());
        PrintNote(cuePath, error);
        return EXIT_ERROR;
    }
    PrintNote(path, std::to_string(sectors) + " sectors, " + std::to_string(summary.listed) +
                        " damaged Form 1 sectors a scan lists, " + std::to_string(summary.ignored) +
                        " damaged sectors it passes over" + (iso ? ", an ISO 9660 file system" : ""));
    return EXIT_CLEAN;
}
