// `restore IMAGE FILE [--force]`: puts back the sectors a repair's backup
// holds, onto the image that repair left.
#include "backup.h"
#include "command_image.h"
#include "commands.h"
#include "diagnostics.h"
#include "output.h"

int RestoreCommand(const Arguments &args)
{
    ImageTarget target;
    if (!ResolveImage(args.positional[0], target))
        return EXIT_ERROR;
    CommandImage image(target);
    if (!image.Open(FILE_READ_WRITE))
        return EXIT_ERROR;
    RestoreReport report;
    FileFailure failure;
    bool ok = RestoreBackup(image.Handle(), image.Path(), args.positional[1], args.Has("--force"), report, failure);
    if (report.oldFormat)
        PrintNote(args.positional[1], "This backup is of the first format, without checksums: neither it nor the "
                                      "image could be checked; restored as it stands.");
    bool printed = true;
    for (uint32_t address : report.restored)
        printed = PrintLine(std::to_string(address) + " " + FormatMsf(address) + " restored") && printed;
    printed = FlushOutput() && printed;
    ok = image.Finish(!report.restored.empty()) && ok;
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (!failure.text.empty())
        PrintNote(failure.path, failure.text);
    if (!ok || !printed)
        return EXIT_ERROR;
    PrintNote(args.positional[0], std::to_string(report.restored.size()) + " sectors restored");
    return EXIT_CLEAN;
}
