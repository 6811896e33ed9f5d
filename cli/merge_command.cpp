// `merge DUMP DUMP... -o OUT [--json] [--force] [--first-address [T=]N]...`:
// several dumps of one disc into the best image their sectors' own codes
// prove. A line for each sector that is not the same passing sector in
// every dump, then the summary; OUT appears only once it is whole.
#include "cli/commands.h"
#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "disc/merge.h"
#include "words/words.h"

namespace {

// The dumps a sector was taken from, counted from 1.
std::vector<uint64_t> FromDumps(uint64_t from)
{
    std::vector<uint64_t> dumps;
    // Bit d stands for dump d + 1: a mask of 5 (binary 101) gives 1 and 3. Bits from
    // MERGE_MAX_DUMPS up are ignored, and that limit must not exceed 64, the width of the mask.
    for (uint64_t d = 0; d < MERGE_MAX_DUMPS; ++d)
        if ((from >> d & 1) != 0)
            dumps.push_back(d + 1);
    return dumps;
}

std::string FromText(uint64_t from)
{
    std::string text;
    for (uint64_t d : FromDumps(from)) {
        if (!text.empty())
            text += ',';
        text += std::to_string(d);
    }
    // The dash keeps the column filled when no dump was the source; JSON shows an empty array
    // instead.
    return text.empty() ? "-" : text;
}

std::string RowLine(const MergeRow &row, bool json)
{
    if (!json) {
        std::string line = std::to_string(row.address) + " " + FormatMsf(row.address) + " " +
                           MergeOutcomeName(row.merge.outcome) + " " + FromText(row.merge.from);
        // The place is the last column, so a row without one is just shorter and the columns
        // before it do not move.
        return row.placed ? line + " " + PlaceText(row.place) : line;
    }
    JsonObject o;
    o.Number("address", row.address).Text("msf", FormatMsf(row.address));
    o.Text("outcome", MergeOutcomeName(row.merge.outcome)).Numbers("from", FromDumps(row.merge.from));
    // Fields adds the place's keys beside the others, not as a nested object.
    if (row.placed)
        o.Fields(PlaceJson(row.place));
    return o.Number("track", static_cast<uint64_t>(row.track)).Str();
}

// Prints each row as the merge hands it over, and remembers whether standard output has failed, so
// that MergeCommand can ask afterwards.
class MergeLines : public MergeObserver {
public:
    explicit MergeLines(bool json) : json_(json) {}
    bool OnRow(const MergeRow &row) override
    {
        // The failure sticks: after one failed line the short circuit prints no more, and every
        // later call returns false.
        failed_ = failed_ || !PrintLine(RowLine(row, json_));
        return !failed_;
    }
    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    bool StopRequested() override { return ::StopRequested(); }
    bool Failed() const { return failed_; }

private:
    bool json_;
    bool failed_ = false;
};

std::string SummaryJsonLine(const MergeResult &result)
{
    JsonObject counts;
    // The index serves as both the enum value and the array position, so the outcomes must be
    // numbered from 0 without gaps.
    for (size_t o = 0; o < MERGE_OUTCOMES; ++o)
        counts.Number(MergeOutcomeName(static_cast<MergeOutcome>(o)), result.outcomes[o]);
    counts.Numbers("taken", result.taken);
    counts.Texts("written", result.written);
    // Texts takes a vector of strings, so the range is copied into one.
    counts.Texts("whole", {result.whole.begin(), result.whole.end()});
    counts.Texts("damaged", {result.damaged.begin(), result.damaged.end()});
    return JsonObject().Object("summary", counts).Str();
}

} // namespace

int MergeCommand(const Arguments &args, std::string &usage)
{
    MergeRequest request;
    if (!ParseFirstAddresses(args, request.bases, usage))
        return EXIT_ERROR;
    request.dumps = args.positional;
    request.out = args.Value("-o", "");
    request.overwrite = args.Has("--force");
    // Checked before MergeDumps runs, so a missing OUT ends the command before any merging.
    if (request.out.empty()) {
        usage = ArgumentErrorText({ArgumentProblem::MISSING_ARGUMENT, "OUT"});
        return EXIT_ERROR;
    }
    const bool json = args.Has("--json");
    MergeLines lines(json);
    const MergeResult result = MergeDumps(request, lines);
    // Notes come before the refusal is looked at, so they are printed for a failed merge as well.
    for (const DiscNote &note : result.notes)
        PrintNote(note.path, DiscNoteText(note));
    if (lines.Failed())
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (result.refusal != MergeRefusal::NONE || result.end != MergeEnd::COMPLETED) {
        const NoteWords note = MergeFailureNote(result, request.dumps);
        PrintNote(note.path, note.text);
        return EXIT_ERROR;
    }
    // These lines are printed with --json too; the summary object on standard output comes in
    // addition to them.
    for (const std::string &line : MergeSummaryLines(result, request.dumps))
        PrintNote("", line);
    // The flush matters even when every line was accepted, since buffered text can still fail to
    // reach its target. In that case the command ends in an error although the merge completed.
    if ((json && !PrintLine(SummaryJsonLine(result))) || !FlushOutput()) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return EXIT_ERROR;
    }
    return result.Clean() ? EXIT_CLEAN : EXIT_LISTED;
}
