#include "disc_pass.h"

#include "diagnostics.h"
#include "output.h"

#include <algorithm>

namespace {

// A track's walk counts the sectors of its file ahead of its first examined
// one as not examined (ScanResult::skipped: the first `skipped` sectors of
// the file). Those an earlier track of the same file has already covered,
// examined or counted, are not counted again: after a track of 300 sectors,
// the next track of its file adds its own pregap, not the 300. covered is
// how far into the file earlier tracks reached; it moves on to this one's end.
uint64_t NewlySkipped(const ImageLayout &layout, const ScanResult &result, uint64_t &covered)
{
    const uint64_t added = result.skipped > covered ? result.skipped - covered : 0;
    covered = std::max({covered, result.skipped, layout.endAddress - layout.fileFirstAddress});
    return added;
}

} // namespace

DiscScan ScanDisc(Disc &disc, const std::function<bool(size_t track, const SectorRow &)> &onRow, int jobs)
{
    DiscScan scan;
    std::vector<uint64_t> covered(disc.files.size(), 0);  // per file, for NewlySkipped
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        DiscTrack &track = disc.tracks[i];
        // Once, before the walk: the directories are few and small, and a
        // damaged one gives no map rather than a wrong path. The first
        // track's is the disc's, whose files may lie in later tracks.
        const uint64_t named = i == 0 ? disc.tracks.back().layout.endAddress : track.layout.endAddress;
        track.files = disc.files[track.file]->ReadFiles(track.layout, track.firstAddress, named);
        const ScanResult result = disc.files[track.file]->Scan(
            track.layout, [&](const SectorRow &row) { return onRow(i, row); }, jobs);
        scan.tracks.push_back(result);
        scan.examined += result.examined;
        scan.listed += result.listed;
        scan.status = result.status;
        scan.total.examined += result.examined;
        scan.total.listed += result.listed;
        scan.total.counts.Add(result.counts);
        scan.total.skipped += NewlySkipped(track.layout, result, covered[track.file]);
        scan.total.skippedDamaged += result.skippedDamaged;
        scan.total.tailBytes += result.tailBytes;
        scan.total.status = result.status;
        if (result.status != PASS_COMPLETED)
            break;
    }
    return scan;
}

std::string TrackSectorLine(const Disc &disc, size_t track, const SectorRow &row, const std::string &outcome,
                            bool json)
{
    const IsoMap &own = disc.tracks[track].files;
    const IsoMap &files = own.Found() ? own : disc.tracks.front().files;
    IsoLocation place;
    if (files.Found())
        place = files.Locate(row.address);
    const std::string line = SectorLine(row, outcome, files.Found() ? &place : nullptr, json);
    if (!json)
        return line;
    return WithTrackFields(line, disc.tracks[track].number, disc.files[disc.tracks[track].file]->Path());
}

namespace {

// The kind every walked track examines, or -1 when they differ.
int ExaminedKind(const Disc &disc)
{
    int kind = disc.tracks.empty() ? SECTOR_MODE2_FORM1 : disc.tracks.front().layout.sectorKind;
    for (const DiscTrack &track : disc.tracks)
        if (track.layout.sectorKind != kind)
            kind = -1;
    return kind;
}

bool AnyFileSystem(const Disc &disc)
{
    for (const DiscTrack &track : disc.tracks)
        if (track.files.Found())
            return true;
    return false;
}

// "--from 150" (or "--from 1=150" on a cue sheet): what examines the
// damaged sectors below a track's first examined address.
std::string FromHint(const Disc &disc)
{
    for (const DiscTrack &track : disc.tracks)
        if (track.layout.countedFrom != UINT64_MAX)
            return "--from " + (disc.fromCueSheet ? std::to_string(track.number) + "=" : std::string()) +
                   std::to_string(track.layout.countedFrom);
    return "--from";
}

uint64_t AfterFileSystem(const Disc &disc)
{
    uint64_t sectors = 0;
    for (const DiscTrack &track : disc.tracks)
        sectors += track.afterFileSystem;
    return sectors;
}

} // namespace

std::string ScanSummaryJson(const Disc &disc, const DiscScan &scan)
{
    return SummaryJson(scan.total, ExaminedKind(disc), AnyFileSystem(disc), AfterFileSystem(disc));
}

void NoteMissingFileSystem(const std::string &shown, const Disc &disc, const DiscScan &scan)
{
    if (scan.listed > 0 && !AnyFileSystem(disc))
        PrintNote(shown, IsoNoFileSystemText);
}

void PrintScanSummary(const std::string &shown, const Disc &disc, const DiscScan &scan, bool brief)
{
    const auto counts = [](uint64_t examined, uint64_t listed) {
        return std::to_string(examined) + " sectors examined, " + std::to_string(listed) + " listed";
    };
    if (disc.tracks.size() > 1)
        for (size_t i = 0; i < scan.tracks.size(); ++i) {
            const DiscTrack &track = disc.tracks[i];
            PrintNote(shown, TrackPrefix(disc, track) + disc.files[track.file]->Path() + ", from " +
                                 FormatMsf(static_cast<uint32_t>(track.firstAddress)) + ": " +
                                 counts(scan.tracks[i].examined, scan.tracks[i].listed));
        }
    NoteMissingFileSystem(shown, disc, scan);
    SummaryContext context;
    context.firstAddress = disc.tracks.size() == 1 ? disc.tracks.front().layout.firstAddress : 0;
    context.fromHint = FromHint(disc);
    context.afterFileSystem = AfterFileSystem(disc);
    const std::vector<std::string> lines = SummaryText(scan.total, ExaminedKind(disc), context);
    PrintNote(shown, (scan.status == PASS_STOPPED ? "interrupted: " : "") + lines[0]);
    if (brief || scan.status == PASS_STOPPED)
        return;
    for (size_t i = 1; i < lines.size(); ++i)
        PrintNote(shown, lines[i]);
}
