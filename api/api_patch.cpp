// Applying a patch: the command line's patch over the disc library, with
// the caller's callbacks in place of its output and its stop requests.
#include "api/api_internal.h"

#include "words/words.h"
#include "disc/patch.h"

namespace {

// Asks the caller before each sector, and counts what was written.
class ApiPatchObserver final : public PatchObserver {
public:
    ApiPatchObserver(const dravonis_callbacks *callbacks) : callbacks_(callbacks) {}
    // The first argument after the phase is the number of sectors written so far, 0 on the first
    // request. The total is given as 0, as nothing here learns how many sectors there will be.
    bool StopRequested() override { return AskProgress(callbacks_, DRAVONIS_PHASE_WRITE, written_, 0); }
    bool OnPatched(const PatchedSector &) override
    {
        // Only counts for the next progress call; a stop is asked for through StopRequested, so
        // the answer here stays true.
        ++written_;
        return true;
    }

private:
    const dravonis_callbacks *callbacks_;
    uint64_t written_ = 0;
};

// Translates by name, so the library's and the API's enumerations may number their formats
// differently. There is no default case: a value outside the list leaves the switch and is
// reported as unknown too.
int FormatNumber(PatchFormat format)
{
    switch (format) {
    case PatchFormat::IPS: return DRAVONIS_PATCH_IPS;
    case PatchFormat::PPF1: return DRAVONIS_PATCH_PPF1;
    case PatchFormat::PPF2: return DRAVONIS_PATCH_PPF2;
    case PatchFormat::PPF3: return DRAVONIS_PATCH_PPF3;
    case PatchFormat::BPS: return DRAVONIS_PATCH_BPS;
    case PatchFormat::VCDIFF: return DRAVONIS_PATCH_XDELTA;
    case PatchFormat::UNKNOWN: break;
    }
    return DRAVONIS_PATCH_UNKNOWN;
}

// Builds the whole summary in a zeroed local and hands it over in one go. Given an empty
// PatchResult, it also serves to reset the caller's summary before the work starts.
void FillSummary(const PatchResult &r, dravonis_patch_summary *summary)
{
    dravonis_patch_summary s{};
    s.format = FormatNumber(r.format);
    s.base_checked = r.checked;
    s.bytes_changed = r.bytesChanged;
    s.sectors = r.sectors.size();
    s.regenerated = r.regenerated;
    s.matching = r.matching;
    s.left = r.left;
    s.audio = r.audio;
    s.added = r.added;
    s.written = r.written;
    WriteSized(s, summary);
}

// Separates trouble with files, backups and stops from the rest; a refusal not named here is a
// plain DRAVONIS_ERR_REFUSED.
dravonis_result RefusalResult(PatchRefusal refusal)
{
    switch (refusal) {
    case PatchRefusal::NONE: return DRAVONIS_OK;
    case PatchRefusal::PATCH_OPEN:
    case PatchRefusal::OUT_CREATE: return DRAVONIS_ERR_OPEN;
    case PatchRefusal::PATCH_READ:
    case PatchRefusal::IMAGE_READ: return DRAVONIS_ERR_READ;
    case PatchRefusal::BACKUP:
    case PatchRefusal::BACKUP_OUTSIDE: return DRAVONIS_ERR_BACKUP;
    case PatchRefusal::STOPPED: return DRAVONIS_ERR_STOPPED;
    default: break;
    }
    return DRAVONIS_ERR_REFUSED;
}

// The file a refusal is about, as the command line names it.
std::string RefusalPath(const PatchResult &r, const dravonis_disc &d, const dravonis_patch_options &o)
{
    // Trouble with the patch itself names the patch file, even when an output path was given.
    if (r.refusal == PatchRefusal::PATCH_OPEN || r.refusal == PatchRefusal::PATCH_READ ||
        r.refusal == PatchRefusal::UNREADABLE)
        return o.patch_path;
    // Without an output path these refusals fall through and name the image instead, as there is
    // no other target to name.
    if (o.out_path && (r.refusal == PatchRefusal::TARGET || r.refusal == PatchRefusal::OUT_CREATE ||
                       r.refusal == PatchRefusal::OUT_NAMES_FOLDER))
        return o.out_path;
    // The caller's own name for the image wins over the one the disc is shown by.
    return o.image_path ? o.image_path : d.shown;
}

// The patch's result: its refusal, how its writes ended, or what it left.
dravonis_result Patched(dravonis_disc &d, const dravonis_patch_options &o, const PatchResult &r)
{
    // A refusal returns with its own message before the disc's files are finished.
    if (r.refusal != PatchRefusal::NONE)
        return Fail(RefusalResult(r.refusal), NoteText(RefusalPath(r, d, o), PatchRefusalText(r)));
    // With an output path the writes did not go to the disc's own files, so there is nothing of it
    // to finish. Otherwise an empty text means that finishing went well.
    const std::string unfinished = o.out_path ? std::string() : FinishApiDisc(d, r.filesWritten);
    std::string message;
    if (r.end != PatchEnd::COMPLETED)
        AddLine(message, NoteText(o.out_path ? o.out_path : d.shown, PatchEndText(r)));
    if (!unfinished.empty())
        AddLine(message, unfinished);
    // A stop is reported as such only if the files were finished; a stop followed by a failed
    // finish is a write error. A failed read stays a read error either way. A completed patch with
    // a failed finish is a write error as well.
    if (!message.empty())
        return Fail(r.end == PatchEnd::STOPPED && unfinished.empty() ? DRAVONIS_ERR_STOPPED
                    : r.end == PatchEnd::READ_FAILED                 ? DRAVONIS_ERR_READ
                                                                     : DRAVONIS_ERR_WRITE,
                    message);
    // Reached only when the writes completed and the files were finished. The patch is in place by
    // then, but a single sector in left is enough to keep the result from being OK.
    if (r.left > 0)
        return Fail(DRAVONIS_ERR_UNRESTORED, NoteText(o.out_path ? o.out_path : d.shown, PatchSummaryText(r)));
    return DRAVONIS_OK;
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_patch(dravonis_disc *disc, const dravonis_patch_options *options,
                                                 const dravonis_callbacks *callbacks,
                                                 dravonis_patch_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        // Resets the summary before the remaining checks, so a call they turn away leaves zero
        // counts and not the caller's old numbers.
        FillSummary(PatchResult{}, summary);
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        dravonis_patch_options given;
        if (const dravonis_result unknown = ReadOptions(options, given))
            return unknown;
        if (!given.patch_path)
            return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::PATCH_PATH));
        // Only a patch written in place needs the disc open for repair; with an output path that
        // check is skipped.
        if (!given.out_path)
            if (const dravonis_result refused = NeedsRepairAccess(*disc))
                return refused;
        PatchRequest request;
        request.patch = given.patch_path;
        request.image = given.image_path ? given.image_path : "";
        // Set only when given, so that without it the request keeps its default and the patch goes
        // into the image.
        if (given.out_path)
            request.out = given.out_path;
        if (given.backup_path)
            request.backupPath = given.backup_path;
        ApiPatchObserver observer(callbacks);
        const PatchResult r = PatchDisc(disc->disc, request, observer);
        const dravonis_result result = Patched(*disc, given, r);
        // Filled whatever the result is, so the caller can see how much was written before a
        // failure.
        FillSummary(r, summary);
        return result;
    });
}

} // extern "C"
