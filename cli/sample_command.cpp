// `sample FILE [--seed N] [--sectors N]`: writes a sample image.
#include "commands.h"
#include "diagnostics.h"
#include "sample_image.h"

int SampleCommand(const Arguments &args)
{
    unsigned long long seed = 1, sectors = SAMPLE_DEFAULT_SECTORS;
    if (!ParseUnsigned(args.Value("--seed", "1"), UINT64_MAX, seed))
        return UsageError("--seed needs a decimal number");
    if (!ParseUnsigned(args.Value("--sectors", std::to_string(sectors)), 1000000, sectors) ||
        sectors < SAMPLE_MIN_SECTORS)
        return UsageError("--sectors needs a number from " + std::to_string(SAMPLE_MIN_SECTORS) + " to 1000000");
    const std::string &path = args.positional[0];
    SampleSummary summary;
    std::string error;
    if (!WriteSampleImage(path, seed, static_cast<uint32_t>(sectors), summary, error)) {
        PrintNote(path, error);
        return EXIT_ERROR;
    }
    PrintNote(path, std::to_string(sectors) + " sectors, " + std::to_string(summary.listed) +
                        " damaged Form 1 sectors a scan lists, " + std::to_string(summary.ignored) +
                        " damaged sectors it passes over");
    return EXIT_CLEAN;
}
