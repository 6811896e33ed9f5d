#include "disc/disc.h"

#include <algorithm>
#include <cstring>

namespace {

// The kind of a bare image from its first sector: the sync pattern and mode
// byte 2 (the dialog's probe) or 1. -1, with the refusal, when neither.
int BareImageKind(const DiscFile &image, DiscOpening &opening)
{
    const ProbeResult probe = ProbeImageFile(image.Handle());
    if (probe == PROBE_RAW_MODE2)
        return SECTOR_MODE2_FORM1;
    if (probe == PROBE_NOT_RAW_MODE2) {
        uint8_t head[CD_SUBHEADER_OFFSET];
        const bool mode1 = ReadImageFile(image.Handle(), head, sizeof head) == static_cast<int>(sizeof head) &&
                           std::memcmp(head, SyncPattern, sizeof SyncPattern) == 0 && head[CD_MODE_OFFSET] == 1;
        SeekImageFile(image.Handle(), 0);
        if (mode1)
            return SECTOR_MODE1;
    }
    opening.path = image.Path();
    opening.refusal = probe == PROBE_READ_ERROR ? DiscRefusal::READ_ERROR : DiscRefusal::NOT_IMAGE;
    if (probe != PROBE_READ_ERROR)
        opening.foreign = WhatFileIs(image.Handle());
    return -1;
}

int KindOfTrack(TrackType type)
{
    return type == TrackType::MODE1_2352 ? SECTOR_MODE1 : SECTOR_MODE2_FORM1;
}

// Decides track's first address from the headers of its first
// HEADER_CHECK_SECTORS sectors that have one, wherever they lie in the
// track: a track that begins with unreadable sectors (a dumper's fill, or
// garbage) is still voted on by the headers after them. Only sectors read
// before the first that cannot be read whole take part: a read error is
// the scan's to report, at the sector where it happens, and a sector the
// scan never examines (below 172) must not stop it. read is how many
// sectors were looked at.
void DecideBase(const DiscFile &image, const TrackLayout &track, HeaderBaseDecision &decision, uint64_t &read)
{
    const uint64_t lead = track.firstAddress - track.fileFirstAddress;
    const uint64_t length = track.endAddress - track.firstAddress;
    std::vector<HeaderSample> samples;
    uint8_t sector[CD_SECTOR_SIZE];
    read = 0;
    while (read < length && samples.size() < HEADER_CHECK_SECTORS &&
           ReadImageFileAt(image.Handle(), static_cast<int64_t>(lead + read) * CD_SECTOR_SIZE, sector,
                           CD_SECTOR_SIZE) == CD_SECTOR_SIZE) {
        uint32_t address;
        if (StoredHeaderAddress(sector, address))
            samples.push_back({static_cast<uint32_t>(read), address});
        ++read;
    }
    decision = DecideHeaderBase(samples, track.firstAddress, lead);
}

// A run of a bare image's sectors that is a data track: from its first
// address up to (not including) to, of kind, and the audio that follows it
// up to the next run or the end of the file.
struct DataRun {
    uint64_t from, to;
    int kind;
    uint64_t audioAfter = 0;
};

// Calls each(address, sector) for the sectors of t from `from` on, in
// order, until it returns false or the track ends. False on a read error.
template <class Each> bool ForEachSector(const DiscFile &image, const TrackLayout &t, uint64_t from, Each each)
{
    enum { BLOCK = 64 };
    std::vector<uint8_t> block(static_cast<size_t>(BLOCK) * CD_SECTOR_SIZE);
    for (uint64_t a = from; a < t.endAddress;) {
        const int count = static_cast<int>(std::min<uint64_t>(BLOCK, t.endAddress - a));
        const int bytes = count * CD_SECTOR_SIZE;
        if (ReadImageFileAt(image.Handle(), SectorOffsetIn(t.fileFirstAddress, a), block.data(), bytes) != bytes)
            return false;
        for (int i = 0; i < count; ++i, ++a)
            if (!each(a, block.data() + static_cast<size_t>(i) * CD_SECTOR_SIZE))
                return true;
    }
    return true;
}

// A sector a data track holds past its file system: the sync pattern and
// the header of its own address.
bool HasOwnHeader(const uint8_t *sector, uint64_t address)
{
    uint32_t stored;
    return StoredHeaderAddress(sector, stored) && stored == address;
}

// The end of the ISO 9660 volume that begins the track (the volume space
// size of the primary volume descriptor, block 16), or 0 without one.
uint64_t VolumeEnd(const DiscFile &image, const TrackLayout &t)
{
    uint8_t sector[CD_SECTOR_SIZE], block[2048];
    const uint64_t at = t.firstAddress + 16;
    if (at >= t.endAddress ||
        ReadImageFileAt(image.Handle(), SectorOffsetIn(t.fileFirstAddress, at), sector, CD_SECTOR_SIZE) !=
            CD_SECTOR_SIZE ||
        !IsoBlockFromRawSector(sector, block) || block[0] != 1 || std::memcmp(block + 1, "CD001", 5) != 0)
        return 0;
    return t.firstAddress + (block[80] | block[81] << 8 | block[82] << 16 | static_cast<uint64_t>(block[83]) << 24);
}

// The data tracks of a bare image (t, the whole file at its confirmed
// base, of kind): a mixed-mode disc kept as one file holds its audio
// tracks after its data track, and the audio (digital silence among it, all
// zeros, a "fill") is never taken for damaged data. The data track runs to
// the end of its ISO 9660 volume and on through the sectors right after it
// that have the sync pattern and a header of their own address; it ends at
// the first sector without them. What follows is audio, up to the next
// sector with the sync pattern and its own header: a later data track, from
// there to the last such sector of the file. Without a volume, with a base
// the headers do not confirm (no sector can be told as its own), or on a
// read error (the scan reports it where it happens), the track fills the
// file.
std::vector<DataRun> BareDataRuns(const DiscFile &image, const TrackLayout &t, int kind, const DiscTrack &track)
{
    const std::vector<DataRun> whole{{t.firstAddress, t.endAddress, kind}};
    if (track.verdict == HeaderBaseVerdict::CONTRADICTED && !track.forced)
        return whole;
    const uint64_t volumeEnd = VolumeEnd(image, t);
    if (volumeEnd <= t.firstAddress || volumeEnd >= t.endAddress)
        return whole;
    uint64_t end = volumeEnd;
    if (!ForEachSector(image, t, volumeEnd, [&](uint64_t a, const uint8_t *s) {
            if (!HasOwnHeader(s, a))
                return false;
            end = a + 1;
            return true;
        }))
        return whole;
    uint64_t laterFrom = 0, laterTo = 0;
    int laterKind = kind;
    if (!ForEachSector(image, t, end, [&](uint64_t a, const uint8_t *s) {
            if (!HasOwnHeader(s, a))
                return true;
            if (laterTo == 0) {
                laterFrom = a;
                laterKind = s[CD_MODE_OFFSET] == 1 ? SECTOR_MODE1 : SECTOR_MODE2_FORM1;
            }
            laterTo = a + 1;
            return true;
        }))
        return whole;
    std::vector<DataRun> runs{{t.firstAddress, end, kind, (laterTo != 0 ? laterFrom : t.endAddress) - end}};
    if (laterTo != 0)
        runs.push_back({laterFrom, laterTo, laterKind, t.endAddress - laterTo});
    return runs;
}

// False, with the refusal, when option names a track the disc does not
// examine, or (as "N" alone) a disc of several examined tracks.
bool NamesKnownTracks(const char *option, const FirstAddresses &values, const std::vector<TrackLayout> &tracks,
                      DiscOpening &opening)
{
    opening.option = option;
    if (values.byTrack.count(0) != 0 && tracks.size() != 1) {
        opening.refusal = DiscRefusal::ADDRESS_FOR_TRACKS;
        opening.tracks = tracks.size();
        return false;
    }
    for (const auto &[number, address] : values.byTrack) {
        bool known = number == 0;
        for (const TrackLayout &t : tracks)
            known = known || t.number == number;
        if (!known) {
            opening.refusal = DiscRefusal::NO_SUCH_TRACK;
            opening.track = number;
            return false;
        }
    }
    return true;
}

// Adds the identity of the file at path to the disc's, when it can be told.
void KnowFile(Disc &disc, const std::string &path)
{
    FileIdentity identity;
    if (PathFileIdentity(path.c_str(), &identity) == 0)
        disc.identities.push_back(identity);
}

// The tracks of argument before any file is opened: a cue sheet's examined
// tracks. False, with the refusal, when it cannot be laid out. The files of
// every track, audio ones too, are known to the disc.
bool LayOutCueSheet(const std::string &argument, std::vector<TrackLayout> &tracks, DiscOpening &opening, Disc &disc)
{
    std::vector<TrackLayout> all;
    if (const CueRefusal refusal = ReadCueLayout(argument, all)) {
        opening.refusal = DiscRefusal::CUE_SHEET;
        opening.path = argument;
        opening.cue = refusal;
        return false;
    }
    for (TrackLayout &t : all) {
        KnowFile(disc, t.path);
        if (IsExaminedTrackType(t.type))
            tracks.push_back(std::move(t));
    }
    return true;
}

// The sectors of track's file that it examines, as offsets in the file (in
// sectors): rebasing a track moves its addresses, never its bytes.
struct FileSpan {
    uint64_t from, to;
};
FileSpan SpanInFile(const DiscTrack &track)
{
    const uint64_t base = track.layout.fileFirstAddress;
    const uint64_t end = std::max(track.layout.endAddress, track.layout.examineFrom);
    return {track.layout.examineFrom - base, end - base};
}

// A sheet that names one file twice lays it out twice: every sector of it
// would be listed, rewritten and backed up twice (the second time at an
// address its header does not carry). Each sector of a file is examined
// once, by the first track that holds it: a later track keeps only what
// lies beyond the earlier ones, and is dropped, with a note, when nothing
// does. True when track is dropped.
bool ExaminedElsewhere(const Disc &disc, DiscTrack &track, DiscOpening &opening)
{
    bool clipped = false;
    for (const DiscTrack &earlier : disc.tracks) {
        if (earlier.file != track.file)
            continue;
        const FileSpan mine = SpanInFile(track), theirs = SpanInFile(earlier);
        if (mine.from >= theirs.to || theirs.from >= mine.to || mine.from == mine.to)
            continue;
        clipped = true;
        const uint64_t base = track.layout.fileFirstAddress;
        if (mine.from >= theirs.from && mine.to <= theirs.to)
            track.layout.endAddress = track.layout.examineFrom;  // wholly examined already
        else if (mine.from >= theirs.from)
            track.layout.examineFrom = base + theirs.to;
        else
            track.layout.endAddress = std::min(track.layout.endAddress, base + theirs.from);
    }
    if (!clipped)
        return false;
    const bool dropped = track.layout.endAddress <= track.layout.examineFrom;
    opening.notes.push_back({dropped ? DiscNoteKind::DUPLICATE_TRACK : DiscNoteKind::SHARED_SECTORS,
                             disc.files[track.file]->Path(), disc.fromCueSheet ? track.number : 0});
    return dropped;
}

// Confirms t's first address with its sectors' headers, or takes the one
// forced; moves t where they put it. False, with the refusal, for a forced
// base the file cannot have.
bool ConfirmBase(const DiscFile &image, const FirstAddresses &bases, int number, TrackLayout &t, DiscTrack &track,
                 DiscOpening &opening)
{
    const auto forced = bases.byTrack.find(bases.byTrack.count(0) != 0 ? 0 : t.number);
    const DiscNote note{DiscNoteKind::REBASED, t.path, number};
    if (forced != bases.byTrack.end()) {
        track.forced = true;
        if (RebaseTrack(t, forced->second))
            return true;
        opening.refusal = DiscRefusal::BASE_OUT_OF_RANGE;
        opening.path = t.path;
        opening.track = number;
        opening.address = forced->second;
        return false;
    }
    if (t.endAddress <= t.firstAddress)
        return true;
    HeaderBaseDecision decision;
    uint64_t read = 0;
    DecideBase(image, t, decision, read);
    track.verdict = decision.verdict;
    DiscNote said = note;
    said.address = decision.firstAddress;
    if (decision.verdict == HeaderBaseVerdict::OTHER_BASE && RebaseTrack(t, decision.firstAddress)) {
        opening.notes.push_back(said);
    } else if (decision.verdict == HeaderBaseVerdict::OTHER_BASE) {
        // A base the file cannot have (its first sector before address 0).
        track.verdict = HeaderBaseVerdict::CONTRADICTED;
        said.kind = DiscNoteKind::IMPOSSIBLE_BASE;
        opening.notes.push_back(said);
    } else if (decision.verdict == HeaderBaseVerdict::NO_HEADERS) {
        // Nothing to confirm the layout with, nor to contradict it.
        said.kind = DiscNoteKind::NO_HEADERS;
        said.samples = read;
        opening.notes.push_back(said);
    } else if (decision.verdict == HeaderBaseVerdict::CONTRADICTED) {
        said.kind = DiscNoteKind::CONTRADICTED;
        said.address = t.firstAddress;
        said.agreeing = static_cast<uint64_t>(decision.agreeing);
        said.samples = static_cast<uint64_t>(decision.samples);
        opening.notes.push_back(said);
    }
    return true;
}

// The index of t's file in disc.files, opened now if it is not yet. A file
// a sheet names twice, by one name or two (a link, "./"), is opened once: a
// second open would meet the first one's lock. False, with the refusal,
// when it cannot be opened.
bool FileOfTrack(Disc &disc, const std::string &path, FileAccess access, size_t &file, DiscOpening &opening)
{
    file = 0;
    while (file < disc.files.size() && !disc.files[file]->IsFileAt(path))
        ++file;
    if (file < disc.files.size())
        return true;
    disc.files.push_back(std::make_unique<DiscFile>(path));
    opening.open = disc.files.back()->Open(access);
    if (opening.open != OPEN_OK) {
        opening.refusal = DiscRefusal::OPEN_FAILED;
    } else if (HasSubchannelSectors(disc.files.back()->Handle())) {
        // 2448-byte sectors, bare or named by a cue sheet as 2352: every
        // sector would be read, and rewritten, at the wrong place.
        opening.refusal = DiscRefusal::NOT_IMAGE;
        opening.foreign = ForeignImage::SECTORS_2448;
    } else {
        // Known by identity, so that no output is ever written over a file
        // of the image, by whatever name it is reached.
        FileIdentity opened;
        if (ImageFileIdentity(disc.files.back()->Handle(), &opened) == 0)
            disc.identities.push_back(opened);
        return true;
    }
    opening.path = path;
    return false;
}

// Adds track, laid out as t, to the disc: examined from 172 (where the
// dialog starts), or from where --from asks, never below the track's first
// sector. The sectors below 172 are still checked, and the summary says how
// many of them are damaged.
void AddTrack(Disc &disc, DiscTrack track, const TrackLayout &t, int kind, const FirstAddresses &from,
              DiscOpening &opening)
{
    const auto asked = from.byTrack.find(from.byTrack.count(0) != 0 ? 0 : t.number);
    const uint64_t examinedFrom =
        std::max<uint64_t>(t.firstAddress, asked != from.byTrack.end() ? asked->second : uint64_t{SCAN_FIRST_ADDRESS});
    track.layout = ImageLayout{static_cast<uint32_t>(t.fileFirstAddress), examinedFrom, t.endAddress, kind};
    if (asked == from.byTrack.end() && t.firstAddress < examinedFrom)
        track.layout.countedFrom = t.firstAddress;
    if (!ExaminedElsewhere(disc, track, opening))
        disc.tracks.push_back(track);
}

} // namespace

bool AddTrackAddress(FirstAddresses &addresses, int track, uint64_t address)
{
    std::map<int, uint64_t> &given = addresses.byTrack;
    if (given.count(track) != 0 || (track == 0 && !given.empty()) || given.count(0) != 0)
        return false;
    given[track] = address;
    return true;
}

DiscOpening OpenDisc(const std::string &argument, const FirstAddresses &bases, FileAccess access, Disc &disc,
                     const FirstAddresses &from)
{
    DiscOpening opening;
    disc = Disc{};
    disc.fromCueSheet = IsCueSheetPath(argument);
    KnowFile(disc, argument);
    std::vector<TrackLayout> tracks;
    if (disc.fromCueSheet && !LayOutCueSheet(argument, tracks, opening, disc))
        return opening;
    if (!disc.fromCueSheet) {
        // A bare image is one track filling the file; its kind is its first sector's.
        tracks.push_back(BareImageTrack(argument, 0));
    }
    if (!NamesKnownTracks("--first-address", bases, tracks, opening) || !NamesKnownTracks("--from", from, tracks, opening))
        return opening;

    for (TrackLayout &t : tracks) {
        size_t file = 0;
        if (!FileOfTrack(disc, t.path, access, file, opening))
            return opening;
        const DiscFile &image = *disc.files[file];
        DiscTrack track;
        track.number = t.number;
        track.file = file;
        int kind = KindOfTrack(t.type);
        if (!disc.fromCueSheet) {
            kind = BareImageKind(image, opening);
            if (kind < 0)
                return opening;
            const int64_t size = ImageFileSize(image.Handle());
            t = BareImageTrack(t.path, size < 0 ? 0 : static_cast<uint64_t>(size) / CD_SECTOR_SIZE);
        }
        if (!ConfirmBase(image, bases, disc.fromCueSheet ? t.number : 0, t, track, opening))
            return opening;
        track.firstAddress = t.firstAddress;
        if (disc.fromCueSheet) {
            AddTrack(disc, track, t, kind, from, opening);
            continue;
        }
        // A bare image's data tracks, numbered in file order; the audio
        // between and after them is not examined.
        for (const DataRun &run : BareDataRuns(image, t, kind, track)) {
            TrackLayout part = t;
            part.number = track.number;
            part.firstAddress = run.from;
            part.endAddress = run.to;
            track.firstAddress = run.from;
            track.afterFileSystem = run.audioAfter;
            AddTrack(disc, track, part, run.kind, from, opening);
            ++track.number;
        }
    }
    return opening;
}
