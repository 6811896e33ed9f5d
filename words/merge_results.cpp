// What a merge of dumps says: each outcome's name, its refusals and
// failures, and its summary.
#include "words/words.h"

#include <cstdio>

namespace {

// Says how a merge of several dumps went. MergeFailureNote is asked for a refusal or a bad end and
// gives an empty note when there was neither; MergeSummaryLines gives the account of what was
// written. Both need the list of dumps in the order in which they were merged, since results refer
// to dumps by index and the first dump is the one others are compared with.
const char NOTHING_WRITTEN[] = "; nothing written";

// text, and that nothing was written: as a sentence of its own after one
// that ends with a full stop.
std::string NothingWritten(const std::string &text)
{
    // The emptiness test has to come first, because back() may not be called on an empty string.
    // "Error writing file." becomes "Error writing file. Nothing written."
    return text + (!text.empty() && text.back() == '.' ? " Nothing written." : NOTHING_WRITTEN);
}

// Indexed by the value of MergeOutcome, so the order must follow that enum, and a new outcome
// needs its name at the same position. The first entry is the one that OutcomeCounts leaves out of
// its loop.
const char *const OutcomeNames[MERGE_OUTCOMES] = {"same",   "copied",  "voted",    "combined", "corrected",
                                                  "lost",   "missing", "conflict", "kept",     "unverified"};

// Any type other than audio and MODE1_2352 is called Mode 2.
std::string TypeText(TrackType type)
{
    return type == TrackType::AUDIO ? "audio" : type == TrackType::MODE1_2352 ? "Mode 1" : "Mode 2";
}

// Pads to two digits, so track 3 is "track 03"; 16 bytes have room for any 32-bit int.
std::string TrackText(int track)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", track);
    return std::string("track ") + text;
}

// In each difference a belongs to the first dump and b to the one being refused. With a = 12 and b
// = 10 tracks, the text says 10 here and 12 in the first.
std::string DifferenceText(const DumpDifference &d, const std::string &first)
{
    const std::string there = " in " + PrintableName(first);
    switch (d.kind) {
    case DumpDifferenceKind::NONE: break;
    case DumpDifferenceKind::TRACKS:
        return "another disc: " + Counted(d.b, "track", "tracks") + " here, " + std::to_string(d.a) + there;
    case DumpDifferenceKind::TYPE:
        return "another disc: " + TrackText(d.track) + " is " + TypeText(d.typeB) + " here, " + TypeText(d.typeA) + there;
    case DumpDifferenceKind::START:
        return "another disc: " + TrackText(d.track) + " starts at " + std::to_string(d.b) + " here, at " +
               std::to_string(d.a) + there;
    case DumpDifferenceKind::LENGTH:
        return "another disc: " + TrackText(d.track) + " has " + Sectors(d.b) + " here, " + std::to_string(d.a) + there;
    }
    return "";
}

// An empty first half means that the refusal is about the command as a whole and not about one
// file.
NoteWords RefusalNote(const MergeResult &r, const std::vector<std::string> &dumps)
{
    switch (r.refusal) {
    case MergeRefusal::NONE: break;
    case MergeRefusal::TOO_FEW_DUMPS: return {"", std::string("a merge needs two dumps or more") + NOTHING_WRITTEN};
    case MergeRefusal::TOO_MANY_DUMPS:
        return {"", "at most " + std::to_string(MERGE_MAX_DUMPS) + " dumps can be merged at once" + NOTHING_WRITTEN};
    case MergeRefusal::OPENING:
        // Goes through NothingWritten, which copes with a text that ends in a full stop as well as
        // one that does not.
        return {r.opening.path, NothingWritten(DiscRefusalText(r.opening, FILE_READ_SHARED))};
    case MergeRefusal::AUDIO_FILE:
        return {r.target, std::string("audio in a WAVE, AIFF or FLAC file, not raw sectors: merge dumps that keep ") +
                              "their audio as BINARY tracks" + NOTHING_WRITTEN};
    case MergeRefusal::DIFFERENT: return {dumps[r.dump], DifferenceText(r.difference, dumps[0]) + NOTHING_WRITTEN};
    case MergeRefusal::OUT_NAME: return {"", std::string("OUT must end in .cue or .bin") + NOTHING_WRITTEN};
    // TargetRefusalText already ends by saying that nothing was written, so no suffix is added.
    case MergeRefusal::TARGET: return {r.target, TargetRefusalText(r.conflict)};
    }
    return {"", ""};
}

// The total is the sum over the outcomes. With 90 the same, 8 copied and 2 lost it reads "merged
// 100 sectors: 90 the same in every dump, 8 copied, 2 lost".
std::string OutcomeCounts(const MergeResult &r)
{
    uint64_t total = 0;
    for (uint64_t n : r.outcomes)
        total += n;
    std::string text = "merged " + Sectors(total) + ": " + std::to_string(r.Count(MergeOutcome::SAME)) +
                       " the same in every dump";
    // Starts at 1 because the count at 0 is already in the text; that one is shown even when zero,
    // the others only when met.
    for (size_t o = 1; o < MERGE_OUTCOMES; ++o)
        if (r.outcomes[o] != 0)
            text += ", " + std::to_string(r.outcomes[o]) + " " + OutcomeNames[o];
    return text;
}

} // namespace

const char *MergeOutcomeName(MergeOutcome outcome)
{
    return OutcomeNames[static_cast<size_t>(outcome)];
}

NoteWords MergeFailureNote(const MergeResult &r, const std::vector<std::string> &dumps)
{
    // A refusal is answered first, so r.end is read only for a merge that was not refused.
    if (r.refusal != MergeRefusal::NONE)
        return RefusalNote(r, dumps);
    switch (r.end) {
    case MergeEnd::COMPLETED: break;
    case MergeEnd::STOPPED: return {"", std::string("interrupted") + NOTHING_WRITTEN};
    case MergeEnd::READ_FAILED: return {dumps[r.dump], NothingWritten(ReadErrorText(r.address))};
    case MergeEnd::CREATE_FAILED: return {r.target, NothingWritten(CreateFailureText(r.created))};
    case MergeEnd::WRITE_FAILED: return {r.target, NothingWritten("Error writing file.")};
    // IsoUnplacedText brings its own "; nothing written", like the refused target above.
    case MergeEnd::PLACE_FAILED: return {r.target, IsoUnplacedText(r.placed)};
    }
    return {"", ""};
}

std::vector<std::string> MergeSummaryLines(const MergeResult &r, const std::vector<std::string> &dumps)
{
    std::vector<std::string> lines;
    std::string written;
    for (const std::string &path : r.written)
        written += (written.empty() ? "" : ", ") + PrintableName(path);
    lines.push_back("written: " + written);
    lines.push_back(OutcomeCounts(r));
    // Bounded by both lists, so a result with fewer counts than dumps is not read past its end.
    // Dumps are numbered from 1 for the reader.
    for (size_t d = 0; d < dumps.size() && d < r.taken.size(); ++d)
        lines.push_back("dump " + std::to_string(d + 1) + " (" + PrintableName(dumps[d]) + "): " + Sectors(r.taken[d]) +
                        " taken where the dumps differ");
    for (const auto &[track, count] : r.unverified)
        lines.push_back(TrackText(track) + ": " + Sectors(count) + " unverified (no code to check)");
    for (const std::string &path : r.whole)
        lines.push_back("whole: " + PrintableName(path));
    for (const std::string &path : r.damaged)
        lines.push_back("still damaged: " + PrintableName(path));
    return lines;
}
