/*
 * Joins the disc engine to the command line: it turns address and job options into values, opens a
 * disc, walks it and closes the work off. Bad option values come back to the caller as text, while
 * trouble with files is printed here as notes. The Disc filled by the opening step is the state
 * that the scan and the finishing step then work on, so a command has to open it first.
 */
#include "cli/command_disc.h"

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/platform.h"
#include "disc/parse.h"
#include "disc/disc_scan.h"
#include "words/words.h"

namespace {

// A sector address as decimal or as mm:ss:ff, at most LAST_HEADER_ADDRESS
// (a base past it would be written into every header wrapped).
bool ParseAddress(const std::string &text, uint64_t &address)
{
    unsigned long long value;
    // Plain decimal is tried first; text with colons is not a whole number, so it falls through to
    // the time form.
    if (ParseUnsigned(text, LAST_HEADER_ADDRESS, value)) {
        address = value;
        return true;
    }
    return ParseMsfTime(text, address) && address <= LAST_HEADER_ADDRESS;
}

// The walk as the command line runs it: rows to the command, progress on
// standard error, and a stop when the user asks for one.
class CommandObserver final : public DiscObserver {
public:
    explicit CommandObserver(const std::function<bool(size_t, const SectorRow &)> &onRow) : onRow_(onRow)
    {
        progress_.Start();
    }
    ~CommandObserver() override { progress_.Clear(); }

    bool OnRow(size_t track, const SectorRow &row) override
    {
        // The progress line is wiped first, so that the row's output does not land on top of it.
        progress_.Clear();
        return onRow_(track, row);
    }
    void OnProgress(uint64_t examined, uint64_t total) override { progress_.Update(examined, total); }
    // The leading :: reaches the global function; without it this member would call itself without
    // end.
    bool StopRequested() override { return ::StopRequested(); }

private:
    // Held by reference, so the callback must outlive the observer.
    const std::function<bool(size_t, const SectorRow &)> &onRow_;
    ProgressLine progress_;
};

} // namespace

bool ParseTrackAddresses(const Arguments &args, const char *option, FirstAddresses &out, std::string &error)
{
    const auto it = args.options.find(option);
    if (it == args.options.end())
        return true;
    for (const std::string &value : it->second) {
        const size_t equals = value.find('=');
        unsigned long long track = 0;
        uint64_t address;
        // Track 0 stands for a value without a track: "150" gives track 0, "2=150" gives track 2.
        // An explicit "0=150" is therefore refused.
        if ((equals != std::string::npos && (!ParseUnsigned(value.substr(0, equals), 99, track) || track == 0)) ||
            !ParseAddress(equals == std::string::npos ? value : value.substr(equals + 1), address)) {
            error = TrackAddressOptionText(option, value);
            return false;
        }
        if (!AddTrackAddress(out, static_cast<int>(track), address)) {
            error = RepeatedTrackAddressText(option, static_cast<int>(track));
            return false;
        }
    }
    return true;
}

bool ParseFirstAddresses(const Arguments &args, FirstAddresses &out, std::string &error)
{
    return ParseTrackAddresses(args, "--first-address", out, error);
}

bool ScanJobsOption(const Arguments &args, int &jobs, std::string &error)
{
    jobs = DefaultScanJobs();
    if (!args.Has("--jobs"))
        return true;
    const std::string value = args.Value("--jobs", "");
    unsigned long long n;
    // The parser only checks the upper limit, so zero needs its own test.
    if (!ParseUnsigned(value, MAX_SCAN_JOBS, n) || n == 0) {
        error = JobsOptionText(value);
        return false;
    }
    jobs = static_cast<int>(n);
    return true;
}

bool OpenCommandDisc(const std::string &argument, const FirstAddresses &bases, FileAccess access, Disc &disc,
                     std::string &usage, const FirstAddresses &from)
{
    const DiscOpening opening = OpenDisc(argument, bases, access, disc, from);
    for (const DiscNote &note : opening.notes)
        PrintNote(note.path, DiscNoteText(note));
    // These two refusals go back through usage; the others are printed here and leave usage
    // untouched, which lets the caller tell them apart.
    switch (opening.refusal) {
    case DiscRefusal::NONE: return true;
    case DiscRefusal::ADDRESS_FOR_TRACKS:
    case DiscRefusal::NO_SUCH_TRACK: usage = DiscRefusalText(opening, access); return false;
    default: PrintNote(opening.path, DiscRefusalText(opening, access)); return false;
    }
}

DiscScan ScanCommandDisc(Disc &disc, const std::function<bool(size_t track, const SectorRow &)> &onRow, int jobs)
{
    DiscScan scan;
    {
        // The inner block ends the observer's life before the note below, so its destructor has
        // already cleared the progress line.
        CommandObserver observer(onRow);
        scan = ScanDisc(disc, observer, jobs);
    }
    if (scan.status == PASS_READ_ERROR) {
        const NoteWords note = ScanReadErrorNote(disc, scan);
        PrintNote(note.path, note.text);
    }
    return scan;
}

bool FinishCommandDisc(Disc &disc, const std::vector<bool> &written)
{
    const std::vector<FinishFailure> failures = FinishDisc(disc, written);
    for (const FinishFailure &f : failures)
        PrintNote(disc.files[f.file]->Path(), FinishText(f.result));
    return failures.empty();
}
