#include "disc/verify.h"
#include "disc/cue_files.h"
#include "disc/hashes.h"
#include "disc/repair_rules.h"
#include "disc/track_layout.h"
#include "disc/verify_cue.h"

#include <algorithm>
#include <map>

namespace {

// A track's bytes as a per-track dump holds them: from its first index
// (its pregap stored in the file included) to the next track's in the same
// file, or to the file's end.
struct TrackRegion {
    int number = 1;
    std::string path;
    bool audio = false;
    uint64_t offset = 0;
    uint64_t end = UINT64_MAX;  // the file's end
};

std::vector<TrackRegion> CueRegions(const CueSheet &sheet, const std::vector<TrackLayout> &layouts)
{
    std::vector<TrackRegion> regions;
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &t = sheet.tracks[i];
        const bool firstInFile = i == 0 || sheet.tracks[i - 1].file != t.file;
        const bool lastInFile = i + 1 == sheet.tracks.size() || sheet.tracks[i + 1].file != t.file;
        TrackRegion r{t.number, layouts[i].path, t.type == TrackType::AUDIO, t.StoredStart(firstInFile) * CD_SECTOR_SIZE};
        if (!lastInFile)
            r.end = sheet.tracks[i + 1].StoredStart(false) * CD_SECTOR_SIZE;
        regions.push_back(r);
    }
    return regions;
}

// A planned rewrite of the repair, as the engine makes it.
struct Rewrite {
    PlannedWrite write;
    uint32_t fileFirstAddress;
    size_t track;       // into disc.tracks
    bool belowDefault;  // below where a repair starts unless --from says otherwise
};

// What the repair of one track's file would do: by sector of the file.
using Rewrites = std::map<uint64_t, Rewrite>;

struct RowPlace {
    std::string path;
    uint64_t sector;  // of its file
};

RowPlace PlaceOf(const Disc &disc, size_t track, uint32_t address)
{
    const DiscTrack &t = disc.tracks[track];
    return {disc.files[t.file]->Path(), address - t.layout.fileFirstAddress};
}

// The rewrites of `repair --correct` for the listed rows, but for the
// sectors whose data nothing confirms: those are left as they are.
std::map<std::string, Rewrites> PlanRewrites(const Disc &disc, const std::vector<TrackRow> &rows,
                                             const std::vector<uint64_t> &defaultFrom)
{
    std::map<std::string, Rewrites> planned;
    for (size_t track = 0; track < disc.tracks.size(); ++track) {
        std::vector<TrackRow> mine;
        for (const TrackRow &row : rows)
            if (row.track == track && row.row.diagnosis != SECTOR_DIAGNOSIS_DATA)
                mine.push_back(row);
        const uint32_t base = disc.tracks[track].layout.fileFirstAddress;
        for (const PlannedWrite &write : PlanBackup(disc, mine, RepairMode::CORRECT).writes) {
            const RowPlace place = PlaceOf(disc, track, write.address);
            planned[place.path][place.sector] = {write, base, track, write.address < defaultFrom[track]};
        }
    }
    return planned;
}

// The bytes of one region read once, hashed as they are and, where the
// repair rewrites sectors of it, as it would leave them.
struct RegionHashes {
    FileHashes asIs, repaired;
    std::vector<uint32_t> rewritten;  // the addresses whose sectors the repair changes
    std::optional<size_t> belowDefault;  // the track of one of them below where a repair starts by default
};

constexpr size_t HASH_BLOCK_SECTORS = 64;

// Applies the rewrites of the sectors of block (first: its first sector of
// the file) that lie wholly in it; true when any byte changed.
bool Repair(uint8_t *block, size_t bytes, uint64_t first, const Rewrites &rewrites, RegionHashes &hashes)
{
    bool changed = false;
    for (auto at = rewrites.lower_bound(first); at != rewrites.end() && at->first < first + bytes / CD_SECTOR_SIZE; ++at) {
        uint8_t *sector = block + (at->first - first) * CD_SECTOR_SIZE;
        const Rewrite &r = at->second;
        const ImageLayout layout{r.fileFirstAddress, r.fileFirstAddress, UINT64_MAX, r.write.kind};
        uint8_t copy[CD_SECTOR_SIZE];
        std::copy(sector, sector + CD_SECTOR_SIZE, copy);
        if (PrepareRewrite(copy, layout, r.write.address, r.write.rewrite, r.write.expect) &&
            !std::equal(copy, copy + CD_SECTOR_SIZE, sector)) {
            std::copy(copy, copy + CD_SECTOR_SIZE, sector);
            hashes.rewritten.push_back(r.write.address);
            if (r.belowDefault)
                hashes.belowDefault = r.track;
            changed = true;
        }
    }
    return changed;
}

struct RegionRead {
    VerifyRefusal refusal = VerifyRefusal::NONE;
    OpenFailure open = OPEN_OK;
    uint64_t failedAt = 0;
    RegionHashes hashes;
};

RegionRead HashRegion(const TrackRegion &region, const Rewrites *rewrites, DiscObserver &observer)
{
    RegionRead out;
    const ImageHandle file = OpenExistingFile(region.path.c_str(), FILE_READ_SHARED, &out.open);
    if (file == INVALID_IMAGE_HANDLE) {
        out.refusal = VerifyRefusal::OPEN_FAILED;
        return out;
    }
    const uint64_t end = std::min<uint64_t>(region.end, static_cast<uint64_t>(std::max<int64_t>(ImageFileSize(file), 0)));
    Hasher asIs, repaired;
    std::vector<uint8_t> block(HASH_BLOCK_SECTORS * CD_SECTOR_SIZE);
    for (uint64_t at = region.offset; at < end; at += block.size()) {
        if (observer.StopRequested()) {
            out.refusal = VerifyRefusal::STOPPED;
            break;
        }
        const int want = static_cast<int>(std::min<uint64_t>(block.size(), end - at));
        if (ReadImageFileAt(file, static_cast<int64_t>(at), block.data(), want) != want) {
            out.refusal = VerifyRefusal::READ_ERROR;
            out.failedAt = at;
            break;
        }
        asIs.Update(block.data(), static_cast<size_t>(want));
        if (rewrites != nullptr) {
            Repair(block.data(), static_cast<size_t>(want), at / CD_SECTOR_SIZE, *rewrites, out.hashes);
            repaired.Update(block.data(), static_cast<size_t>(want));
        }
    }
    CloseImageFile(file);
    out.hashes.asIs = asIs.Finish();
    out.hashes.repaired = repaired.Finish();
    return out;
}

// Where the region's tracks are: the cue sheet's, or the bare image's one
// file whole.
CueRefusal RegionsOf(const Disc &disc, const std::string &argument, std::vector<TrackRegion> &regions,
                     std::string &sheetText)
{
    if (!disc.fromCueSheet) {
        regions.push_back({1, disc.files.front()->Path(), false, 0, UINT64_MAX});
        return {};
    }
    std::vector<TrackLayout> layouts;
    if (CueRefusal r = ReadCueLayout(argument, layouts))
        return r;
    CueSheet sheet;
    if (ReadSmallFile(argument, CUE_SHEET_MAX_SIZE, sheetText) != SmallFileRead::OK)
        return {.error = CueError::UNREADABLE, .problem = CueProblem::SHEET_UNREAD};
    if (CueRefusal r = ParseCueText(sheetText, sheet))
        return r;
    regions = CueRegions(sheet, layouts);
    return {};
}

// Each data track examined from its first sector while it lives, as its
// file holds it (the sectors before 172 are part of a per-track dump); the
// layouts the disc was opened with are put back after.
class WholeTracks {
public:
    explicit WholeTracks(Disc &disc) : disc_(disc)
    {
        for (DiscTrack &track : disc.tracks) {
            layouts_.push_back(track.layout);
            // A track whose start a shared file's earlier track examines stays as it is.
            if (track.layout.examineFrom == std::max<uint64_t>(track.firstAddress, SCAN_FIRST_ADDRESS))
                track.layout.examineFrom = track.firstAddress;
            track.layout.countedFrom = UINT64_MAX;
        }
    }
    ~WholeTracks()
    {
        for (size_t i = 0; i < layouts_.size(); ++i)
            disc_.tracks[i].layout = layouts_[i];
    }
    WholeTracks(const WholeTracks &) = delete;
    WholeTracks &operator=(const WholeTracks &) = delete;
    // Where each track's examination starts unless --from says otherwise.
    std::vector<uint64_t> Defaults() const
    {
        std::vector<uint64_t> from;
        for (const ImageLayout &layout : layouts_)
            from.push_back(layout.examineFrom);
        return from;
    }

private:
    Disc &disc_;
    std::vector<ImageLayout> layouts_;
};

// Keeps the observer's rows for the verdicts.
class RowCollector final : public DiscObserver {
public:
    RowCollector(DiscObserver &observer, std::vector<TrackRow> &rows) : observer_(observer), rows_(rows) {}
    bool OnRow(size_t track, const SectorRow &row) override
    {
        rows_.push_back({row, track});
        return observer_.OnRow(track, row);
    }
    void OnProgress(uint64_t examined, uint64_t total) override { observer_.OnProgress(examined, total); }
    bool StopRequested() override { return observer_.StopRequested(); }

private:
    DiscObserver &observer_;
    std::vector<TrackRow> &rows_;
};

// The rows of the scan that lie in the region.
std::vector<SectorRow> RowsIn(const Disc &disc, const std::vector<TrackRow> &rows, const TrackRegion &region)
{
    std::vector<SectorRow> in;
    for (const TrackRow &row : rows) {
        const RowPlace place = PlaceOf(disc, row.track, row.row.address);
        const uint64_t offset = place.sector * CD_SECTOR_SIZE;
        if (place.path == region.path && offset >= region.offset && offset < region.end)
            in.push_back(row.row);
    }
    return in;
}

// The entry among found that belongs to game, else the first.
DatEntry Preferred(const std::vector<DatEntry> &found, std::optional<size_t> game)
{
    for (const DatEntry &e : found)
        if (game && e.game == *game)
            return e;
    return found.front();
}

// The game most tracks' bytes (as they are, or repaired) belong to.
std::optional<size_t> GameOf(const std::vector<std::vector<DatEntry>> &found)
{
    std::map<size_t, size_t> votes;
    for (const std::vector<DatEntry> &entries : found) {
        std::vector<size_t> games;
        for (const DatEntry &e : entries)
            games.push_back(e.game);
        std::sort(games.begin(), games.end());
        games.erase(std::unique(games.begin(), games.end()), games.end());
        for (size_t g : games)
            ++votes[g];
    }
    std::optional<size_t> best;
    for (const auto &[game, count] : votes)
        if (!best || count > votes[*best])
            best = game;
    return best;
}

struct HashedTrack {
    TrackVerdict verdict;
    RegionHashes hashes;
    std::vector<DatEntry> asIs, repaired;
};

void Decide(HashedTrack &t, size_t index, const Datafile &datafile, std::optional<size_t> game, const Disc &disc)
{
    TrackVerdict &v = t.verdict;
    if (!t.asIs.empty()) {
        v.outcome = VerifyOutcome::MATCH;
        v.entry = Preferred(t.asIs, game);
    } else if (!t.repaired.empty()) {
        v.outcome = VerifyOutcome::REPAIRABLE;
        v.entry = Preferred(t.repaired, game);
        v.repaired = t.hashes.rewritten;
        if (t.hashes.belowDefault) {
            v.needsFrom = true;
            const DiscTrack &track = disc.tracks[*t.hashes.belowDefault];
            v.fromTrack = disc.tracks.size() == 1 ? 0 : track.number;
            v.fromAddress = track.firstAddress;
        }
    } else if (game) {
        v.outcome = VerifyOutcome::DIFFERS;
        const std::vector<size_t> roms = TrackRomsOf(datafile.games[*game]);
        if (index < roms.size())
            v.entry = DatEntry{*game, roms[index]};
    }
    if (v.outcome != VerifyOutcome::REPAIRABLE)
        v.namesSectors = false;
}

// The tracks hashed, as they are and repaired, and looked up.
bool HashTracks(const Disc &disc, const std::vector<TrackRegion> &regions, const std::vector<TrackRow> &rows,
                       const std::map<std::string, Rewrites> &planned, const Datafile &datafile,
                       DiscObserver &observer, Verification &out, std::vector<HashedTrack> &hashed)
{
    for (const TrackRegion &region : regions) {
        const auto rewrites = planned.find(region.path);
        RegionRead read = HashRegion(region, rewrites == planned.end() ? nullptr : &rewrites->second, observer);
        if (read.refusal != VerifyRefusal::NONE) {
            out.refusal = read.refusal;
            out.file = region.path;
            out.open = read.open;
            out.offset = read.failedAt;
            return false;
        }
        HashedTrack t;
        t.verdict.number = region.number;
        t.verdict.file = region.path;
        t.verdict.audio = region.audio;
        t.verdict.offset = region.offset;
        t.verdict.bytes = read.hashes.asIs.size;
        t.verdict.hashes = read.hashes.asIs;
        const std::vector<SectorRow> listed = RowsIn(disc, rows, region);
        t.verdict.failing = listed.size();
        t.verdict.namesSectors = std::any_of(listed.begin(), listed.end(), [](const SectorRow &row) {
            return row.diagnosis == SECTOR_DIAGNOSIS_DATA;
        });
        t.hashes = read.hashes;
        t.asIs = datafile.Find(t.hashes.asIs);
        if (t.asIs.empty() && !t.hashes.rewritten.empty())
            t.repaired = datafile.Find(t.hashes.repaired);
        hashed.push_back(std::move(t));
    }
    return true;
}

} // namespace

size_t Verification::Count(VerifyOutcome outcome) const
{
    return static_cast<size_t>(
        std::count_if(tracks.begin(), tracks.end(), [&](const TrackVerdict &t) { return t.outcome == outcome; }));
}

Verification VerifyDisc(Disc &disc, const std::string &argument, const Datafile &datafile, DiscObserver &observer,
                        int jobs)
{
    Verification out;
    std::vector<TrackRegion> regions;
    std::string sheetText;
    if ((out.cue = RegionsOf(disc, argument, regions, sheetText))) {
        out.refusal = VerifyRefusal::CUE_SHEET;
        return out;
    }
    const WholeTracks whole(disc);
    std::vector<TrackRow> rows;
    RowCollector collector(observer, rows);
    out.scan = ScanDisc(disc, collector, jobs);
    if (out.scan.status != PASS_COMPLETED) {
        out.refusal = out.scan.status == PASS_STOPPED ? VerifyRefusal::STOPPED : VerifyRefusal::SCAN;
        return out;
    }
    std::vector<HashedTrack> hashed;
    if (!HashTracks(disc, regions, rows, PlanRewrites(disc, rows, whole.Defaults()), datafile, observer, out, hashed))
        return out;
    std::vector<std::vector<DatEntry>> found;
    for (const HashedTrack &t : hashed)
        found.push_back(t.asIs.empty() ? t.repaired : t.asIs);
    out.game = GameOf(found);
    if (disc.fromCueSheet)
        out.sheet = CompareCueSheet(sheetText, datafile, out.game);
    for (size_t i = 0; i < hashed.size(); ++i) {
        Decide(hashed[i], i, datafile, out.game, disc);
        out.tracks.push_back(std::move(hashed[i].verdict));
    }
    return out;
}
