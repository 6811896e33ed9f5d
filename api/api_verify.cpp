// Verify: a disc against a preservation datafile, track by track
// (disc/verify.h), its verdicts kept on the disc for the caller to read.
#include "api/api_internal.h"

#include "disc/verify.h"
#include "words/verify_words.h"
#include "words/words.h"

// Verifies a disc against a datafile and keeps the verdicts on the disc handle, from where they
// are read one track at a time. This struct owns the datafile, the result and the wording
// together, because the summary and track structs given to the caller hold pointers into its
// strings. Those pointers last only as long as the struct does, and the next verify that gets past
// its argument checks lets go of it. A verify must therefore have succeeded before tracks can be
// asked for.
struct ApiVerification {
    Datafile datafile;
    Verification result;
    // Both lists follow the order of result.tracks, so one index serves all three.
    std::vector<std::string> repairs, texts;  // of each track
    std::string cueText;
};

namespace {

// The datafile's refusal: a file that could not be opened, or read as one.
dravonis_result DatafileFailure(const std::string &path, const Datafile &datafile)
{
    // A file that was not read for a reason other than a read error or its size counts as not
    // opened. One that is too large, or was read but is no datafile, gives DRAVONIS_ERR_READ.
    const bool unopened = datafile.problem == DatafileProblem::UNREAD && datafile.read != SmallFileRead::READ_ERROR &&
                          datafile.read != SmallFileRead::TOO_LARGE;
    return Fail(unopened ? DRAVONIS_ERR_OPEN : DRAVONIS_ERR_READ, NoteText(path, DatafileProblemText(datafile)));
}

// A stop or a cue sheet problem is told of the disc, while a failed open or read names the file it
// happened on. DRAVONIS_OK sets no message and lets the caller of this function go on.
dravonis_result VerifyFailure(const dravonis_disc &d, const Verification &v)
{
    switch (v.refusal) {
    case VerifyRefusal::NONE: return DRAVONIS_OK;
    case VerifyRefusal::SCAN: return ScanFailure(d, v.scan);
    case VerifyRefusal::STOPPED: return Fail(DRAVONIS_ERR_STOPPED, NoteText(d.shown, VerifyRefusalText(v)));
    case VerifyRefusal::CUE_SHEET: return Fail(DRAVONIS_ERR_NOT_IMAGE, NoteText(d.shown, VerifyRefusalText(v)));
    case VerifyRefusal::OPEN_FAILED: return Fail(DRAVONIS_ERR_OPEN, NoteText(v.file, VerifyRefusalText(v)));
    case VerifyRefusal::READ_ERROR: break;
    }
    return Fail(DRAVONIS_ERR_READ, NoteText(v.file, VerifyRefusalText(v)));
}

// The scan's observer, also asked between blocks of the hashing.
class VerifyObserver final : public DiscObserver {
public:
    VerifyObserver(const dravonis_disc &d, const dravonis_callbacks *callbacks)
        : scan_(d, callbacks, nullptr), callbacks_(callbacks)
    {
    }
    bool OnRow(size_t track, const SectorRow &row) override { return scan_.OnRow(track, row); }
    void OnProgress(uint64_t examined, uint64_t total) override { scan_.OnProgress(examined, total); }
    bool StopRequested() override
    {
        // Asks the scan's observer first, then the progress callback directly with 0 of 0, since
        // hashing may have no scan progress to report. Once stopped, the flag ends the expression
        // early, so the caller is not asked again.
        stopped_ = stopped_ || scan_.StopRequested() || AskProgress(callbacks_, DRAVONIS_PHASE_SCAN, 0, 0);
        return stopped_;
    }

private:
    CallbackObserver scan_;
    const dravonis_callbacks *callbacks_;
    bool stopped_ = false;
};

// The strings are not copied: game and cue_text point into the ApiVerification, which must outlive
// the summary's use.
dravonis_verify_summary SummaryOf(const ApiVerification &a)
{
    const Verification &v = a.result;
    dravonis_verify_summary s{};
    s.tracks = v.tracks.size();
    // The game is an optional index into the datafile's list; without one the name is null.
    s.game = v.game ? a.datafile.games[*v.game].name.c_str() : nullptr;
    s.match = v.Count(VerifyOutcome::MATCH);
    s.repairable = v.Count(VerifyOutcome::REPAIRABLE);
    s.differs = v.Count(VerifyOutcome::DIFFERS);
    s.unknown = v.Count(VerifyOutcome::UNKNOWN);
    // Three answers: 0 for a match, 1 for a difference and -1 for any other outcome.
    s.cue_sheet = v.sheet.outcome == CueOutcome::MATCH ? 0 : v.sheet.outcome == CueOutcome::DIFFERS ? 1 : -1;
    s.cue_differences = v.sheet.differences;
    s.cue_text = a.cueText.c_str();
    return s;
}

// The index is not checked here; the entry point does that. As in the summary, the strings are
// borrowed.
dravonis_verify_track TrackOf(const ApiVerification &a, size_t index)
{
    const TrackVerdict &t = a.result.tracks[index];
    dravonis_verify_track out{};
    out.track = t.number;
    out.file = t.file.c_str();
    out.audio = t.audio;
    // Cast straight across, so the numbers of VerifyOutcome are part of what the caller sees.
    out.outcome = static_cast<int>(t.outcome);
    // A track without an entry in the datafile has neither a game nor a ROM name, and both stay
    // null.
    out.game = t.entry ? a.datafile.games[t.entry->game].name.c_str() : nullptr;
    out.rom = t.entry ? a.datafile.Rom(*t.entry).name.c_str() : nullptr;
    out.bytes = t.bytes;
    out.failing = t.failing;
    out.repaired = t.repaired.size();
    // Word stores a repair text for each track, but it is handed out only where a repair applies.
    out.repair = t.outcome == VerifyOutcome::REPAIRABLE ? a.repairs[index].c_str() : nullptr;
    out.text = a.texts[index].c_str();
    return out;
}

// The verdicts worded as the command line words them, for the caller.
void Word(ApiVerification &a, const std::string &shown)
{
    // Both texts are added for each track whatever its outcome, as skipping one would shift the
    // indexes TrackOf uses.
    for (const TrackVerdict &t : a.result.tracks) {
        a.repairs.push_back(VerifyRepairCommand(t, shown));
        a.texts.push_back(VerifyTrackText(t, a.datafile, shown));
    }
    a.cueText = VerifyCueText(a.result, a.datafile);
}

} // namespace

extern "C" {

DRAVONIS_API dravonis_result dravonis_disc_verify(dravonis_disc *disc, const dravonis_verify_options *options,
                                                  const dravonis_callbacks *callbacks,
                                                  dravonis_verify_summary *summary)
{
    return Guarded([&]() -> dravonis_result {
        dravonis_verify_options o;
        if (const dravonis_result checked = CheckDisc(disc))
            return checked;
        if (const dravonis_result unknown = ReadOptions(options, o))
            return unknown;
        if (const dravonis_result unknown = CheckSize(summary))
            return unknown;
        if (!o.datafile)
            return Fail(DRAVONIS_ERR_ARGUMENT, VerifyApiText(VerifyApiProblem::NO_DATAFILE));
        if (const dravonis_result checked = CheckJobs(o.jobs))
            return checked;
        // Old verdicts go before the new work starts, so a verify that fails leaves none behind
        // that could be mistaken for its own.
        disc->verified.reset();
        // Held locally until the verify has succeeded; the disc gets it only then.
        auto verified = std::make_shared<ApiVerification>();
        verified->datafile = LoadDatafile(o.datafile);
        if (!verified->datafile)
            return DatafileFailure(o.datafile, verified->datafile);
        VerifyObserver observer(*disc, callbacks);
        verified->result = VerifyDisc(disc->disc, disc->shown, verified->datafile, observer,
                                      o.jobs == 0 ? DefaultScanJobs() : o.jobs);
        if (const dravonis_result failed = VerifyFailure(*disc, verified->result))
            return failed;
        // The texts must exist before the summary is made, as it takes a pointer to the cue text.
        Word(*verified, disc->shown);
        // The disc shares ownership from here on, which keeps the summary's pointers good after
        // this call returns.
        disc->verified = verified;
        WriteSized(SummaryOf(*verified), summary);
        return DRAVONIS_OK;
    });
}

DRAVONIS_API dravonis_result dravonis_disc_verify_track(const dravonis_disc *disc, size_t index,
                                                        dravonis_verify_track *track)
{
    return Guarded([&]() -> dravonis_result {
        if (!disc)
            return Fail(DRAVONIS_ERR_ARGUMENT, ApiArgumentText(ApiArgument::NO_DISC));
        if (!track)
            return Fail(DRAVONIS_ERR_ARGUMENT, VerifyApiText(VerifyApiProblem::NO_TRACK_STRUCT));
        if (const dravonis_result unknown = CheckSize(track))
            return unknown;
        // No verdicts on the disc, because verify was not run or did not succeed, is an error of
        // state and not of the arguments.
        if (!disc->verified)
            return Fail(DRAVONIS_ERR_STATE, NoteText(disc->shown, VerifyApiText(VerifyApiProblem::NOT_VERIFIED)));
        const size_t tracks = disc->verified->result.tracks.size();
        // Indexes run from 0, so with three tracks 2 is the last one accepted; the count goes into
        // the message.
        if (index >= tracks)
            return Fail(DRAVONIS_ERR_ARGUMENT, VerifyApiText(VerifyApiProblem::NO_SUCH_TRACK, tracks));
        WriteSized(TrackOf(*disc->verified, index), track);
        return DRAVONIS_OK;
    });
}

} // extern "C"
