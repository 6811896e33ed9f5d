#include "disc_layout.h"

#include "commands.h"
#include "cue_sheet.h"
#include "diagnostics.h"
#include "words.h"
#include "foreign_image.h"
#include "output.h"

#include <algorithm>
#include <cstring>

namespace {

// The last address a sector header can carry: 99:59:74 (its minutes are two
// BCD digits). A base past it would be written into every header wrapped.
constexpr uint64_t LAST_HEADER_ADDRESS = 99 * CD_SECTORS_PER_MINUTE + 59 * CD_SECTORS_PER_SECOND + 74;

// A sector address as decimal or as mm:ss:ff, at most LAST_HEADER_ADDRESS.
bool ParseAddress(const std::string &text, uint64_t &address)
{
    unsigned long long value;
    if (ParseUnsigned(text, LAST_HEADER_ADDRESS, value)) {
        address = value;
        return true;
    }
    if (text.size() < 8 || text[text.size() - 3] != ':' || text[text.size() - 6] != ':')
        return false;
    unsigned long long m, s, f;
    if (!ParseUnsigned(text.substr(0, text.size() - 6), 99, m) ||
        !ParseUnsigned(text.substr(text.size() - 5, 2), 59, s) || !ParseUnsigned(text.substr(text.size() - 2), 74, f))
        return false;
    address = m * CD_SECTORS_PER_MINUTE + s * CD_SECTORS_PER_SECOND + f;
    return true;
}

// The kind of a bare image from its first sector: the sync pattern and mode
// byte 2 (the dialog's probe) or 1. -1 after printing why it is neither.
int BareImageKind(const CommandImage &image)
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
    PrintNote(image.Path(), probe == PROBE_READ_ERROR ? ReadErrorText(150) : ForeignImageText(image.Handle()));
    return -1;
}

int KindOfTrack(TrackType type)
{
    return type == TrackType::MODE1_2352 ? SECTOR_MODE1 : SECTOR_MODE2_FORM1;
}

// Reads the first sectors of track and decides its first address from
// those read before the first that cannot be read whole: a read error is
// the scan's to report, at the sector where it happens, and a sector the
// scan never examines (below 172) must not stop it. Always true.
bool DecideBase(const CommandImage &image, const TrackLayout &track, HeaderBaseDecision &decision)
{
    const uint64_t lead = track.firstAddress - track.fileFirstAddress;
    const uint64_t length = track.endAddress - track.firstAddress;
    const int count = static_cast<int>(std::min<uint64_t>(length, HEADER_CHECK_SECTORS));
    std::vector<uint8_t> sectors(static_cast<size_t>(count) * CD_SECTOR_SIZE);
    int whole = 0;
    if (SeekImageFile(image.Handle(), static_cast<int64_t>(lead) * CD_SECTOR_SIZE) == 0)
        while (whole < count && ReadImageFile(image.Handle(), sectors.data() + static_cast<size_t>(whole) * CD_SECTOR_SIZE,
                                              CD_SECTOR_SIZE) == CD_SECTOR_SIZE)
            ++whole;
    decision = DecideHeaderBase(HeaderSamplesOf(sectors.data(), static_cast<uint32_t>(whole)), track.firstAddress, lead);
    return true;
}

// Where the data track of a bare image ends: a mixed-mode disc kept as one
// file holds its audio tracks after it. It ends where its ISO 9660 volume
// ends (the volume space size of the primary volume descriptor, block 16),
// when none of the 16 sectors after that end has the sync pattern, so the
// audio (digital silence among it, all zeros) is never taken for damaged
// data. Else, or without a volume descriptor, the track fills the file.
uint64_t BareDataTrackEnd(const CommandImage &image, const TrackLayout &t)
{
    const auto readSector = [&](uint64_t address, uint8_t *sector) {
        return address >= t.fileFirstAddress && address < t.endAddress &&
               ReadImageFileAt(image.Handle(), static_cast<int64_t>(address - t.fileFirstAddress) * CD_SECTOR_SIZE,
                               sector, CD_SECTOR_SIZE) == CD_SECTOR_SIZE;
    };
    uint8_t sector[CD_SECTOR_SIZE], block[2048];
    if (!readSector(ISO_FIRST_ADDRESS + 16, sector) || !IsoBlockFromRawSector(sector, block) || block[0] != 1 ||
        std::memcmp(block + 1, "CD001", 5) != 0)
        return t.endAddress;
    const uint64_t blocks = block[80] | block[81] << 8 | block[82] << 16 | static_cast<uint64_t>(block[83]) << 24;
    const uint64_t end = ISO_FIRST_ADDRESS + blocks;
    if (end <= t.firstAddress || end >= t.endAddress)
        return t.endAddress;
    for (uint64_t a = end; a < end + 16 && a < t.endAddress; ++a)
        if (!readSector(a, sector) || std::memcmp(sector, SyncPattern, CD_SYNC_SIZE) == 0)
            return t.endAddress;
    return end;
}

// False, after a usage error, when option names a track the disc does not
// examine, or (as "N" alone) a disc of several examined tracks.
bool NamesKnownTracks(const char *option, const FirstAddresses &values, const std::vector<TrackLayout> &tracks)
{
    if (values.byTrack.count(0) != 0 && tracks.size() != 1) {
        UsageError("this cue sheet has " + std::to_string(tracks.size()) + " examined tracks: name the track, " +
                   option + " TRACK=N");
        return false;
    }
    for (const auto &[number, address] : values.byTrack) {
        bool known = number == 0;
        for (const TrackLayout &t : tracks)
            known = known || t.number == number;
        if (!known) {
            UsageError(std::string(option) + " " + std::to_string(number) + "=...: the image has no examined " +
                       TrackName(number));
            return false;
        }
    }
    return true;
}

// The tracks of argument before any file is opened: a cue sheet's examined
// tracks, or nothing yet for a bare image. False after printing why.
bool LayOutCueSheet(const std::string &argument, std::vector<TrackLayout> &tracks)
{
    std::vector<TrackLayout> all;
    if (const CueRefusal refusal = ReadCueLayout(argument, all)) {
        PrintNote(argument, refusal.text);
        return false;
    }
    for (TrackLayout &t : all)
        if (IsExaminedTrackType(t.type))
            tracks.push_back(std::move(t));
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
    const uint64_t end = std::max(track.layout.endAddress, track.layout.firstAddress);
    return {track.layout.firstAddress - base, end - base};
}

// A sheet that names one file twice lays it out twice: every sector of it
// would be listed, rewritten and backed up twice (the second time at an
// address its header does not carry). Each sector of a file is examined
// once, by the first track that holds it: a later track keeps only what
// lies beyond the earlier ones, and is dropped, with a note, when nothing
// does. True when track is dropped.
bool ExaminedElsewhere(const Disc &disc, DiscTrack &track, const std::string &prefix)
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
            track.layout.endAddress = track.layout.firstAddress;  // wholly examined already
        else if (mine.from >= theirs.from)
            track.layout.firstAddress = base + theirs.to;
        else
            track.layout.endAddress = std::min(track.layout.endAddress, base + theirs.from);
    }
    if (!clipped)
        return false;
    const bool dropped = track.layout.endAddress <= track.layout.firstAddress;
    PrintNote(disc.files[track.file]->Path(),
              prefix + (dropped ? "holds only sectors an earlier track of this file holds (the cue sheet names the "
                                  "file more than once); they are examined once, with that track"
                                : "shares sectors with an earlier track of this file (the cue sheet names the file "
                                  "more than once); they are examined once, with that track"));
    return dropped;
}

} // namespace

bool ParseTrackAddresses(const Arguments &args, const char *option, FirstAddresses &out)
{
    const auto it = args.options.find(option);
    if (it == args.options.end())
        return true;
    for (const std::string &value : it->second) {
        const size_t equals = value.find('=');
        unsigned long long track = 0;
        uint64_t address;
        if ((equals != std::string::npos && (!ParseUnsigned(value.substr(0, equals), 99, track) || track == 0)) ||
            !ParseAddress(equals == std::string::npos ? value : value.substr(equals + 1), address)) {
            UsageError(std::string(option) +
                       " needs N or TRACK=N, N a sector address (decimal or mm:ss:ff) up to 449999 (99:59:74), not '" +
                       value + "'");
            return false;
        }
        out.byTrack[static_cast<int>(track)] = address;
    }
    return true;
}

bool ParseFirstAddresses(const Arguments &args, FirstAddresses &out)
{
    return ParseTrackAddresses(args, "--first-address", out);
}

std::string TrackPrefix(const Disc &disc, const DiscTrack &track)
{
    return disc.fromCueSheet ? TrackName(track.number) + ": " : std::string();
}

bool OpenDisc(const std::string &argument, const FirstAddresses &bases, FileAccess access, Disc &disc,
              const FirstAddresses &from)
{
    disc = Disc{};
    disc.fromCueSheet = IsCueSheetPath(argument);
    std::vector<TrackLayout> tracks;
    if (disc.fromCueSheet && !LayOutCueSheet(argument, tracks))
        return false;
    if (!disc.fromCueSheet) {
        // A bare image is one track filling the file; its kind is its first sector's.
        tracks.push_back(BareImageTrack(argument, 0));
    }
    if (!NamesKnownTracks("--first-address", bases, tracks) || !NamesKnownTracks("--from", from, tracks))
        return false;

    for (TrackLayout &t : tracks) {
        // A file a sheet names twice, by one name or two (a link, "./"), is
        // opened once: a second open would meet the first one's lock.
        size_t file = 0;
        while (file < disc.files.size() && !disc.files[file]->IsFileAt(t.path))
            ++file;
        if (file == disc.files.size()) {
            disc.files.push_back(std::make_unique<CommandImage>(t.path));
            if (!disc.files.back()->Open(access))
                return false;
        }
        CommandImage &image = *disc.files[file];
        DiscTrack track;
        track.number = t.number;
        track.file = file;
        int kind = KindOfTrack(t.type);
        if (!disc.fromCueSheet) {
            kind = BareImageKind(image);
            if (kind < 0)
                return false;
            const int64_t size = ImageFileSize(image.Handle());
            t = BareImageTrack(t.path, size < 0 ? 0 : static_cast<uint64_t>(size) / CD_SECTOR_SIZE);
            const uint64_t end = BareDataTrackEnd(image, t);
            track.afterFileSystem = t.endAddress - end;
            t.endAddress = end;
        }
        const std::string prefix = TrackPrefix(disc, track);
        const auto forced = bases.byTrack.find(bases.byTrack.count(0) != 0 ? 0 : t.number);
        if (forced != bases.byTrack.end()) {
            track.forced = true;
            if (!RebaseTrack(t, forced->second)) {
                PrintNote(t.path, prefix + "--first-address " + std::to_string(forced->second) +
                                      " would put the file's first sector before address 0 or its end past the last "
                                      "address a header can hold");
                return false;
            }
        } else if (t.endAddress > t.firstAddress) {
            HeaderBaseDecision decision;
            if (!DecideBase(image, t, decision))
                return false;
            track.verdict = decision.verdict;
            if (decision.verdict == HeaderBaseVerdict::OTHER_BASE && RebaseTrack(t, decision.firstAddress)) {
                PrintNote(t.path, prefix + "its sectors carry addresses from " +
                                      FormatMsf(static_cast<uint32_t>(decision.firstAddress)) +
                                      " on; examined with that base");
            } else if (decision.verdict == HeaderBaseVerdict::OTHER_BASE) {
                // A base the file cannot have (its first sector before address 0).
                track.verdict = HeaderBaseVerdict::CONTRADICTED;
                PrintNote(t.path, prefix + "its sectors carry addresses from " +
                                      FormatMsf(static_cast<uint32_t>(decision.firstAddress)) +
                                      " on, which its layout cannot give it; examined as laid out. --first-address "
                                      "forces a base.");
            } else if (decision.verdict == HeaderBaseVerdict::NO_HEADERS) {
                // Nothing to confirm the layout with, nor to contradict it.
                PrintNote(t.path, prefix + "none of its first " +
                                      std::to_string(std::min<uint64_t>(t.endAddress - t.firstAddress,
                                                                        HEADER_CHECK_SECTORS)) +
                                      " sectors has a sector header; examined as laid out");
            } else if (decision.verdict == HeaderBaseVerdict::CONTRADICTED) {
                PrintNote(t.path, prefix + "its sectors' headers disagree with its layout (" +
                                      std::to_string(decision.agreeing) + " of " + std::to_string(decision.samples) +
                                      " of its first headers put its first sector at " +
                                      FormatMsf(static_cast<uint32_t>(t.firstAddress)) +
                                      "); examined as laid out. --first-address forces a base.");
            }
        }
        track.firstAddress = t.firstAddress;
        // From 172 (where the dialog starts), or from where --from asks, never
        // below the track's first sector. The sectors below 172 are still
        // checked, and the summary says how many of them are damaged.
        const auto asked = from.byTrack.find(from.byTrack.count(0) != 0 ? 0 : t.number);
        const uint64_t examinedFrom =
            std::max<uint64_t>(t.firstAddress, asked != from.byTrack.end() ? asked->second : uint64_t{SCAN_FIRST_ADDRESS});
        track.layout = ImageLayout{static_cast<uint32_t>(t.fileFirstAddress), examinedFrom, t.endAddress, kind};
        if (asked == from.byTrack.end() && t.firstAddress < examinedFrom)
            track.layout.countedFrom = t.firstAddress;
        if (ExaminedElsewhere(disc, track, prefix))
            continue;
        disc.tracks.push_back(track);
    }
    return true;
}
