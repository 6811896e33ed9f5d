// The pass over a disc: its tracks one after another, each over its own
// file and addresses.
#include "disc/disc.h"
#include "disc/disc_scan.h"

#include <algorithm>

namespace {

// A track's walk counts the sectors of its file ahead of its first examined
// one as not examined (ScanResult::skipped: the first `skipped` sectors of
// the file). Those an earlier track of the same file has already covered,
// examined or counted, are not counted again: after a track of 300 sectors,
// the next track of its file adds its own pregap, not the 300. covered is
// how far into the file earlier tracks reached; it moves on to this one's end
// and the audio after it (a bare image's, counted apart).
uint64_t NewlySkipped(const DiscTrack &track, const ScanResult &result, uint64_t &covered)
{
    const ImageLayout &layout = track.layout;
    const uint64_t added = result.skipped > covered ? result.skipped - covered : 0;
    covered = std::max({covered, result.skipped, layout.endAddress - layout.fileFirstAddress + track.afterFileSystem});
    return added;
}

// One track's walk for the disc's observer.
class TrackObserver final : public ScanObserver {
public:
    TrackObserver(DiscObserver &disc, size_t track) : disc_(disc), track_(track) {}
    void OnRow(const SectorRow &row) override { stopped_ = !disc_.OnRow(track_, row) || stopped_; }
    void OnProgress(uint64_t examined, uint64_t total) override { disc_.OnProgress(examined, total); }
    bool StopRequested() override { return stopped_ || disc_.StopRequested(); }

private:
    DiscObserver &disc_;
    size_t track_;
    bool stopped_ = false;
};

void AddTrack(ScanResult &total, const ScanResult &result, uint64_t newlySkipped)
{
    total.examined += result.examined;
    total.counts.Add(result.counts);
    total.skipped += newlySkipped;
    total.skippedDamaged += result.skippedDamaged;
    total.tailBytes += result.tailBytes;
    total.status = result.status;
    total.errorAddress = result.errorAddress;
}

// What the summary says of the disc, once its tracks were walked.
void AddDiscFacts(const Disc &disc, DiscScan &scan)
{
    scan.sectorKind = disc.tracks.empty() ? SECTOR_MODE2_FORM1 : disc.tracks.front().layout.sectorKind;
    for (const DiscTrack &track : disc.tracks) {
        if (track.layout.sectorKind != scan.sectorKind)
            scan.sectorKind = -1;
        scan.fileSystem = scan.fileSystem || track.files.Found();
        scan.afterFileSystem += track.afterFileSystem;
    }
}

} // namespace

IsoMap ReadDiscFiles(const Disc &disc)
{
    if (disc.tracks.empty())
        return IsoMap();
    const DiscTrack &first = disc.tracks.front();
    return disc.files[first.file]->ReadFiles(first.layout, first.firstAddress, disc.tracks.back().layout.endAddress);
}

DiscScan ScanDisc(Disc &disc, DiscObserver &observer, int jobs)
{
    DiscScan scan;
    std::vector<uint64_t> covered(disc.files.size(), 0);  // per file, for NewlySkipped
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        DiscTrack &track = disc.tracks[i];
        // Once, before the walk: the directories are few and small, and a
        // damaged one gives no map rather than a wrong path. The first
        // track's is the disc's, whose files may lie in later tracks.
        const DiscFile &file = *disc.files[track.file];
        track.files = i == 0 ? ReadDiscFiles(disc) : file.ReadFiles(track.layout, track.firstAddress, track.layout.endAddress);
        // What the file system places where, so that damage inside a file
        // is listed whatever the sector looks like.
        const std::vector<ExpectedRun> expected = ExpectedRunsOf(FileSystemOfTrack(disc, i));
        ImageLayout layout = track.layout;
        layout.expected = ExpectedSectors{expected.data(), expected.size()};
        TrackObserver walk(observer, i);
        const ScanResult result = ScanImageFileParallel(file.Handle(), layout, walk, jobs);
        scan.tracks.push_back(result);
        scan.status = result.status;
        AddTrack(scan.total, result, NewlySkipped(track, result, covered[track.file]));
        if (result.status != PASS_COMPLETED)
            break;
    }
    AddDiscFacts(disc, scan);
    return scan;
}

const IsoMap &FileSystemOfTrack(const Disc &disc, size_t track)
{
    const IsoMap &own = disc.tracks[track].files;
    return own.Found() ? own : disc.tracks.front().files;
}
