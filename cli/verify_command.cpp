// `verify IMAGE... --dat FILE [--json] [--first-address [T=]N]... [--jobs N]`:
// each track of each image against a preservation datafile, as it is and
// as `repair --correct` would leave it, image after image, then a total.
// Opens the images for reading only; nothing is written.
#include "cli/commands.h"
#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/json.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "disc/verify.h"
#include "words/verify_words.h"
#include "words/words.h"

namespace {

// Checks images one after another against one datafile, which is loaded once and passed by
// reference to each check. VerifyCommand parses the options, loads the datafile, then calls
// VerifyOneImage for each argument; that opens the disc, has VerifyDisc judge the tracks and
// prints the verdicts as text or JSON lines. AddUp gathers each result into the totals. A filled
// usage string ends the command at once, while an image that merely fails lets the next one run.
struct VerifyOptions {
    FirstAddresses bases;
    bool json = false;
    int jobs = 1;
    bool named = false;  // several images: each row says whose, and a total follows
};

// The scan's progress on a terminal, and the user's stop requests.
class VerifyObserver final : public DiscObserver {
public:
    VerifyObserver() { progress_.Start(); }
    ~VerifyObserver() override { progress_.Clear(); }
    // Rows are ignored because the output here goes by track, not by sector.
    bool OnRow(size_t, const SectorRow &) override { return true; }
    void OnProgress(uint64_t examined, uint64_t total) override { progress_.Update(examined, total); }
    // The leading :: reaches the global function; without it this member would call itself without
    // end.
    bool StopRequested() override { return ::StopRequested(); }

private:
    ProgressLine progress_;
};

// Starts each JSON line, so the image key comes first when several images are given and is absent
// for a single one.
JsonObject ImageField(const VerifyOptions &options, const std::string &image)
{
    JsonObject object;
    if (options.named)
        object.Text("image", image);
    return object;
}

std::string TrackJson(const TrackVerdict &t, const Datafile &datafile, const std::string &image,
                      const VerifyOptions &options)
{
    JsonObject row = ImageField(options, image);
    row.Number("track", static_cast<uint64_t>(t.number)).Text("file", t.file).Text("outcome", VerifyOutcomeWord(t.outcome));
    if (t.entry)
        row.Text("game", datafile.games[t.entry->game].name).Text("rom", datafile.Rom(*t.entry).name);
    else
        row.Null("game").Null("rom");
    // The count depends on the outcome: a repairable track with three repaired sectors gives 3,
    // matching the list written below, while other outcomes give the failing count.
    row.Number("sectors", t.outcome == VerifyOutcome::REPAIRABLE ? t.repaired.size() : t.failing);
    if (t.outcome == VerifyOutcome::REPAIRABLE) {
        std::vector<uint64_t> repaired(t.repaired.begin(), t.repaired.end());
        row.Numbers("repaired", repaired).Text("repair", VerifyRepairCommand(t, image));
    }
    return row.Str();
}

// Reads the sheet's entry unchecked and words every outcome but MATCH as "differs", so call it
// only for MATCH or DIFFERS, as PrintVerdicts does.
std::string CueJson(const Verification &v, const Datafile &datafile, const std::string &image,
                    const VerifyOptions &options)
{
    JsonObject cue;
    cue.Text("outcome", v.sheet.outcome == CueOutcome::MATCH ? "match" : "differs");
    cue.Text("rom", datafile.Rom(*v.sheet.entry).name).Texts("differences", CueDifferenceWords(v.sheet.differences));
    return ImageField(options, image).Object("cue_sheet", cue).Str();
}

std::string SummaryJson(const Verification &v, const Datafile &datafile, const std::string &image,
                        const VerifyOptions &options)
{
    JsonObject summary;
    if (v.game)
        summary.Text("game", datafile.games[*v.game].name);
    else
        summary.Null("game");
    summary.Number("match", v.Count(VerifyOutcome::MATCH))
        .Number("repairable", v.Count(VerifyOutcome::REPAIRABLE))
        .Number("differs", v.Count(VerifyOutcome::DIFFERS))
        .Number("unknown", v.Count(VerifyOutcome::UNKNOWN));
    return ImageField(options, image).Object("summary", summary).Str();
}

// The verdicts' lines on standard output; false once it failed.
bool PrintVerdicts(const Verification &v, const Datafile &datafile, const std::string &image,
                   const VerifyOptions &options)
{
    bool printed = true;
    // Once a line fails, the && skips the later prints, though the loop still runs to its end.
    for (const TrackVerdict &t : v.tracks)
        printed = printed && PrintLine(options.json ? TrackJson(t, datafile, image, options)
                                                    : VerifyTrackText(t, datafile, image));
    const bool cue = v.sheet.outcome == CueOutcome::MATCH || v.sheet.outcome == CueOutcome::DIFFERS;
    const std::string cueText = VerifyCueText(v, datafile);
    if (options.json && cue)
        printed = printed && PrintLine(CueJson(v, datafile, image, options));
    else if (!options.json && !cueText.empty())
        printed = printed && PrintLine(cueText);
    if (options.json)
        printed = printed && PrintLine(SummaryJson(v, datafile, image, options));
    // FlushOutput stands first so that it runs even after a failed line; a flush that fails also
    // makes the result false.
    return FlushOutput() && printed;
}

struct ImageVerified {
    // Starts as an error, so every early return in VerifyOneImage counts as a failed image.
    int status = EXIT_ERROR;
    Verification verification;
    bool last = false;  // stopped, or standard output failed: no image after it
};

ImageVerified VerifyOneImage(const std::string &image, const Datafile &datafile, const VerifyOptions &options,
                             std::string &usage)
{
    ImageVerified out;
    if (options.named && !options.json && !PrintLine("== " + image)) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        out.last = true;
        return out;
    }
    Disc disc;
    if (!OpenCommandDisc(image, options.bases, FILE_READ_SHARED, disc, usage)) {
        out.last = !usage.empty();
        return out;
    }
    {
        // The block ends the observer's life before anything is printed, so its destructor clears
        // the progress line first.
        VerifyObserver observer;
        out.verification = VerifyDisc(disc, image, datafile, observer, options.jobs);
    }
    FinishDisc(disc);
    const Verification &v = out.verification;
    // A refusal prints no verdict lines and leaves the status an error; only a stop also keeps the
    // following images from running.
    if (v.refusal != VerifyRefusal::NONE) {
        PrintNote(v.file.empty() ? image : v.file, VerifyRefusalText(v));
        out.last = v.refusal == VerifyRefusal::STOPPED;
        return out;
    }
    if (!PrintVerdicts(v, datafile, image, options)) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        out.last = true;
        return out;
    }
    PrintNote(image, VerifySummaryText(v, datafile));
    out.status = v.Matches() ? EXIT_CLEAN : EXIT_LISTED;
    return out;
}

// An image whose output failed adds to failed and still adds its track counts, since its
// verification was already stored.
void AddUp(ImagesVerified &total, const ImageVerified &one)
{
    ++total.verified;
    total.failed += one.status == EXIT_ERROR;
    total.match += one.verification.Count(VerifyOutcome::MATCH);
    total.repairable += one.verification.Count(VerifyOutcome::REPAIRABLE);
    total.differs += one.verification.Count(VerifyOutcome::DIFFERS);
    total.unknown += one.verification.Count(VerifyOutcome::UNKNOWN);
}

} // namespace

int VerifyCommand(const Arguments &args, std::string &usage)
{
    VerifyOptions options;
    options.json = args.Has("--json");
    if (!ParseFirstAddresses(args, options.bases, usage) || !ScanJobsOption(args, options.jobs, usage))
        return EXIT_ERROR;
    const std::string datPath = args.Value("--dat", "");
    if (datPath.empty()) {
        usage = MissingDatafileText();
        return EXIT_ERROR;
    }
    const Datafile datafile = LoadDatafile(datPath);
    if (!datafile) {
        PrintNote(datPath, DatafileProblemText(datafile));
        return EXIT_ERROR;
    }
    options.named = args.positional.size() != 1;
    ImagesVerified total;
    total.given = args.positional.size();
    bool allMatch = true;
    for (const std::string &image : args.positional) {
        const ImageVerified one = VerifyOneImage(image, datafile, options, usage);
        // Tested before AddUp, so bad arguments end the command without a total line.
        if (!usage.empty())
            return EXIT_ERROR;
        AddUp(total, one);
        allMatch = allMatch && one.status == EXIT_CLEAN;
        // Also catches a stop request that arrives after an image has finished.
        if (one.last || StopRequested())
            break;
    }
    if (options.named)
        PrintNote("", VerifyTotalText(total));
    // Images never reached count as an error: with three given and a stop after two that match, 2
    // < 3 returns EXIT_ERROR. With all three verified and one differing, the result is
    // EXIT_LISTED.
    if (total.failed > 0 || total.verified < total.given)
        return EXIT_ERROR;
    return allMatch ? EXIT_CLEAN : EXIT_LISTED;
}
