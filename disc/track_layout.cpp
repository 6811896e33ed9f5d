// Disc addresses from a cue sheet. A cue sheet gives positions inside its
// files; the disc is its files' sectors laid end to end, with the sectors a
// sheet says are not stored (PREGAP, POSTGAP, the gaps between sessions)
// between them:
//
// - A session's program area starts with its first track's pregap, which is
//   at least SESSION_FIRST_PREGAP sectors (two seconds). Whatever of it the
//   sheet does not account for (INDEX 00..01 in the file, or PREGAP) is
//   there but not stored: a plain "INDEX 01 00:00:00" as track 1 puts the
//   file's first sector at address 150, "INDEX 00 00:00:00, INDEX 01
//   00:02:00" at address 0.
// - The first session's program area begins at address 0. A later one
//   begins after the previous session's lead-out and its own lead-in. On a
//   recordable disc's multisession layout the first lead-out is 6750 sectors
//   (1:30), each later one 2250 (0:30), and every lead-in after the first
//   4500 (1:00); pressed multisession discs (CD Extra) follow the same
//   figures. So the next program area begins 11250 sectors after the first
//   session's last sector and 6750 after a later one's, and the new
//   session's first INDEX 01 lies 150 further on (11400 and 6900: the
//   figures recorders and dumping tools use for the next session's start).
//   Dumping tools keep that pregap in the track's file (INDEX 00 00:00:00,
//   INDEX 01 00:02:00) or leave it out; both give the same addresses here.
//   Discs that differ are caught by the sectors' own headers (header_base.h).
// - The sectors of a file before its first track's INDEX 00 (or INDEX 01)
//   belong to that track's pregap: every file begins with its first track.
#include "disc/track_layout.h"

#include <algorithm>

namespace {

CueRefusal RefuseTrack(CueError error, int line, CueProblem problem, const CueTrack &track, int otherTrack = 0)
{
    return {.error = error, .line = line, .problem = problem, .track = track.number, .otherTrack = otherTrack};
}

// Files lie end to end, so a file of unknown length (an MP3) leaves every
// address after it unknown: it may only follow the last data track.
CueRefusal UnknownLengthBeforeData(const CueSheet &sheet, const std::vector<FoundFile> &files)
{
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueFile &file = sheet.files[sheet.tracks[i].file];
        const AudioLengthProblem why = files[sheet.tracks[i].file].unknownLength;
        if (why == AudioLengthProblem::NONE)
            continue;
        for (size_t j = i + 1; j < sheet.tracks.size(); ++j) {
            const CueTrack &data = sheet.tracks[j];
            if (IsExaminedTrackType(data.type))
                return {.error = CueError::AUDIO_LENGTH_UNKNOWN,
                        .line = file.line,
                        .problem = CueProblem::UNKNOWN_LENGTH_BEFORE_DATA,
                        .name = file.name,
                        .track = data.number,
                        .trackType = data.type,
                        .audio = why};
        }
    }
    return {};
}

// The sectors of file f: its length, or for one of unknown length what its
// indexes surely hold, up to its last track's last index.
uint64_t FileSectors(const CueSheet &sheet, const std::vector<FoundFile> &files, size_t f)
{
    if (files[f].unknownLength == AudioLengthProblem::NONE)
        return files[f].sectors;
    uint64_t least = 0;
    for (const CueTrack &t : sheet.tracks)
        if (t.file == f)
            least = std::max(least, t.lastIndex + 1);
    return least;
}

} // namespace

namespace {

// Where track i's sectors (stored or not) begin: after the previous track,
// its postgap and, at a new session, the lead-out and lead-in between. base
// is the address of the previous track's file's first sector. Refuses a
// track that begins at or before the previous one's INDEX 01 in its file.
CueRefusal TrackStart(const CueSheet &sheet, size_t i, const std::vector<TrackLayout> &tracks, uint64_t base,
                      uint64_t &cursor)
{
    cursor = 0;
    if (i == 0)
        return {};
    const CueTrack &t = sheet.tracks[i], &prev = sheet.tracks[i - 1];
    const bool firstInFile = prev.file != t.file;
    const uint64_t storedStart = t.StoredStart(firstInFile);
    if (!firstInFile) {
        const int line = t.hasIndex00 ? t.index00Line : t.index01Line;
        if (storedStart <= prev.index01)
            return RefuseTrack(CueError::EMPTY_TRACK, line, CueProblem::TRACK_WITHOUT_ROOM, t, prev.number);
        if (storedStart < prev.lastIndex)
            return RefuseTrack(CueError::BAD_TIME, line, CueProblem::TRACK_INSIDE_INDEXES, t, prev.number);
    }
    const uint64_t prevEnd = firstInFile ? tracks.back().endAddress : base + storedStart;
    cursor = prevEnd + prev.postgap;
    if (t.session != prev.session)
        cursor += prev.session == 1 ? FIRST_SESSION_GAP : LATER_SESSION_GAP;
    return {};
}

// The address of the first sector of track i's file, its sectors beginning
// at cursor: what the sheet does not store of a session's first pregap is
// counted in.
uint64_t FileBase(const CueSheet &sheet, size_t i, uint64_t cursor)
{
    const CueTrack &t = sheet.tracks[i];
    const bool firstInFile = i == 0 || sheet.tracks[i - 1].file != t.file;
    const uint64_t storedStart = t.StoredStart(firstInFile);
    const bool sessionFirst = i == 0 || t.session != sheet.tracks[i - 1].session;
    uint64_t unstored = t.pregap;
    const uint64_t storedPregap = t.index01 - storedStart;
    if (sessionFirst && unstored + storedPregap < SESSION_FIRST_PREGAP)
        unstored = SESSION_FIRST_PREGAP - storedPregap;
    // Every term is below the limit LayOutTracks checks, so nothing overflows.
    return cursor + unstored - storedStart;
}

} // namespace

CueRefusal LayOutTracks(const CueSheet &sheet, const std::vector<FoundFile> &files, std::vector<TrackLayout> &tracks)
{
    tracks.clear();
    if (CueRefusal r = UnknownLengthBeforeData(sheet, files))
        return r;
    uint64_t base = 0;  // the address of the current file's first sector
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &t = sheet.tracks[i];
        const uint64_t fileSectors = FileSectors(sheet, files, t.file);
        uint64_t cursor = 0;
        if (CueRefusal r = TrackStart(sheet, i, tracks, base, cursor))
            return r;
        if (t.index01 >= fileSectors)
            return {.error = CueError::EMPTY_TRACK,
                    .line = t.index01Line,
                    .problem = CueProblem::INDEX_PAST_FILE,
                    .word = t.index01Text,
                    .track = t.number,
                    .count = fileSectors};
        base = FileBase(sheet, i, cursor);

        TrackLayout layout;
        layout.number = t.number;
        layout.type = t.type;
        layout.session = t.session;
        layout.file = t.file;
        layout.path = files[t.file].path;
        layout.fileFirstAddress = base;
        layout.firstAddress = base + t.index01;
        const bool lastInFile = i + 1 == sheet.tracks.size() || sheet.tracks[i + 1].file != t.file;
        layout.endAddress = base + (lastInFile ? fileSectors : std::min(fileSectors, sheet.tracks[i + 1].StoredStart(false)));
        if (layout.endAddress + t.postgap > LAYOUT_ADDRESS_LIMIT)
            return RefuseTrack(CueError::TOO_LONG, t.line, CueProblem::TRACK_PAST_LIMIT, t);
        tracks.push_back(std::move(layout));
    }
    return {};
}

TrackLayout BareImageTrack(const std::string &path, uint64_t fileSectors)
{
    TrackLayout track;
    track.number = 1;
    track.path = path;
    track.fileFirstAddress = 150;
    track.firstAddress = 150;
    track.endAddress = 150 + fileSectors;
    return track;
}

bool RebaseTrack(TrackLayout &track, uint64_t firstAddress)
{
    const uint64_t lead = track.firstAddress - track.fileFirstAddress;
    const uint64_t length = track.endAddress - track.firstAddress;
    if (firstAddress < lead || firstAddress + length > LAYOUT_ADDRESS_LIMIT)
        return false;
    track.fileFirstAddress = firstAddress - lead;
    track.firstAddress = firstAddress;
    track.endAddress = firstAddress + length;
    return true;
}
