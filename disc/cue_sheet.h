// Cue sheets: their text read into files, tracks, indexes and gaps
// (ParseCueText, no file system), and the refusals a sheet can earn. The
// disc layout built from a parsed sheet is track_layout.h's.
#ifndef DRAVONIS_DISC_CUE_SHEET_H
#define DRAVONIS_DISC_CUE_SHEET_H

#include "disc/audio_length.h"
#include "engine/image_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

bool IsCueSheetPath(const std::string &path);

enum class TrackType { AUDIO, MODE1_2352, MODE2_2352, CDI_2352 };

// What is wrong with a cue sheet (or with a file it names).
enum class CueError {
    NONE,
    UNREADABLE,             // the cue sheet cannot be opened or read
    NOT_A_FILE,             // the cue sheet or a file it names is a folder, FIFO, device...
    TOO_LARGE,              // the cue sheet is larger than CUE_SHEET_MAX_SIZE
    NOT_TEXT,               // UTF-16 text
    BAD_LINE,               // a line its keyword cannot use (TRACK before FILE, ...)
    BAD_TIME,               // an INDEX, PREGAP or POSTGAP time that is not mm:ss:ff, or out of order
    BAD_SESSION,            // REM SESSION numbers that do not count up by one
    UNEXAMINED_TRACK_TYPE,  // a track type other than AUDIO, MODE1/2352, MODE2/2352, CDI/2352
    MOTOROLA_FILE,          // FILE ... MOTOROLA: byte-swapped data
    UNSUPPORTED_FILE_TYPE,  // a FILE type word no tool uses, or a data track in an audio FILE
    MISSING_FILE,           // a named file is not there (or several match its name)
    NO_INDEX_01,            // a track without INDEX 01
    EMPTY_TRACK,            // a track whose INDEX 01 leaves it no sector
    TOO_LONG,               // addresses past what a header can hold
    NO_DATA_TRACK,          // no MODE1/2352, MODE2/2352 or CDI/2352 track
    AUDIO_LENGTH_UNKNOWN    // an audio file whose length cannot be read, before a data track
};

// Which refusal it is, exactly; the comment names the fields of CueRefusal
// that say more (words/ says it in full).
enum class CueProblem {
    NONE,
    OF_ITS_KIND,           // nothing more than its CueError says (a whole sheet: UTF-16, no data track)
    // A line of the sheet:
    TWO_COMMANDS,          // word: the first command as written, rest: what follows it
    TRACK_ACROSS_FILES,    // track: its INDEX 00 and INDEX 01 in two FILEs
    FILE_WITHOUT_NAME,
    FILE_EXTRA_WORDS,      // more than a name and a type
    MOTOROLA_FILE,         // name
    FILE_OF_TYPE,          // name, word: its type word
    TRACK_BEFORE_FILE,
    TRACK_NUMBER,          // not 01 to 99, or no type
    TRACK_ORDER,           // track after otherTrack, its number not above
    TRACK_TYPE,            // word: the type word
    DATA_IN_AUDIO_FILE,    // track of trackType in FILE name of type word
    INDEX_BEFORE_TRACK,
    INDEX_IN_OTHER_FILE,
    INDEX_NUMBER,
    INDEX_WITHOUT_TIME,    // word: the index number as written
    INDEX_ORDER,           // word: the index number
    INDEX_TIME,            // word: the time
    INDEX_TIME_ORDER,      // word: the time, before the track's previous index
    GAP_OUTSIDE_TRACK,     // word: PREGAP or POSTGAP
    SECOND_GAP,            // word
    GAP_WITHOUT_TIME,      // word
    GAP_TIME,              // word, rest: the time
    SESSION_NUMBER,
    SESSION_ORDER,         // word: the session as written, count: the session open (which has a track)
    SESSION_ORDER_EMPTY,   // the same, the open session without a track yet
    NO_INDEX_01,           // track
    FILE_WITHOUT_TRACK,
    // The layout of the tracks:
    UNKNOWN_LENGTH_BEFORE_DATA,  // name: the audio file, audio: why, track of trackType after it
    TRACK_WITHOUT_ROOM,    // track begins at or before otherTrack's INDEX 01
    TRACK_INSIDE_INDEXES,  // track begins before otherTrack's last index
    INDEX_PAST_FILE,       // track's INDEX 01 (word: as written) at or past its file's end (count: its sectors)
    TRACK_PAST_LIMIT,      // track ends past the last address a header holds
    // The files on disk:
    FILE_IS_FOLDER,        // name
    FILE_NOT_REGULAR,      // name
    FILE_SAME_NAMES,       // name, names: the files it matches ignoring case
    FILE_NOT_THERE,        // name, folder: where it was looked for ("": the current folder)
    SHEET_UNOPENED,        // open: why, when known
    SHEET_UNREAD,
    SHEET_IS_FOLDER,
    SHEET_NOT_REGULAR,
    SHEET_TOO_LARGE        // count: the largest size in MiB
};

// A refusal: the error, the line it is on (1-based; 0 for the sheet as a
// whole), which problem and what of the sheet it concerns.
struct CueRefusal {
    CueError error = CueError::NONE;
    int line = 0;
    CueProblem problem = CueProblem::NONE;
    std::string name{};               // a FILE's name as written
    std::string word{}, rest{};       // words of the line as written
    int track = 0, otherTrack = 0;    // track numbers
    TrackType trackType{};
    uint64_t count = 0;
    AudioLengthProblem audio = AudioLengthProblem::NONE;
    std::vector<std::string> names{};
    std::string folder{};
    OpenFailure open = OPEN_OK;  // SHEET_UNOPENED: why the sheet could not be opened, when known
    explicit operator bool() const { return error != CueError::NONE; }
};

// Cue sheets longer than this are not cue sheets (99 tracks with every
// optional line fit in a few tens of kilobytes).
enum { CUE_SHEET_MAX_SIZE = 1 << 20 };

const char *TrackTypeName(TrackType type);  // as a cue sheet spells it
// The types whose sectors this tool examines: MODE1/2352 (as Mode 1
// sectors), MODE2/2352 and CDI/2352 (as Mode 2 Form 1 sectors).
bool IsExaminedTrackType(TrackType type);

struct CueFile {
    std::string name;  // as written, quotes removed
    int line = 0;
    // FILE ... WAVE, AIFF, FLAC, MP3 (and other audio types): it holds
    // audio tracks only, and its length in sectors comes from its own
    // header (track_layout.h's ReadCueLayout), not from its size.
    bool audio = false;
    std::string type;  // its type word in upper case ("" when the line has none)
};

struct CueTrack {
    int number = 0;
    TrackType type = TrackType::AUDIO;
    int session = 1;
    size_t file = 0;                 // index into CueSheet::files
    int line = 0;                    // its TRACK line
    bool hasIndex00 = false;
    uint64_t index00 = 0;            // positions in the file, in sectors
    uint64_t index01 = 0;
    uint64_t lastIndex = 0;          // position of its highest index
    int index00Line = 0, index01Line = 0;
    std::string index01Text;         // the INDEX 01 time as written
    uint64_t pregap = 0;             // PREGAP and POSTGAP: sectors not in the file
    uint64_t postgap = 0;
    // Where its stored sectors begin in the file: INDEX 00 if it has one,
    // else INDEX 01; 0 for the first track of a file (whatever precedes its
    // first index belongs to it).
    uint64_t StoredStart(bool firstInFile) const { return firstInFile ? 0 : hasIndex00 ? index00 : index01; }
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;  // in order; each names its file
};

// Reads the text of a cue sheet: a UTF-8 byte order mark is skipped; lines
// end in CRLF, LF or CR alone; keywords in any case; names quoted or not
// (an unquoted name may hold spaces when its type word ends the line); `\`
// in names is kept as written here (the file lookup treats it as a folder
// separator). Refuses what it cannot lay out; any text is safe to hand in.
// Does not look at any file, so file lengths are track_layout.h's business.
CueRefusal ParseCueText(std::string_view text, CueSheet &sheet);

#endif
