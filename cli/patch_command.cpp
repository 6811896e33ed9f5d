// `patch IMAGE PATCH [-o OUT] [--backup B] [--cue CUE] [--json]
// [--first-address [T=]N]...`: a translation patch applied to the file it
// was made for, its base checked first, and the codes of exactly the
// sectors it changed put right where they matched before. In place under
// the repair's guarantees, or into OUT with the image untouched.
#include "cli/command_disc.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "disc/patch.h"
#include "words/words.h"

namespace {

// The sector's line: "1022 00:13:47 regenerated /DATA/SCRIPT.BIN", or its JSON.
std::string PatchedLine(const PatchedSector &sector, bool json)
{
    return SectorWordLine(sector.address, "outcome", PatchedOutcomeWord(sector.outcome), sector.where, json);
}

// Each sector's line as it is written; the user's stop requests.
class CommandPatchObserver final : public PatchObserver {
public:
    explicit CommandPatchObserver(bool json) : json_(json) {}
    bool StopRequested() override { return ::StopRequested() || !printed; }
    bool OnPatched(const PatchedSector &sector) override
    {
        printed = PrintLine(PatchedLine(sector, json_)) && printed;
        return true;
    }
    bool printed = true;

private:
    const bool json_;
};

JsonObject PatchSummaryJson(const PatchResult &r)
{
    std::vector<std::string> files(r.files.begin(), r.files.end());
    return JsonObject()
        .Text("format", PatchFormatName(r.format))
        .Bool("base_checked", r.checked)
        .Number("bytes_changed", r.bytesChanged)
        .Number("sectors", r.sectors.size())
        .Number("regenerated", r.regenerated)
        .Number("matching", r.matching)
        .Number("left", r.left)
        .Number("audio", r.audio)
        .Number("added", r.added)
        .Texts("files", files);
}

// The file a refusal is about: the patch, the new file or the image.
std::string RefusalPath(const PatchResult &r, const std::string &shown, const PatchRequest &request)
{
    if (r.refusal == PatchRefusal::PATCH_OPEN || r.refusal == PatchRefusal::PATCH_READ ||
        r.refusal == PatchRefusal::UNREADABLE)
        return request.patch;
    if (r.refusal == PatchRefusal::TARGET || r.refusal == PatchRefusal::OUT_CREATE ||
        r.refusal == PatchRefusal::OUT_NAMES_FOLDER)
        return *request.out;
    return shown;
}

} // namespace

int PatchCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    if (!ParseFirstAddresses(args, bases, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0];
    PatchRequest request;
    request.patch = args.positional[1];
    if (args.Has("-o"))
        request.out = args.Value("-o", "");
    if (args.Has("--backup"))
        request.backupPath = args.Value("--backup", "");
    if (args.Has("--cue"))
        request.image = shown;
    const bool json = args.Has("--json");
    Disc disc;
    if (!OpenCommandDisc(args.Value("--cue", shown), bases, request.out ? FILE_READ_SHARED : FILE_READ_WRITE, disc,
                         usage))
        return EXIT_ERROR;
    CommandPatchObserver observer(json);
    const PatchResult result = PatchDisc(disc, request, observer);
    const bool printed = FlushOutput() && observer.printed;
    const bool finished = FinishCommandDisc(disc, result.filesWritten);
    if (result.refusal != PatchRefusal::NONE) {
        PrintNote(RefusalPath(result, shown, request), PatchRefusalText(result));
        return EXIT_ERROR;
    }
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (result.end != PatchEnd::COMPLETED)
        PrintNote(request.out.value_or(shown), PatchEndText(result));
    if (json && printed)
        PrintLine(JsonObject().Object("summary", PatchSummaryJson(result)).Str());
    PrintNote(request.out.value_or(shown), PatchSummaryText(result));
    if (!result.Applied() || !printed || !finished)
        return EXIT_ERROR;
    return result.left > 0 ? EXIT_LISTED : EXIT_CLEAN;
}
