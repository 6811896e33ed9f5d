// The words for a cue sheet refused: what line it is and what is wrong with
// it, the sheet read, its files found, its tracks laid out.
#include "words/words.h"

#include "disc/cue_names.h"
#include "engine/dialog_texts.h"  // the texts the command line shares with the dialog

namespace {

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
// "literal" + std::string + "literal".
std::string Quoted(const std::string &text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// "FILE \"name\" " of a line about a file of the sheet.
std::string FileLine(const std::string &name)
{
    // The space at the end lets each case go straight on with its verb, as in: FILE "a.bin" is of
    // type WAVE.
    return "FILE " + Quoted(name) + " ";
}

// Begins with a space and ends with the full stop, so it closes the sentence it is added to and
// nothing may follow it.
const char TIME_FORM[] = " (mm:ss:ff, seconds below 60 and frames below 75).";

// FILE and TRACK lines; "" for another problem.
std::string FileOrTrackText(const CueRefusal &r)
{
    // r.word, r.rest, r.name and the track numbers mean something only for the problems that use
    // them; each case reads just the fields its own sentence needs.
    switch (r.problem) {
    case CueProblem::TWO_COMMANDS: return r.word + " is followed by " + Quoted(r.rest) + ": a line holds one command.";
    case CueProblem::TRACK_ACROSS_FILES:
        return TrackName(r.track) +
               " goes on into this FILE (its INDEX 00 and INDEX 01 in two files), which this tool cannot lay out.";
    case CueProblem::FILE_WITHOUT_NAME: return "FILE without a file name.";
    case CueProblem::FILE_EXTRA_WORDS: return "FILE has more words than a name and a type.";
    case CueProblem::MOTOROLA_FILE:
        return FileLine(r.name) + "is MOTOROLA (byte-swapped) data, which this tool does not examine.";
    case CueProblem::FILE_OF_TYPE: return FileLine(r.name) + "is of type " + r.word + ", not raw sectors (BINARY).";
    case CueProblem::FILE_WITHOUT_TRACK: return "FILE without a TRACK.";
    case CueProblem::TRACK_BEFORE_FILE: return "TRACK before any FILE.";
    case CueProblem::TRACK_NUMBER: return "TRACK needs a number from 01 to 99 and a type.";
    case CueProblem::TRACK_ORDER: return TrackName(r.track) + " does not come after " + TrackName(r.otherTrack) + ".";
    case CueProblem::TRACK_TYPE:
        return "track type " + r.word +
               " is not one this tool can lay out (it reads raw 2352-byte sectors: AUDIO, MODE1/2352, MODE2/2352, "
               "CDI/2352).";
    case CueProblem::DATA_IN_AUDIO_FILE:
        // Here r.word is the type of the FILE, not of the track; the track's own type comes from
        // r.trackType.
        return TrackName(r.track) + " is " + TrackTypeName(r.trackType) + " data, but " + FileLine(r.name) +
               "is of type " + r.word + ": a data track is read from raw sectors (BINARY).";
    case CueProblem::NO_INDEX_01: return TrackName(r.track) + " has no INDEX 01.";
    // The empty text is a signal to CueRefusalText to ask the next function. A new CueProblem
    // therefore needs a case in one of the four functions, or its message stays empty.
    default: return "";
    }
}

// INDEX, PREGAP, POSTGAP and REM SESSION lines; "" for another problem.
std::string IndexOrGapText(const CueRefusal &r)
{
    // The same contract as FileOrTrackText: one family of problems is answered here, and an empty
    // text passes the others on.
    switch (r.problem) {
    case CueProblem::INDEX_BEFORE_TRACK: return "INDEX before any TRACK.";
    case CueProblem::INDEX_IN_OTHER_FILE: return "INDEX in another FILE than its TRACK (a track split over two files).";
    case CueProblem::INDEX_NUMBER: return "INDEX needs a number from 00 to 99 and a time.";
    case CueProblem::INDEX_WITHOUT_TIME: return "INDEX " + r.word + " without a time.";
    case CueProblem::INDEX_ORDER: return "INDEX " + r.word + " out of order (indexes count up from 00 or 01).";
    case CueProblem::INDEX_TIME: return "bad INDEX time " + Quoted(r.word) + TIME_FORM;
    case CueProblem::INDEX_TIME_ORDER:
        return "INDEX time " + Quoted(r.word) + " comes before the track's previous index.";
    // For the gap problems r.word is the command itself, PREGAP or POSTGAP, so one sentence serves
    // both. The time that was refused is then in r.rest, whereas for an INDEX time it is in
    // r.word.
    case CueProblem::GAP_OUTSIDE_TRACK: return r.word + " outside a TRACK.";
    case CueProblem::SECOND_GAP: return "a second " + r.word + " for this track.";
    // No time was given, so "(none)" stands where GAP_TIME quotes the bad one, and the expected
    // form follows in both.
    case CueProblem::GAP_WITHOUT_TIME: return "bad " + r.word + " time (none)" + TIME_FORM;
    case CueProblem::GAP_TIME: return "bad " + r.word + " time " + Quoted(r.rest) + TIME_FORM;
    case CueProblem::SESSION_NUMBER: return "REM SESSION needs a session number.";
    case CueProblem::SESSION_ORDER:
    case CueProblem::SESSION_ORDER_EMPTY:
        // r.count is the number of the session before. With word "3" and count 1 the text is "REM
        // SESSION 3 does not follow session 1.", and the empty form ends in "session 1, which has
        // no track yet." instead.
        return "REM SESSION " + r.word + " does not follow session " + std::to_string(r.count) +
               (r.problem == CueProblem::SESSION_ORDER ? "." : ", which has no track yet.");
    default: return "";
    }
}

// The tracks laid out; "" for another problem.
std::string LayoutText(const CueRefusal &r)
{
    switch (r.problem) {
    case CueProblem::UNKNOWN_LENGTH_BEFORE_DATA:
        // AudioLengthText returns a clause that starts with its verb, so it reads on from the FILE
        // name: FILE "a.flac" is a FLAC file without a STREAMINFO block. r.track is the later
        // track, whose address cannot be worked out without that length.
        return FileLine(r.name) + AudioLengthText(r.audio) + "; " + TrackName(r.track) + " (" +
               TrackTypeName(r.trackType) +
               ") comes after it, at an address that length decides (audio of unknown length may only follow the "
               "last data track).";
    case CueProblem::TRACK_WITHOUT_ROOM:
        // r.track is the one that begins too early, and r.otherTrack the one that would be left
        // empty.
        return TrackName(r.track) + " begins at or before the INDEX 01 of " + TrackName(r.otherTrack) +
               ", which would hold no sector.";
    case CueProblem::TRACK_INSIDE_INDEXES:
        return TrackName(r.track) + " begins before the last index of " + TrackName(r.otherTrack) + ".";
    case CueProblem::INDEX_PAST_FILE:
        // r.count is the length of the file in sectors here. A file of 150 sectors numbers them 0
        // to 149, so an INDEX 01 at 00:02:00, which is sector 150, already lies at its end.
        return "INDEX 01 " + r.word + " of " + TrackName(r.track) + " lies at or past the end of its file (" +
               std::to_string(r.count) + " sectors), leaving the track no sector.";
    case CueProblem::TRACK_PAST_LIMIT:
        return TrackName(r.track) + " would end past the last address a sector header can hold.";
    default: return "";
    }
}

// Joins the names with a comma and a space.
std::string Listed(const std::vector<std::string> &names)
{
    std::string list;
    // The separator goes in front of each name once the list has text, so none trails at the end:
    // "A.bin" and "a.bin" give "A.bin, a.bin".
    for (const std::string &n : names)
        list += (list.empty() ? "" : ", ") + n;
    return list;
}

// The sheet and its files on disk; "" for another problem.
std::string FoundText(const CueRefusal &r)
{
    // Made once for the cases about a FILE; those about the sheet itself leave it unused. The name
    // goes through ShownName here, while the other functions quote r.name directly.
    const std::string file = FileLine(ShownName(r.name));
    switch (r.problem) {
    case CueProblem::FILE_IS_FOLDER: return file + "names a folder, not an image file.";
    case CueProblem::FILE_NOT_REGULAR: return file + "is not a regular file (a FIFO, device or socket).";
    case CueProblem::FILE_SAME_NAMES:
        return file + "matches several files when case is ignored (" + Listed(r.names) + "); name one exactly.";
    case CueProblem::FILE_NOT_THERE:
        // An empty folder stands for the current one and is put into words, as the message would
        // otherwise name no place at all.
        return file + "is not there (looked for in " + (r.folder.empty() ? "the current folder" : r.folder) + ").";
    case CueProblem::SHEET_UNOPENED: return TEXT_ERROR_OPENING;
    case CueProblem::SHEET_UNREAD: return TEXT_ERROR_READING;
    case CueProblem::SHEET_IS_FOLDER: return "This is a folder, not a cue sheet.";
    case CueProblem::SHEET_NOT_REGULAR: return "This is not a regular file (a FIFO, device or socket), so not a cue sheet.";
    case CueProblem::SHEET_TOO_LARGE:
        // r.count is a size limit in MiB in this case, not a session number or a count of sectors
        // as in the functions above.
        return "This is larger than " + std::to_string(r.count) + " MiB: too large to be a cue sheet.";
    default: return "";
    }
}

} // namespace

std::string TrackName(int number)
{
    // Numbers below 10 get a leading zero, as cue sheets write them: 7 gives "track 07" and 12
    // gives "track 12". The word is in lower case even where it opens a sentence.
    return std::string(number < 10 ? "track 0" : "track ") + std::to_string(number);
}

// Each text is a clause without a subject and without a full stop; the caller puts the file in
// front, as LayoutText does, and ends the sentence.
const char *AudioLengthText(AudioLengthProblem why)
{
    switch (why) {
    case AudioLengthProblem::WAVE_FORMAT:
        return "is a WAVE file without an uncompressed format chunk and a data chunk, so its length cannot be read";
    case AudioLengthProblem::AIFF_FORMAT:
        return "is an AIFF file without an uncompressed COMM chunk and an SSND chunk, so its length cannot be read";
    case AudioLengthProblem::FLAC_NO_STREAMINFO:
        return "is a FLAC file without a STREAMINFO block, so its length cannot be read";
    case AudioLengthProblem::FLAC_NO_LENGTH:
        return "is a FLAC file whose STREAMINFO does not give its length (total samples 0), so its length cannot be "
               "read";
    case AudioLengthProblem::NOT_AUDIO:
        return "is not WAVE, AIFF or FLAC audio, the kinds whose length this tool reads from their headers";
    // NONE gives an empty clause, so this is to be called only when the length really is unknown.
    case AudioLengthProblem::NONE: break;
    }
    return "";
}

// Gives the general sentence for a kind of error, without a line, name or track. CueRefusalText
// uses it when the refusal carries no closer problem; the texts are literals, so the pointer stays
// valid.
const char *CueErrorText(CueError error)
{
    switch (error) {
    case CueError::UNREADABLE: return TEXT_ERROR_OPENING;
    case CueError::NOT_A_FILE: return "This is not a regular file.";
    case CueError::TOO_LARGE: return "This is too large to be a cue sheet.";
    case CueError::NOT_TEXT: return "This cue sheet is UTF-16 text; save it as UTF-8.";
    case CueError::BAD_LINE: return "This cue sheet has a line it cannot use.";
    case CueError::BAD_TIME: return "This cue sheet has a bad INDEX, PREGAP or POSTGAP time.";
    case CueError::BAD_SESSION: return "This cue sheet's REM SESSION numbers do not count up from 1.";
    case CueError::UNEXAMINED_TRACK_TYPE: return "This cue sheet has a track type this tool does not examine.";
    case CueError::MOTOROLA_FILE: return "This cue sheet names MOTOROLA (byte-swapped) data.";
    case CueError::UNSUPPORTED_FILE_TYPE: return "This cue sheet names a file that is not raw sectors (BINARY).";
    case CueError::MISSING_FILE: return "A file this cue sheet names is missing.";
    case CueError::NO_INDEX_01: return "This cue sheet has a track without INDEX 01.";
    case CueError::EMPTY_TRACK: return "This cue sheet has a track with no sector.";
    case CueError::TOO_LONG: return "This cue sheet lays out a disc longer than any CD.";
    case CueError::NO_DATA_TRACK: return "This cue sheet has no MODE1/2352, MODE2/2352 or CDI/2352 track.";
    case CueError::AUDIO_LENGTH_UNKNOWN:
        return "This cue sheet names an audio file of unknown length before a data track.";
    case CueError::NONE: break;
    }
    return "";
}

std::string CueRefusalText(const CueRefusal &refusal)
{
    // OF_ITS_KIND means that the error's kind says all there is to say. For the other problems the
    // text starts empty, which sends the loop below looking for the detailed sentence.
    std::string what = refusal.problem == CueProblem::OF_ITS_KIND ? CueErrorText(refusal.error) : "";
    // The four functions have the same signature, which lets auto deduce one pointer type for the
    // list. No problem has a case in two of them, so their order does not affect the result; the
    // first text found stops the later calls.
    for (auto text : {FileOrTrackText, IndexOrGapText, LayoutText, FoundText})
        if (what.empty())
            what = text(refusal);
    return refusal.line > 0 ? "line " + std::to_string(refusal.line) + ": " + what : what;
}
