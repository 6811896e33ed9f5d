/*
 * Turns the text of a cue sheet into a CueSheet without touching any file. ParseCueText splits the
 * text into numbered lines and feeds them in order to a Parser, which cuts each into words and
 * passes it to the handler of its keyword. The handlers append to the sheet's files and tracks and
 * share the state of the open file, track and session, so a line is judged by those before it.
 * Finish must follow the last line, because the last track and file are checked only when they are
 * closed. The first refusal stops everything, and the sheet then holds only what was read up to
 * there.
 */
#include "disc/cue_sheet.h"

#include "disc/parse.h"

#include <dravonis/codec.h>

#include <cctype>

namespace {

// Line ends are not listed because ParseCueText has already cut them off.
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

// A quote opens a quoted word only where a word begins; inside an unquoted word it is an ordinary
// character. The texts are views into line and must not outlive it.
std::vector<Word> Words(std::string_view line)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
        } else if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            // In FILE "a b" WAVE the quotes stand at 5 and 9: text is the 3 characters from 6, and
            // end is 10. With the closing quote missing, both ends are the line's size.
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
    // value is written only on success, so callers must test the result before they use it.
    value = static_cast<unsigned>(v);
    return true;
}

// Compares with TrackTypeName, so the spelling of a type lives in one place. word must already be
// in upper case. A new TrackType is read only once it is in this list too.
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

// Copies word, because the refusal is returned to callers after the views into the line may be
// gone.
CueRefusal Refuse(CueError error, int line, CueProblem problem, std::string_view word = {})
{
    return {.error = error, .line = line, .problem = problem, .word = std::string(word)};
}

CueRefusal RefuseTrack(CueError error, int line, CueProblem problem, int track, int otherTrack = 0)
{
    return {.error = error, .line = line, .problem = problem, .track = track, .otherTrack = otherTrack};
}

// Holds what a line's meaning depends on beyond the sheet itself. Line is called once per line in
// order, then Finish once; after a refusal the parser is not used further.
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

    // Filled in place; the caller's sheet must outlive the parser.
    CueSheet &sheet_;
    // The last element of sheet_.files still takes tracks.
    bool fileOpen_ = false;
    bool trackOpen_ = false;      // the last track belongs to the open file and takes indexes
    // -1 until the track has an index, which is what lets its first one be 00 or 01.
    int lastIndexNumber_ = -1;    // of the open track
    bool pregapSeen_ = false, postgapSeen_ = false;
    int session_ = 1;
    // The session number may move on only when this is true, so no session stays empty between two
    // others.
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
    // For the line above, 6 words exceed the 3 of INDEX: word becomes "INDEX 00 00:04:00" and rest
    // "INDEX 01 00:06:00". Both are cut from the line itself, so the message shows the original
    // spacing and case.
    if (words > 0 && w.size() > words)
        return {.error = CueError::BAD_LINE,
                .line = number,
                .problem = CueProblem::TWO_COMMANDS,
                .word = std::string(line.substr(w[0].begin, w[words - 1].end - w[0].begin)),
                .rest = std::string(line.substr(w[words].begin, w.back().end - w[words].begin))};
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
    // Must come before CloseTrack, which would clear trackOpen_ and report the same track merely
    // as lacking INDEX 01.
    if (trackOpen_ && sheet_.tracks.back().index01Line == 0 && sheet_.tracks.back().hasIndex00)
        return RefuseTrack(CueError::BAD_LINE, number, CueProblem::TRACK_ACROSS_FILES, sheet_.tracks.back().number);
    // A FILE line ends both the open track and the open file. The track goes first, so its missing
    // INDEX 01 is reported ahead of anything about the file.
    if (CueRefusal r = CloseTrack())
        return r;
    if (CueRefusal r = CloseFile())
        return r;
    if (w.size() < 2 || w[1].text.empty())
        return Refuse(CueError::BAD_LINE, number, CueProblem::FILE_WITHOUT_NAME);
    std::string_view name = w[1].text;
    std::string type;
    if (w[1].quoted) {
        if (w.size() >= 3)
            type = AsciiUpper(w[2].text);
        if (w.size() > 3)
            return Refuse(CueError::BAD_LINE, number, CueProblem::FILE_EXTRA_WORDS);
    } else {
        // Unquoted: the last word is the type if it is one; everything
        // between is the name, blanks and all.
        size_t nameEnd = w.back().end;
        // Three words are needed so that a lone name is never taken for its type: "FILE wave"
        // names a file called wave. In "FILE My Disc.bin BINARY" the name runs from the second
        // word to the end of the third, "My Disc.bin".
        if (w.size() >= 3 && IsFileTypeWord(AsciiUpper(w.back().text))) {
            type = AsciiUpper(w.back().text);
            nameEnd = w[w.size() - 2].end;
        }
        name = line.substr(w[1].begin, nameEnd - w[1].begin);
    }
    if (type == "MOTOROLA")
        return {.error = CueError::MOTOROLA_FILE, .line = number, .problem = CueProblem::MOTOROLA_FILE,
                .name = std::string(name)};
    const bool audio = IsAudioFileType(type);
    // No type word at all is treated like BINARY. An unknown one arrives here only after a quoted
    // name; in an unquoted line it has become part of the name.
    if (!type.empty() && type != "BINARY" && !audio)
        return {.error = CueError::UNSUPPORTED_FILE_TYPE, .line = number, .problem = CueProblem::FILE_OF_TYPE,
                .name = std::string(name), .word = type};
    sheet_.files.push_back({std::string(name), number, audio, type});
    fileOpen_ = true;
    return {};
}

CueRefusal Parser::Track(int number, const std::vector<Word> &w)
{
    // Closing the previous track comes first, so that its missing INDEX 01 is reported before any
    // trouble with this line.
    if (CueRefusal r = CloseTrack())
        return r;
    if (!fileOpen_)
        return Refuse(CueError::BAD_LINE, number, CueProblem::TRACK_BEFORE_FILE);
    unsigned trackNumber;
    // Two digits at most and not zero leave 1 to 99. w.size() is tested first because w[2] is read
    // below.
    if (w.size() < 3 || !ParseNumber(w[1].text, 2, trackNumber) || trackNumber < 1)
        return Refuse(CueError::BAD_LINE, number, CueProblem::TRACK_NUMBER);
    // Numbers must rise but may skip: 01 then 03 is accepted, 03 then 03 or 02 is not.
    if (!sheet_.tracks.empty() && static_cast<int>(trackNumber) <= sheet_.tracks.back().number)
        return RefuseTrack(CueError::BAD_LINE, number, CueProblem::TRACK_ORDER, static_cast<int>(trackNumber),
                           sheet_.tracks.back().number);
    const std::string typeWord = AsciiUpper(w[2].text);
    CueTrack track;
    if (!ParseTrackType(typeWord, track.type))
        return Refuse(CueError::UNEXAMINED_TRACK_TYPE, number, CueProblem::TRACK_TYPE, typeWord);
    const CueFile &file = sheet_.files.back();
    // The rule holds one way only: an AUDIO track in a BINARY file is accepted.
    if (file.audio && IsExaminedTrackType(track.type))
        return {.error = CueError::UNSUPPORTED_FILE_TYPE,
                .line = number,
                .problem = CueProblem::DATA_IN_AUDIO_FILE,
                .name = file.name,
                .word = file.type,
                .track = static_cast<int>(trackNumber),
                .trackType = track.type};
    // The track joins the sheet only after all checks have passed, and the state of its indexes
    // and gaps starts afresh with it.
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
    // trackOpen_ is false with tracks present when a FILE line has closed the last one and the new
    // file has no track yet. An index there would otherwise land on a track of the previous file.
    if (!trackOpen_)
        return Refuse(CueError::BAD_LINE, number,
                      sheet_.tracks.empty() ? CueProblem::INDEX_BEFORE_TRACK : CueProblem::INDEX_IN_OTHER_FILE);
    CueTrack &track = sheet_.tracks.back();
    unsigned indexNumber;
    if (w.size() < 2 || !ParseNumber(w[1].text, 2, indexNumber))
        return Refuse(CueError::BAD_LINE, number, CueProblem::INDEX_NUMBER);
    if (w.size() < 3)
        return Refuse(CueError::BAD_TIME, number, CueProblem::INDEX_WITHOUT_TIME, w[1].text);
    // A track starts with 00 or 01 and then counts up by one: 00, 01, 02 and 01, 02 pass, while
    // 00, 02 and a second 01 are refused. So INDEX 01 can be missing only if the track has no
    // index or 00 alone.
    const bool inOrder = lastIndexNumber_ < 0 ? indexNumber <= 1 : static_cast<int>(indexNumber) == lastIndexNumber_ + 1;
    if (!inOrder)
        return Refuse(CueError::BAD_LINE, number, CueProblem::INDEX_ORDER, w[1].text);
    uint64_t at;
    if (!ParseMsfTime(w[2].text, at))
        return Refuse(CueError::BAD_TIME, number, CueProblem::INDEX_TIME, w[2].text);
    // An equal time is accepted; only going backwards is refused. Times count from the start of
    // the file, so they are compared within one track here and not with the track before.
    if (lastIndexNumber_ >= 0 && at < track.lastIndex)
        return Refuse(CueError::BAD_TIME, number, CueProblem::INDEX_TIME_ORDER, w[2].text);
    if (indexNumber == 0) {
        track.hasIndex00 = true;
        track.index00 = at;
        track.index00Line = number;
    } else if (indexNumber == 1) {
        track.index01 = at;
        // Also serves as the mark that INDEX 01 exists: lines are numbered from 1, so 0 means not
        // seen. File and CloseTrack rely on it.
        track.index01Line = number;
        track.index01Text = std::string(w[2].text);
    }
    // Indexes from 02 up leave no other trace than this position.
    track.lastIndex = at;
    lastIndexNumber_ = static_cast<int>(indexNumber);
    return {};
}

CueRefusal Parser::Gap(int number, const std::vector<Word> &w, bool pre)
{
    const char *name = pre ? "PREGAP" : "POSTGAP";
    if (!trackOpen_)
        return Refuse(CueError::BAD_LINE, number, CueProblem::GAP_OUTSIDE_TRACK, name);
    // A reference, so the assignment below marks the right one of the two flags. A track may have
    // one PREGAP and one POSTGAP.
    bool &seen = pre ? pregapSeen_ : postgapSeen_;
    if (seen)
        return Refuse(CueError::BAD_LINE, number, CueProblem::SECOND_GAP, name);
    uint64_t length;
    if (w.size() < 2)
        return Refuse(CueError::BAD_TIME, number, CueProblem::GAP_WITHOUT_TIME, name);
    if (!ParseMsfTime(w[1].text, length))
        return {.error = CueError::BAD_TIME, .line = number, .problem = CueProblem::GAP_TIME, .word = name,
                .rest = std::string(w[1].text)};
    // Set only after the time has been read, together with the length it stands for. A length of
    // zero is thus still told apart from no gap line.
    seen = true;
    (pre ? sheet_.tracks.back().pregap : sheet_.tracks.back().postgap) = length;
    return {};
}

// Accepts the open session's own number while it has no track, or the next number once it has one.
// With session 1 open and empty, "REM SESSION 01" changes nothing and "REM SESSION 02" is refused;
// after a track it is the other way round.
CueRefusal Parser::Session(int number, const std::vector<Word> &w)
{
    unsigned session;
    if (w.size() < 3 || !ParseNumber(w[2].text, 2, session))
        return Refuse(CueError::BAD_SESSION, number, CueProblem::SESSION_NUMBER);
    if (static_cast<int>(session) == session_ && !sessionHasTrack_)
        return {};  // "REM SESSION 01" at the top
    if (static_cast<int>(session) == session_ + 1 && sessionHasTrack_) {
        session_ = static_cast<int>(session);
        sessionHasTrack_ = false;
        return {};
    }
    // count carries the open session's number, so the message can set it against the number
    // written.
    return {.error = CueError::BAD_SESSION,
            .line = number,
            .problem = sessionHasTrack_ ? CueProblem::SESSION_ORDER : CueProblem::SESSION_ORDER_EMPTY,
            .word = std::string(w[2].text),
            .count = static_cast<uint64_t>(session_)};
}

// Does nothing when no track is open, so File, Track and Finish can call it unconditionally. The
// refusal bears the line of the TRACK command, not of the line that closed it.
CueRefusal Parser::CloseTrack()
{
    if (!trackOpen_)
        return {};
    trackOpen_ = false;
    const CueTrack &track = sheet_.tracks.back();
    if (track.index01Line == 0)
        return RefuseTrack(CueError::NO_INDEX_01, track.line, CueProblem::NO_INDEX_01, track.number);
    return {};
}

CueRefusal Parser::CloseFile()
{
    if (!fileOpen_)
        return {};
    fileOpen_ = false;
    // Tracks are appended in file order, so looking at the last one is enough: if it belongs to an
    // earlier file, the open file has none.
    if (sheet_.tracks.empty() || sheet_.tracks.back().file != sheet_.files.size() - 1)
        return Refuse(CueError::BAD_LINE, sheet_.files.back().line, CueProblem::FILE_WITHOUT_TRACK);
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
    return Refuse(CueError::NO_DATA_TRACK, 0, CueProblem::OF_ITS_KIND);
}

} // namespace

// Goes by the last four characters in any case. The path must be longer than that, so a bare
// ".cue" does not count.
bool IsCueSheetPath(const std::string &path)
{
    return path.size() > 4 && AsciiUpper(std::string_view(path).substr(path.size() - 4)) == ".CUE";
}

// ParseTrackType compares the sheet's words with these strings, so they must stay in upper case.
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

bool IsExaminedTrackType(TrackType type)
{
    return type == TrackType::MODE1_2352 || type == TrackType::MODE2_2352 || type == TrackType::CDI_2352;
}

CueRefusal ParseCueText(std::string_view text, CueSheet &sheet)
{
    // Clears whatever the caller's sheet held, since the parser only appends.
    sheet = CueSheet{};
    // A UTF-16 byte order mark in either byte order. It is tested before anything is split,
    // because the lines of such a text could not be recognised byte by byte.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return Refuse(CueError::NOT_TEXT, 0, CueProblem::OF_ITS_KIND);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Parser parser(sheet);
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Empty lines are counted too, so that the numbers agree with those of a text editor.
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
