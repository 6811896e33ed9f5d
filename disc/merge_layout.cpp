// The dumps laid out by sector address, compared, and read in blocks.
#include "disc/merge_layout.h"

#include "disc/audio_length.h"

#include <algorithm>
#include <map>

namespace {

// Counts whole sectors only: 5000 bytes give 2, the last 296 bytes left out. A size that cannot be
// read counts as no sectors.
uint64_t SectorsOf(const DiscFile &file)
{
    const int64_t size = ImageFileSize(file.Handle());
    return size < 0 ? 0 : static_cast<uint64_t>(size) / CD_SECTOR_SIZE;
}

// The disc's open file at path, or one opened now for an audio track.
const DiscFile *FileAt(Dump &dump, const std::string &path, DiscOpening &opening)
{
    for (const auto &f : dump.disc.files)
        if (f->IsFileAt(path))
            return f.get();
    for (const auto &f : dump.audioFiles)
        if (f->IsFileAt(path))
            return f.get();
    // The files are held by pointer, so the DiscFile addresses already stored in dump.files stay
    // good when this vector grows.
    dump.audioFiles.push_back(std::make_unique<DiscFile>(path));
    opening.open = dump.audioFiles.back()->Open(FILE_READ_SHARED);
    if (opening.open == OPEN_OK)
        return dump.audioFiles.back().get();
    opening.refusal = DiscRefusal::OPEN_FAILED;
    opening.path = path;
    return nullptr;
}

// Whether the file holds its audio in a container (WAVE, AIFF, FLAC), as
// its first bytes say: its bytes are no raw sectors.
bool IsAudioContainer(const DiscFile &file)
{
    const int64_t size = ImageFileSize(file.Handle());
    const ReadFileAt read = [&](uint64_t offset, size_t count) {
        std::string bytes(count, '\0');
        const int got = ReadImageFileAt(file.Handle(), static_cast<int64_t>(offset), bytes.data(), static_cast<int>(count));
        // Cut to what was really read, so a short read gives fewer bytes and a failed one an empty
        // string, not zeros that look like file content.
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        return bytes;
    };
    return ReadAudioLength(size < 0 ? 0 : static_cast<uint64_t>(size), read).unknown != AudioLengthProblem::NOT_AUDIO;
}

// How far the disc moved a data track from where its sheet put it (its
// headers, or --first-address): every sector of its file moves with it.
int64_t ShiftOf(const Disc &disc, const TrackLayout &t)
{
    // Signed, since a track may move either way: a track the sheet puts at 0 and the disc at 150
    // gives 150, the reverse gives -150. A track the disc does not list gives 0.
    for (const DiscTrack &d : disc.tracks)
        if (d.number == t.number)
            return static_cast<int64_t>(d.firstAddress) - static_cast<int64_t>(t.firstAddress);
    return 0;
}

// Appends every track of the sheet, and each file once. When a file cannot be opened it stops
// there, with the refusal already in opening and the layout incomplete.
void LayOutCueDump(const std::string &argument, Dump &dump, DiscOpening &opening)
{
    std::vector<TrackLayout> all;
    if (ReadCueLayout(argument, all))
        return;  // OpenDisc laid it out a moment ago
    // Worked out for all files before any track is laid out, because an audio track may come ahead
    // of the data track that sets its file's shift. The first examined track of a file decides: if
    // it moves from 1000 to 1150, an audio track before it in that file moves by 150 too.
    std::map<std::string, int64_t> shifts;
    for (const TrackLayout &t : all)
        if (IsExaminedTrackType(t.type) && shifts.count(t.path) == 0)
            shifts[t.path] = ShiftOf(dump.disc, t);
    for (size_t i = 0; i < all.size(); ++i) {
        const TrackLayout &t = all[i];
        const int64_t shift = shifts.count(t.path) != 0 ? shifts[t.path] : 0;
        dump.tracks.push_back({t.number, t.type, t.firstAddress + shift, t.endAddress + shift});
        // Tracks of one file follow each other in the sheet, so only the first of them adds the
        // file.
        if (i > 0 && all[i - 1].file == t.file)
            continue;
        const DiscFile *file = FileAt(dump, t.path, opening);
        if (!file)
            return;
        dump.files.push_back({file, t.fileFirstAddress + shift, SectorsOf(*file)});
        if (t.type == TrackType::AUDIO && dump.container.empty() && IsAudioContainer(*file))
            dump.container = t.path;
    }
}

// Takes the tracks the disc found in its first file. Any sector kind but SECTOR_MODE1 is entered
// as Mode 2.
void LayOutBareDump(Dump &dump)
{
    if (dump.disc.files.empty() || dump.disc.tracks.empty())
        return;
    const DiscFile &file = *dump.disc.files.front();
    dump.files.push_back({&file, dump.disc.tracks.front().layout.fileFirstAddress, SectorsOf(file)});
    for (const DiscTrack &d : dump.disc.tracks)
        dump.tracks.push_back({d.number, d.layout.sectorKind == SECTOR_MODE1 ? TrackType::MODE1_2352 : TrackType::MODE2_2352,
                               d.firstAddress, d.layout.endAddress});
}

// Audio, Mode 1, or Mode 2 (CDI tracks are Mode 2 sectors).
int TypeClass(TrackType type)
{
    return type == TrackType::AUDIO ? 0 : type == TrackType::MODE1_2352 ? 1 : 2;
}

// The track that holds address, or the next one (whose pregap it is).
const DumpTrack *TrackAt(const Dump &dump, uint64_t address)
{
    // Needs the tracks in ascending order, as the first end beyond address wins. With track 1
    // ending at 1000 and track 2 starting at 1150, address 1100 gives track 2. Null means address
    // lies past the last track.
    for (const DumpTrack &t : dump.tracks)
        if (address < t.end)
            return &t;
    return nullptr;
}

} // namespace

// Tracks and files are appended, so dump should come in empty.
DiscOpening OpenDump(const std::string &argument, const FirstAddresses &bases, Dump &dump)
{
    DiscOpening opening = OpenDisc(argument, bases, FILE_READ_SHARED, dump.disc);
    if (opening.refusal != DiscRefusal::NONE)
        return opening;
    if (dump.disc.fromCueSheet)
        LayOutCueDump(argument, dump, opening);
    else
        LayOutBareDump(dump);
    return opening;
}

// Tracks are compared by position in the list, and the first difference ends the search. Starts
// are checked before lengths, so when nothing differs each pair covers the same addresses.
DumpDifference CompareDumps(const Dump &a, const Dump &b)
{
    if (a.tracks.size() != b.tracks.size())
        return {DumpDifferenceKind::TRACKS, 0, a.tracks.size(), b.tracks.size()};
    for (size_t i = 0; i < a.tracks.size(); ++i) {
        const DumpTrack &x = a.tracks[i], &y = b.tracks[i];
        if (TypeClass(x.type) != TypeClass(y.type))
            return {DumpDifferenceKind::TYPE, x.number, 0, 0, x.type, y.type};
        if (x.first != y.first)
            return {DumpDifferenceKind::START, x.number, x.first, y.first};
        if (x.end - x.first != y.end - y.first)
            return {DumpDifferenceKind::LENGTH, x.number, x.end - x.first, y.end - y.first};
    }
    return {};
}

bool IsAudioAddress(const Dump &dump, uint64_t address)
{
    const DumpTrack *t = TrackAt(dump, address);
    return !t || t->type == TrackType::AUDIO;
}

int TrackOfAddress(const Dump &dump, uint64_t address)
{
    const DumpTrack *t = TrackAt(dump, address);
    // Past the last track its number still applies; a dump without tracks gives 1.
    return t ? t->number : dump.tracks.empty() ? 1 : dump.tracks.back().number;
}

// Each file fills only its overlap with the range, and buffer is left as it was where no file has
// a sector; held is what tells the two apart.
bool ReadDumpSectors(const Dump &dump, uint64_t first, size_t count, uint8_t *buffer, std::vector<bool> &held)
{
    held.assign(count, false);
    for (const DumpFile &f : dump.files) {
        // For a file of 500 sectors from 1000 and a range of 256 from 1400, this gives 1400 to
        // 1500: 100 sectors at the start of buffer, with held[0] to held[99] set.
        const uint64_t from = std::max(first, f.first), to = std::min(first + count, f.first + f.sectors);
        if (from >= to)
            continue;
        // The byte count must fit an int; a full merge block of 256 sectors takes 602112 bytes.
        const int bytes = static_cast<int>((to - from) * CD_SECTOR_SIZE);
        uint8_t *at = buffer + (from - first) * CD_SECTOR_SIZE;
        if (ReadImageFileAt(f.file->Handle(), SectorOffsetIn(f.first, from), at, bytes) != bytes)
            return false;
        std::fill(held.begin() + static_cast<ptrdiff_t>(from - first), held.begin() + static_cast<ptrdiff_t>(to - first),
                  true);
    }
    return true;
}
