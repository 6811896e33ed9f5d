// `diff A B [--json] [--first-address [T=]N]...`: the sectors in which two
// images of one disc differ, each as `codes` (only its codes), `data` (its
// data) or `both`, with its file in A's file system. Exit status 0 when
// they hold the same bytes, 1 when they differ.
#include "cli/command_disc.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "disc/image_diff.h"
#include "words/words.h"

namespace {

std::string DifferingLine(const DifferingSector &sector, bool json)
{
    return SectorWordLine(sector.address, "difference", SectorDifferenceWord(sector.kind), sector.where, json);
}

} // namespace

int DiffCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &other = args.positional[1];
    const bool json = args.Has("--json");
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_SHARED, disc, usage))
        return EXIT_ERROR;
    bool printed = true;
    const ImageDiff diff = DiffImages(
        disc, other, [&](const DifferingSector &s) { return printed = PrintLine(DifferingLine(s, json)); },
        StopRequested);
    FinishCommandDisc(disc);
    printed = FlushOutput() && printed;
    if (diff.refusal != DiffRefusal::NONE) {
        PrintNote(diff.refusal == DiffRefusal::OTHER_OPEN ? other : shown, DiffRefusalText(diff));
        return EXIT_ERROR;
    }
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (json && printed)
        PrintLine(JsonObject()
                      .Object("summary", JsonObject()
                                             .Number("differing", diff.Differing())
                                             .Number("codes", diff.codes)
                                             .Number("data", diff.data)
                                             .Number("both", diff.both)
                                             .Number("size_a", diff.sizeA)
                                             .Number("size_b", diff.sizeB))
                      .Str());
    PrintNote(other, DiffSummaryText(diff));
    if (diff.stopped || !printed || !FlushOutput())
        return EXIT_ERROR;
    return diff.Differing() == 0 && diff.sizeA == diff.sizeB ? EXIT_CLEAN : EXIT_LISTED;
}
