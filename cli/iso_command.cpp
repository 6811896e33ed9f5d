// `iso IMAGE OUT.iso [--force]`: the first data track's user data, 2048
// bytes a sector, each sector corrected from its parity where it can be, up
// to its file system's volume space size (or the track's end without one).
// OUT appears only once it is whole.
#include "cli/commands.h"
#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/platform.h"
#include "disc/workflows.h"
#include "words/words.h"

namespace {

// The image's account on standard error; true when it was written whole.
bool PrintIsoImage(const std::string &shown, const std::string &out, const IsoImage &image)
{
    const IsoImageResult &written = image.written;
    if (written.created != OPEN_OK) {
        PrintNote(out, CreateFailureText(written.created));
        return false;
    }
    for (size_t i = 0; i < written.data.troubles.size(); ++i)
        PrintNote(out, IsoTroubleText(written.data.troubles[i], image.troubleFiles[i]));
    if (written.data.status != DataStatus::DONE)
        PrintNote(written.data.status == DataStatus::READ_ERROR ? shown : out, IsoEndText(written.data));
    else if (!written.finished)
        PrintNote(out, IsoUnplacedText(written.placed));
    if (!written.finished)
        return false;
    PrintNote(out, IsoWrittenText(written.data));
    return true;
}

} // namespace

int IsoCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0], &out = args.positional[1];
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_SHARED, disc, usage))
        return EXIT_ERROR;
    const IsoImage image = MakeIsoImage(disc, out, args.Has("--force"), StopRequested);
    FinishDisc(disc);
    if (image.refusal != IsoRefusal::NONE) {
        PrintNote(out, IsoRefusalText(image));
        return EXIT_ERROR;
    }
    if (!PrintIsoImage(shown, out, image))
        return EXIT_ERROR;
    return image.Damaged() ? EXIT_LISTED : EXIT_CLEAN;
}
