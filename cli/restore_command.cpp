// `restore IMAGE FILE [--first-address N]... [--force]`: puts back the
// sectors a repair's backup holds, onto the image that repair left, at the
// addresses the repair used (laid out and confirmed as the repair did).
#include "backup.h"
#include "commands.h"
#include "diagnostics.h"
#include "disc_layout.h"
#include "output.h"

int RestoreCommand(const Arguments &args)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases))
        return EXIT_ERROR;
    Disc disc;
    if (!OpenDisc(args.positional[0], bases, FILE_READ_WRITE, disc))
        return EXIT_ERROR;
    for (const DiscTrack &track : disc.tracks)
        if (track.file != 0 || track.layout.fileFirstAddress != disc.tracks.front().layout.fileFirstAddress) {
            PrintNote(args.positional[0], "its data tracks lie in more than one image file (or at several bases): "
                                          "restore onto the track's own file. Nothing was restored.");
            return EXIT_ERROR;
        }
    CommandImage &image = *disc.files.front();
    RestoreReport report;
    FileFailure failure;
    bool ok = RestoreBackup(image.Handle(), image.Path(), disc.tracks.front().layout.fileFirstAddress,
                            args.positional[1], args.Has("--force"), report, failure);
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
