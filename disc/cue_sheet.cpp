#include "disc/cue_sheet.h"

#include "disc/parse.h"

#include <dravonis/codec.h>
#include "engine/dialog_texts.h"

#include <cctype>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}


// One word of a line and where it lies in the line. A double-quoted word may
// hold blanks; its quotes are not part of text. A quote left open runs to
// the end of the line.
struct Word {
    std::string_view text;
    size_t begin, end;  // of the word in the line, quotes included
    bool quoted;
};

std::vector<Word> Words(std::string_view line)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
        } else if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t textEnd = close == std::string_view::npos ? line.size() : close;
            const size_t end = close == std::string_view::npos ? line.size() : close + 1;
            words.push_back({line.substr(i + 1, textEnd - i - 1), i, end, true});
            i = end;
        } else {
            size_t end = i;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            words.push_back({line.substr(i, end - i), i, end, false});
            i = end;
        }
    }
    return words;
}

// A decimal number of 1 to maxDigits digits, nothing else.
bool ParseNumber(std::string_view text, size_t maxDigits, unsigned &value)
{
    unsigned long long v;
    if (!ParseDecimal(text, 999, v, maxDigits))
        return false;
    value = static_cast<unsigned>(v);
    return true;
}

bool ParseTrackType(const std::string &word, TrackType &type)
{
    static const TrackType types[] = {TrackType::AUDIO, TrackType::MODE1_2352, TrackType::MODE2_2352,
                                      TrackType::CDI_2352};
    for (TrackType t : types)
        if (word == TrackTypeName(t)) {
            type = t;
            return true;
        }
    return false;
}

// The FILE types of audio files, which hold audio tracks only.
bool IsAudioFileType(const std::string &word)
{
    static const char *const words[] = {"WAVE", "AIFF", "MP3", "FLAC", "OGG", "WV", "APE"};
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

// The FILE types cue sheets use. Only BINARY holds raw sectors.
bool IsFileTypeWord(const std::string &word)
{
    return word == "BINARY" || word == "MOTOROLA" || IsAudioFileType(word);
}

// How many words a command takes, itself included; 0 for lines that name
// nothing of the layout (their words are not read) and for FILE, whose
// name may hold blanks.
size_t CommandWords(const std::string &keyword, const std::vector<Word> &w)
{
    if (keyword == "TRACK" || keyword == "INDEX")
        return 3;
    if (keyword == "PREGAP" || keyword == "POSTGAP")
        return 2;
    if (keyword == "REM" && w.size() >= 2 && AsciiUpper(w[1].text) == "SESSION")
        return 3;
    return 0;
}

CueRefusal Refuse(CueError error, int line, const std::string &what)
{
    return {error, line, line > 0 ? "line " + std::to_string(line) + ": " + what : what};
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
// "literal" + std::string + "literal".
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

class Parser {
public:
    explicit Parser(CueSheet &sheet) : sheet_(sheet) {}

    CueRefusal Line(int number, std::string_view line);
    CueRefusal Finish();

private:
    CueRefusal File(int number, std::string_view line, const std::vector<Word> &w);
    CueRefusal Track(int number, const std::vector<Word> &w);
    CueRefusal Index(int number, const std::vector<Word> &w);
    CueRefusal Gap(int number, const std::vector<Word> &w, bool pre);
    CueRefusal Session(int number, const std::vector<Word> &w);
    // The open track is complete: it has its INDEX 01.
    CueRefusal CloseTrack();
    // The open file holds a track.
    CueRefusal CloseFile();

    CueSheet &sheet_;
    bool fileOpen_ = false;
    bool trackOpen_ = false;      // the last track belongs to the open file and takes indexes
    int lastIndexNumber_ = -1;    // of the open track
    bool pregapSeen_ = false, postgapSeen_ = false;
    int session_ = 1;
    bool sessionHasTrack_ = false;
};

CueRefusal Parser::Line(int number, std::string_view line)
{
    const std::vector<Word> w = Words(line);
    if (w.empty())
        return {};
    const std::string keyword = AsciiUpper(w[0].text);
    // "INDEX 00 00:04:00 INDEX 01 00:06:00" is two commands run together:
    // read as one, the second would be lost without a word.
    const size_t words = CommandWords(keyword, w);
    if (words > 0 && w.size() > words)
        return Refuse(CueError::BAD_LINE, number,
                      std::string(line.substr(w[0].begin, w[words - 1].end - w[0].begin)) + " is followed by " +
                          Quoted(line.substr(w[words].begin, w.back().end - w[words].begin)) +
                          ": a line holds one command.");
    if (keyword == "FILE")
        return File(number, line, w);
    if (keyword == "TRACK")
        return Track(number, w);
    if (keyword == "INDEX")
        return Index(number, w);
    if (keyword == "PREGAP" || keyword == "POSTGAP")
        return Gap(number, w, keyword == "PREGAP");
    if (keyword == "REM" && w.size() >= 2 && AsciiUpper(w[1].text) == "SESSION")
        return Session(number, w);
    return {};  // REM, TITLE, PERFORMER, FLAGS, ISRC, CATALOG...: nothing for the layout
}

CueRefusal Parser::File(int number, std::string_view line, const std::vector<Word> &w)
{
    if (trackOpen_ && sheet_.tracks.back().index01Line == 0 && sheet_.tracks.back().hasIndex00)
        return Refuse(CueError::BAD_LINE, number,
                      TrackName(sheet_.tracks.back().number) +
                          " goes on into this FILE (its INDEX 00 and INDEX 01 in two files), which this tool cannot "
                          "lay out.");
    if (CueRefusal r = CloseTrack())
        return r;
    if (CueRefusal r = CloseFile())
        return r;
    if (w.size() < 2 || w[1].text.empty())
        return Refuse(CueError::BAD_LINE, number, "FILE without a file name.");
    std::string_view name = w[1].text;
    std::string type;
    if (w[1].quoted) {
        if (w.size() >= 3)
            type = AsciiUpper(w[2].text);
        if (w.size() > 3)
            return Refuse(CueError::BAD_LINE, number, "FILE has more words than a name and a type.");
    } else {
        // Unquoted: the last word is the type if it is one; everything
        // between is the name, blanks and all.
        size_t nameEnd = w.back().end;
        if (w.size() >= 3 && IsFileTypeWord(AsciiUpper(w.back().text))) {
            type = AsciiUpper(w.back().text);
            nameEnd = w[w.size() - 2].end;
        }
        name = line.substr(w[1].begin, nameEnd - w[1].begin);
    }
    if (type == "MOTOROLA")
        return Refuse(CueError::MOTOROLA_FILE, number,
                      "FILE " + Quoted(name) + " is MOTOROLA (byte-swapped) data, which this tool does not examine.");
    const bool audio = IsAudioFileType(type);
    if (!type.empty() && type != "BINARY" && !audio)
        return Refuse(CueError::UNSUPPORTED_FILE_TYPE, number,
                      "FILE " + Quoted(name) + " is of type " + type + ", not raw sectors (BINARY).");
    sheet_.files.push_back({std::string(name), number, audio, type});
    fileOpen_ = true;
    return {};
}

CueRefusal Parser::Track(int number, const std::vector<Word> &w)
{
    if (CueRefusal r = CloseTrack())
        return r;
    if (!fileOpen_)
        return Refuse(CueError::BAD_LINE, number, "TRACK before any FILE.");
    unsigned trackNumber;
    if (w.size() < 3 || !ParseNumber(w[1].text, 2, trackNumber) || trackNumber < 1)
        return Refuse(CueError::BAD_LINE, number, "TRACK needs a number from 01 to 99 and a type.");
    if (!sheet_.tracks.empty() && static_cast<int>(trackNumber) <= sheet_.tracks.back().number)
        return Refuse(CueError::BAD_LINE, number,
                      TrackName(static_cast<int>(trackNumber)) + " does not come after " +
                          TrackName(sheet_.tracks.back().number) + ".");
    const std::string typeWord = AsciiUpper(w[2].text);
    CueTrack track;
    if (!ParseTrackType(typeWord, track.type))
        return Refuse(CueError::UNEXAMINED_TRACK_TYPE, number,
                      "track type " + typeWord +
                          " is not one this tool can lay out (it reads raw 2352-byte sectors: AUDIO, MODE1/2352, "
                          "MODE2/2352, CDI/2352).");
    const CueFile &file = sheet_.files.back();
    if (file.audio && IsExaminedTrackType(track.type))
        return Refuse(CueError::UNSUPPORTED_FILE_TYPE, number,
                      TrackName(static_cast<int>(trackNumber)) + " is " + typeWord + " data, but FILE " +
                          Quoted(file.name) + " is of type " + file.type +
                          ": a data track is read from raw sectors (BINARY).");
    track.number = static_cast<int>(trackNumber);
    track.session = session_;
    track.file = sheet_.files.size() - 1;
    track.line = number;
    sheet_.tracks.push_back(track);
    trackOpen_ = true;
    sessionHasTrack_ = true;
    lastIndexNumber_ = -1;
    pregapSeen_ = postgapSeen_ = false;
    return {};
}

CueRefusal Parser::Index(int number, const std::vector<Word> &w)
{
    if (!trackOpen_)
        return Refuse(CueError::BAD_LINE, number,
                      sheet_.tracks.empty() ? "INDEX before any TRACK."
                                            : "INDEX in another FILE than its TRACK (a track split over two files).");
    CueTrack &track = sheet_.tracks.back();
    unsigned indexNumber;
    if (w.size() < 2 || !ParseNumber(w[1].text, 2, indexNumber))
        return Refuse(CueError::BAD_LINE, number, "INDEX needs a number from 00 to 99 and a time.");
    if (w.size() < 3)
        return Refuse(CueError::BAD_TIME, number, std::string("INDEX ").append(w[1].text).append(" without a time."));
    const bool inOrder = lastIndexNumber_ < 0 ? indexNumber <= 1 : static_cast<int>(indexNumber) == lastIndexNumber_ + 1;
    if (!inOrder)
        return Refuse(CueError::BAD_LINE, number,
                      "INDEX " + std::string(w[1].text) + " out of order (indexes count up from 00 or 01).");
    uint64_t at;
    if (!ParseMsfTime(w[2].text, at))
        return Refuse(CueError::BAD_TIME, number,
                      "bad INDEX time " + Quoted(w[2].text) +
                          " (mm:ss:ff, seconds below 60 and frames below 75).");
    if (lastIndexNumber_ >= 0 && at < track.lastIndex)
        return Refuse(CueError::BAD_TIME, number,
                      "INDEX time " + Quoted(w[2].text) + " comes before the track's previous index.");
    if (indexNumber == 0) {
        track.hasIndex00 = true;
        track.index00 = at;
        track.index00Line = number;
    } else if (indexNumber == 1) {
        track.index01 = at;
        track.index01Line = number;
        track.index01Text = std::string(w[2].text);
    }
    track.lastIndex = at;
    lastIndexNumber_ = static_cast<int>(indexNumber);
    return {};
}

CueRefusal Parser::Gap(int number, const std::vector<Word> &w, bool pre)
{
    const char *name = pre ? "PREGAP" : "POSTGAP";
    if (!trackOpen_)
        return Refuse(CueError::BAD_LINE, number, std::string(name) + " outside a TRACK.");
    bool &seen = pre ? pregapSeen_ : postgapSeen_;
    if (seen)
        return Refuse(CueError::BAD_LINE, number, std::string("a second ") + name + " for this track.");
    uint64_t length;
    if (w.size() < 2 || !ParseMsfTime(w[1].text, length))
        return Refuse(CueError::BAD_TIME, number,
                      std::string("bad ") + name + " time " + (w.size() < 2 ? std::string("(none)") : Quoted(w[1].text)) +
                          " (mm:ss:ff, seconds below 60 and frames below 75).");
    seen = true;
    (pre ? sheet_.tracks.back().pregap : sheet_.tracks.back().postgap) = length;
    return {};
}

CueRefusal Parser::Session(int number, const std::vector<Word> &w)
{
    unsigned session;
    if (w.size() < 3 || !ParseNumber(w[2].text, 2, session))
        return Refuse(CueError::BAD_SESSION, number, "REM SESSION needs a session number.");
    if (static_cast<int>(session) == session_ && !sessionHasTrack_)
        return {};  // "REM SESSION 01" at the top
    if (static_cast<int>(session) == session_ + 1 && sessionHasTrack_) {
        session_ = static_cast<int>(session);
        sessionHasTrack_ = false;
        return {};
    }
    return Refuse(CueError::BAD_SESSION, number,
                  "REM SESSION " + std::string(w[2].text) + " does not follow session " + std::to_string(session_) +
                      (sessionHasTrack_ ? "." : ", which has no track yet."));
}

CueRefusal Parser::CloseTrack()
{
    if (!trackOpen_)
        return {};
    trackOpen_ = false;
    const CueTrack &track = sheet_.tracks.back();
    if (track.index01Line == 0)
        return Refuse(CueError::NO_INDEX_01, track.line, TrackName(track.number) + " has no INDEX 01.");
    return {};
}

CueRefusal Parser::CloseFile()
{
    if (!fileOpen_)
        return {};
    fileOpen_ = false;
    if (sheet_.tracks.empty() || sheet_.tracks.back().file != sheet_.files.size() - 1)
        return Refuse(CueError::BAD_LINE, sheet_.files.back().line, "FILE without a TRACK.");
    return {};
}

CueRefusal Parser::Finish()
{
    if (CueRefusal r = CloseTrack())
        return r;
    if (CueRefusal r = CloseFile())
        return r;
    for (const CueTrack &track : sheet_.tracks)
        if (IsExaminedTrackType(track.type))
            return {};
    return Refuse(CueError::NO_DATA_TRACK, 0, CueErrorText(CueError::NO_DATA_TRACK));
}

} // namespace

bool IsCueSheetPath(const std::string &path)
{
    return path.size() > 4 && AsciiUpper(std::string_view(path).substr(path.size() - 4)) == ".CUE";
}

const char *TrackTypeName(TrackType type)
{
    switch (type) {
    case TrackType::AUDIO: return "AUDIO";
    case TrackType::MODE1_2352: return "MODE1/2352";
    case TrackType::MODE2_2352: return "MODE2/2352";
    case TrackType::CDI_2352: return "CDI/2352";
    }
    return "";
}

std::string TrackName(int number)
{
    return std::string(number < 10 ? "track 0" : "track ") + std::to_string(number);
}

bool IsExaminedTrackType(TrackType type)
{
    return type == TrackType::MODE1_2352 || type == TrackType::MODE2_2352 || type == TrackType::CDI_2352;
}

CueRefusal ParseCueText(std::string_view text, CueSheet &sheet)
{
    sheet = CueSheet{};
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return Refuse(CueError::NOT_TEXT, 0, CueErrorText(CueError::NOT_TEXT));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Parser parser(sheet);
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        ++number;
        if (CueRefusal r = parser.Line(number, text.substr(at, end - at)))
            return r;
        // CRLF is one line end; CR alone and LF alone are one each.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return parser.Finish();
}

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
