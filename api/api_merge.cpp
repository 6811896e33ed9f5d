// Merging dumps: the command line's merge over the disc library, with the
// caller's callbacks in place of its rows and its stop requests.
#include "api/api_internal.h"

#include "disc/merge.h"
#include "words/words.h"

namespace {

// Runs a merge of several dumps for a C caller: the arguments become a MergeRequest, MergeDumps
// does the work while an observer forwards rows and progress to the caller's callbacks, and the
// result comes back as a summary and as a result code with a message. The summary is written empty
// as soon as its size is accepted, then again with the real counts once the merge returns.
// Outcomes cross to the API by a plain cast, so both enumerations must keep the same numbers; the
// assertion here stops the build if the last checked value, the count or the dump limit drift
// apart.
static_assert(static_cast<int>(MergeOutcome::UNVERIFIED) == DRAVONIS_MERGE_UNVERIFIED &&
                  static_cast<int>(MERGE_OUTCOMES) == static_cast<int>(DRAVONIS_MERGE_OUTCOMES) &&
                  static_cast<int>(MERGE_MAX_DUMPS) == static_cast<int>(DRAVONIS_MERGE_MAX_DUMPS),
              "the API's merge outcomes are the library's");

// Tells the caller of each row, and asks whether to stop.
class ApiMergeObserver final : public MergeObserver {
public:
    ApiMergeObserver(dravonis_merged_fn onMerged, const dravonis_callbacks *callbacks)
        : onMerged_(onMerged), callbacks_(callbacks)
    {
    }
    bool OnRow(const MergeRow &row) override
    {
        // Without a row callback nobody can object to a row, so the merge goes on.
        if (!onMerged_)
            return true;
        const bool named = row.placed && IsoAreaHasPath(row.place.area);
        // The path is null unless the row was placed in an area that has one. It points into the
        // row's own string, so the caller must copy it to keep it past the callback.
        const dravonis_merged_sector sector{row.address, row.track,
                                            static_cast<dravonis_merge_outcome>(row.merge.outcome), row.merge.from,
                                            named ? row.place.path.c_str() : nullptr};
        // The callback answers zero to go on, which becomes true here; any other number becomes
        // false.
        return onMerged_(callbacks_ ? callbacks_->context : nullptr, &sector) == 0;
    }
    void OnProgress(uint64_t done, uint64_t total) override
    {
        // This method returns nothing, so the answer is kept for StopRequested to hand over. Once
        // it is true the caller is not asked again, and a later "go on" cannot undo the stop.
        stop_ = stop_ || AskProgress(callbacks_, DRAVONIS_PHASE_WRITE, done, total);
    }
    bool StopRequested() override { return stop_; }

private:
    dravonis_merged_fn onMerged_;
    const dravonis_callbacks *callbacks_;
    bool stop_ = false;
};

void FillSummary(const MergeResult &r, dravonis_merge_summary *summary)
{
    dravonis_merge_summary s{};
    for (size_t o = 0; o < MERGE_OUTCOMES; ++o)
        s.outcomes[o] = r.outcomes[o];
    // Bounded on both sides, as the result's list has its own length and the summary's array is
    // fixed. With three dumps, entries 0 to 2 are set and the others stay zero.
    for (size_t d = 0; d < r.taken.size() && d < DRAVONIS_MERGE_MAX_DUMPS; ++d)
        s.taken[d] = r.taken[d];
    // A merge that was refused or cut short must not be reported as clean, whatever its counts
    // say.
    s.clean = r.refusal == MergeRefusal::NONE && r.end == MergeEnd::COMPLETED && r.Clean();
    WriteSized(s, summary);
}

// The refusal is judged first; how the writes ended counts only when there was none. Refusals not
// named here come back as argument errors, and ends not named here as write errors.
dravonis_result MergeFailureResult(const MergeResult &r)
{
    switch (r.refusal) {
    case MergeRefusal::NONE: break;
    case MergeRefusal::OPENING: return OpeningResult(r.opening.refusal);
    case MergeRefusal::AUDIO_FILE: return DRAVONIS_ERR_NOT_IMAGE;
    case MergeRefusal::DIFFERENT:
    case MergeRefusal::TARGET: return DRAVONIS_ERR_REFUSED;
    default: return DRAVONIS_ERR_ARGUMENT;
    }
    switch (r.end) {
    case MergeEnd::COMPLETED: return DRAVONIS_OK;
    case MergeEnd::STOPPED: return DRAVONIS_ERR_STOPPED;
    case MergeEnd::READ_FAILED: return DRAVONIS_ERR_READ;
    case MergeEnd::CREATE_FAILED: return DRAVONIS_ERR_OPEN;
    default: return DRAVONIS_ERR_WRITE;
    }
}

// The request from the caller's arguments; false, with the result, for bad ones.
bool ReadRequest(const char *const *dumps, size_t count, const char *out, const dravonis_merge_options &o,
                 MergeRequest &request, dravonis_result &result)
{
    // A null list is accepted with a count of zero, which leaves an empty request for the merge
    // itself to judge.
    if (!out || (count > 0 && !dumps)) {
        result = Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::MERGE_REQUEST));
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // Tested before it is added, as a string cannot be built from a null pointer.
        if (!dumps[i]) {
            result = Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::MERGE_REQUEST));
            return false;
        }
        request.dumps.push_back(dumps[i]);
    }
    request.out = out;
    request.overwrite = o.force != 0;
    request.jobs = o.jobs;
    std::string error;
    if (ReadTrackAddresses(o.first_addresses, o.first_address_count, "--first-address", request.bases, error))
        return true;
    result = Fail(DRAVONIS_ERR_ARGUMENT, error);
    return false;
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_merge(const char *const *dump_paths, size_t dump_count, const char *out_path,
                                            const dravonis_merge_options *options,
                                            const dravonis_callbacks *callbacks, dravonis_merge_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        FillSummary(MergeResult{}, summary);
        dravonis_merge_options given;
        if (const dravonis_result unknown = ReadOptions(options, given))
            return unknown;
        MergeRequest request;
        dravonis_result refused = DRAVONIS_OK;
        if (!ReadRequest(dump_paths, dump_count, out_path, given, request, refused))
            return refused;
        ApiMergeObserver observer(given.on_merged, callbacks);
        const MergeResult r = MergeDumps(request, observer);
        // Filled before the result is judged, so a stopped or failed merge still reports its
        // counts.
        FillSummary(r, summary);
        const dravonis_result result = MergeFailureResult(r);
        if (result == DRAVONIS_OK)
            return DRAVONIS_OK;
        const NoteWords note = MergeFailureNote(r, request.dumps);
        return Fail(result, NoteText(note.path, note.text));
    });
}

} // extern "C"
