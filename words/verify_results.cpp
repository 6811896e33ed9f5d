// The words of verify, for the values of disc/verify.h.
#include "words/verify_words.h"
#include "words/words.h"

#include <cctype>
#include <cstdio>

namespace {

std::string Quoted(const std::string &name) { return "\"" + name + "\""; }

// Pads to two digits, so 1 becomes "01"; a number of three digits keeps them all.
std::string TrackNumber(int number)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// A word of a shell command: as it is when it needs no quotes.
std::string ShellWord(const std::string &word)
{
    // An empty word starts as not plain and so comes out as '', since without quotes the shell
    // would drop the argument.
    bool plain = !word.empty();
    // The cast matters: isalnum is undefined for negative values, which bytes above 0x7F have
    // where char is signed. Characters outside letters, digits and the listed signs make the whole
    // word quoted.
    for (char c : word)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::string("._/-+=:,").find(c) != std::string::npos);
    if (plain)
        return word;
    // Inside single quotes the shell takes everything literally except the quote itself. Each one
    // therefore closes the quotes, adds an escaped quote and opens them again: it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "160, 200, 250", at most the first 20.
std::string AddressList(const std::vector<uint32_t> &addresses)
{
    std::string list;
    for (size_t i = 0; i < addresses.size() && i < 20; ++i) {
        if (i != 0)
            list += ", ";
        list += std::to_string(addresses[i]);
    }
    // The dots show that addresses were cut off: 20 addresses are printed whole, 21 give the first
    // 20 and ", ...".
    return addresses.size() > 20 ? list + ", ..." : list;
}

std::string FailingText(const TrackVerdict &t)
{
    // Audio is tested first because a count of failing sectors would suggest that its codes had
    // been checked.
    if (t.audio)
        return "audio, which has no codes to check";
    return t.failing == 1 ? "1 sector fails its codes" : std::to_string(t.failing) + " sectors fail their codes";
}

std::string Joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &w : words) {
        if (!text.empty())
            text += ", ";
        text += w;
    }
    return text;
}

} // namespace

std::string MissingDatafileText()
{
    return ArgumentErrorText({ArgumentProblem::MISSING_ARGUMENT, "--dat FILE"});
}

std::string DatafileProblemText(const Datafile &d)
{
    // Used by the problems found at a place in the XML. The others concern the file as a whole and
    // leave the line out.
    const std::string line = "line " + std::to_string(d.line) + ": ";
    switch (d.problem) {
    case DatafileProblem::NONE: break;
    case DatafileProblem::UNREAD:
        // d.read tells why nothing was read, and a value other than MISSING or TOO_LARGE gets the
        // general words.
        return d.read == SmallFileRead::MISSING ? "Error opening file: no such file."
               : d.read == SmallFileRead::TOO_LARGE ? "too large for a datafile"
                                                   : "the datafile could not be read";
    case DatafileProblem::ZIP: return "not a zip that can be read (" + d.detail + ")";
    case DatafileProblem::ZIP_WITHOUT_DAT: return "the zip holds no .dat or .xml file";
    case DatafileProblem::XML: return line + "not well-formed XML (" + d.detail + ")";
    case DatafileProblem::NOT_DATAFILE: return line + "no Logiqx datafile: its root element is <" + d.detail + ">";
    case DatafileProblem::BAD_ATTRIBUTE: return line + "a rom's " + d.detail + " is not a number of its kind";
    }
    return "";
}

const char *VerifyOutcomeWord(VerifyOutcome outcome)
{
    switch (outcome) {
    case VerifyOutcome::MATCH: return "match";
    case VerifyOutcome::REPAIRABLE: return "repairable";
    case VerifyOutcome::DIFFERS: return "differs";
    // UNKNOWN leaves the switch and shares the final return, so the function does not return null.
    case VerifyOutcome::UNKNOWN: break;
    }
    return "unknown";
}

// Builds a command the user can paste into a shell, which is why the image name goes through
// ShellWord. --correct is always there; the sector list and --from are added when the verdict asks
// for them.
std::string VerifyRepairCommand(const TrackVerdict &t, const std::string &image)
{
    std::string command = "dravonis-cli repair " + ShellWord(image) + " --correct";
    if (t.namesSectors) {
        command += " --sector ";
        // Every sector is written out, unlike in AddressList: a shortened list would leave sectors
        // unrepaired and the track would still not match. Sectors 160 and 200 give "--sector
        // 160,200".
        for (size_t i = 0; i < t.repaired.size(); ++i) {
            if (i != 0)
                command += ',';
            command += std::to_string(t.repaired[i]);
        }
    }
    // A fromTrack of 0 means no track needs naming: "--from 150" then, against "--from 1=150" for
    // track 1.
    if (t.needsFrom)
        command += " --from " + (t.fromTrack != 0 ? std::to_string(t.fromTrack) + "=" : "") + std::to_string(t.fromAddress);
    return command;
}

std::string VerifyTrackText(const TrackVerdict &t, const Datafile &datafile, const std::string &image)
{
    const std::string head = "track " + TrackNumber(t.number) + " " + VerifyOutcomeWord(t.outcome);
    // A verdict without an entry has no name to show. MATCH and REPAIRABLE print rom
    // unconditionally, so they are expected to carry one.
    const std::string rom = t.entry ? Quoted(datafile.Rom(*t.entry).name) : "";
    switch (t.outcome) {
    case VerifyOutcome::MATCH: return head + " " + rom;
    case VerifyOutcome::REPAIRABLE:
        // The count and the verb both follow the number of repaired sectors. The list shown here
        // may be cut at 20 addresses, but the command after it names all it needs.
        return head + " " + rom + ": " + Sectors(t.repaired.size()) + " (" + AddressList(t.repaired) +
               (t.repaired.size() == 1 ? ") differs only by damage its own codes undo; "
                                       : ") differ only by damage their own codes undo; ") +
               VerifyRepairCommand(t, image) + " makes it match";
    case VerifyOutcome::DIFFERS:
        // Without an entry there is no rom to compare with: the track's number is missing from its
        // game, and the text says that instead of naming a file.
        if (!t.entry)
            return head + ": its game has no track " + std::to_string(t.number) + " (" + FailingText(t) + ")";
        return head + " from " + rom + " as it is and repaired (" + FailingText(t) + ")";
    case VerifyOutcome::UNKNOWN: break;
    }
    return head + ": no game of the datafile holds it";
}

// Each bit is tested on its own, so several words can come back, in this fixed order whatever the
// sheet's own order. No bits give an empty list.
std::vector<std::string> CueDifferenceWords(unsigned differences)
{
    std::vector<std::string> words;
    if (differences & CUE_LINE_ENDS)
        words.push_back("line ends");
    if (differences & CUE_REM_LINES)
        words.push_back("REM lines");
    if (differences & CUE_FILE_NAMES)
        words.push_back("file names");
    if (differences & CUE_LAYOUT)
        words.push_back("layout");
    return words;
}

std::string VerifyCueText(const Verification &v, const Datafile &datafile)
{
    const CueVerdict &cue = v.sheet;
    // A missing sheet entry is worth a line only when the game is known; without a game no sheet
    // could be expected.
    if (cue.outcome == CueOutcome::NONE || (cue.outcome == CueOutcome::NO_ENTRY && !v.game))
        return "";
    if (cue.outcome == CueOutcome::NO_ENTRY)
        return "cue sheet: its game has none in the datafile";
    // From here on cue.entry is dereferenced, so each remaining outcome must have one.
    const std::string rom = Quoted(datafile.Rom(*cue.entry).name);
    if (cue.outcome == CueOutcome::MATCH)
        return "cue sheet match " + rom;
    // Layout is tested before the "only in its" wording: once the tracks are split into files
    // differently, the smaller differences are not listed.
    if (cue.differences & CUE_LAYOUT)
        return "cue sheet differs from " + rom + ": layout (one file holds the tracks it keeps in a file each)";
    if (cue.differences == 0)
        return "cue sheet differs from " + rom;
    // Differences in line ends and REM lines, for example, end the text with "only in its line
    // ends, REM lines".
    return "cue sheet differs from " + rom + " only in its " + Joined(CueDifferenceWords(cue.differences));
}

std::string VerifySummaryText(const Verification &v, const Datafile &datafile)
{
    const std::string counts = Counted(v.tracks.size(), "track", "tracks") + ": " +
                               std::to_string(v.Count(VerifyOutcome::MATCH)) + " match, " +
                               std::to_string(v.Count(VerifyOutcome::REPAIRABLE)) + " repairable, " +
                               std::to_string(v.Count(VerifyOutcome::DIFFERS)) + " differ, " +
                               std::to_string(v.Count(VerifyOutcome::UNKNOWN)) + " unknown";
    if (!v.game)
        return "no game of the datafile holds it: " + counts;
    // v.game is an index into datafile.games, so the datafile must be the one the verification was
    // made against.
    return Quoted(datafile.games[*v.game].name) + ": " + counts;
}

std::string VerifyRefusalText(const Verification &v)
{
    switch (v.refusal) {
    case VerifyRefusal::NONE: break;
    case VerifyRefusal::CUE_SHEET: return CueRefusalText(v.cue);
    case VerifyRefusal::SCAN: return ScanEndText(v.scan);
    case VerifyRefusal::OPEN_FAILED: return OpenFailureText(v.open, FILE_READ_SHARED);
    // This error gives a byte offset, whereas a read error during the scan, worded by ScanEndText,
    // names a sector.
    case VerifyRefusal::READ_ERROR: return "Error reading file at byte " + std::to_string(v.offset) + ".";
    case VerifyRefusal::STOPPED: return "interrupted: nothing verified";
    }
    return "";
}

std::string VerifyTotalText(const ImagesVerified &images)
{
    // The track total is the sum of the four outcomes, so the parts add up to it: 4 match and 1
    // repairable make 5 tracks.
    std::string text = "total: " + Counted(images.verified, "image", "images") + ", " +
                       Counted(images.match + images.repairable + images.differs + images.unknown, "track", "tracks") +
                       ": " + std::to_string(images.match) + " match, " + std::to_string(images.repairable) +
                       " repairable, " + std::to_string(images.differs) + " differ, " + std::to_string(images.unknown) +
                       " unknown";
    if (images.failed > 0)
        text += ", " + Counted(images.failed, "image", "images") + " with errors";
    // An image that was not reached is counted neither as verified nor in the track figures: 3
    // given and 2 verified add "; interrupted, 1 image not verified".
    if (images.verified < images.given)
        text += "; interrupted, " + Counted(images.given - images.verified, "image", "images") + " not verified";
    return text;
}

std::string VerifyApiText(VerifyApiProblem problem, uint64_t count)
{
    switch (problem) {
    case VerifyApiProblem::NO_DATAFILE: return "no datafile given (options->datafile)";
    case VerifyApiProblem::NOT_VERIFIED: return "not verified yet: call dravonis_disc_verify() first";
    case VerifyApiProblem::NO_TRACK_STRUCT: return "no place for the track's verdict (track is NULL)";
    case VerifyApiProblem::NO_SUCH_TRACK: break;
    }
    // The one text that uses count, which is why callers with another problem can leave it at its
    // default of 0.
    return "no such track: the verification has " + Counted(count, "track", "tracks");
}
