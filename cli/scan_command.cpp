// `scan IMAGE [--json]`: lists the sectors the dialog's Scan lists.
#include "cli_host.h"
#include "commands.h"
#include "image_target.h"
#include "output.h"

#include <cstdio>

int ScanCommand(const Arguments &args)
{
    ImageTarget image;
    if (!ResolveImage(args.positional[0], image))
        return EXIT_ERROR;
    const bool json = args.Has("--json");
    CliHost host(image.path, image.endAddress);
    host.onListed = [json](const SectorRow &row) {
        std::printf("%s\n", SectorLine(row.address, row.damage, "", json).c_str());
    };
    ScanImage(host);
    std::fflush(stdout);
    if (host.ErrorCount() > 0)
        return EXIT_ERROR;
    PrintNote(args.positional[0], std::to_string(host.Examined()) + " sectors examined, " +
                                      std::to_string(host.Rows().size()) + " listed");
    return host.Rows().empty() ? EXIT_CLEAN : EXIT_LISTED;
}
