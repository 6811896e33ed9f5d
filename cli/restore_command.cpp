// `restore IMAGE FILE`: puts back the sectors a repair's backup holds.
#include "backup.h"
#include "commands.h"
#include "diagnostics.h"
#include "image_target.h"
#include "output.h"

#include <cstdio>

int RestoreCommand(const Arguments &args)
{
    ImageTarget image;
    if (!ResolveImage(args.positional[0], image))
        return EXIT_ERROR;
    std::vector<uint32_t> restored;
    FileFailure failure;
    const bool ok = RestoreBackup(image.path, args.positional[1], restored, failure);
    for (uint32_t address : restored)
        std::printf("%u %s restored\n", address, FormatMsf(address).c_str());
    std::fflush(stdout);
    if (!ok) {
        PrintNote(failure.path, failure.text);
        return EXIT_ERROR;
    }
    PrintNote(args.positional[0], std::to_string(restored.size()) + " sectors restored");
    return EXIT_CLEAN;
}
