#include "cli/disc_pass.h"

#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/output.h"

#include <algorithm>

std::string TrackSectorLine(const Disc &disc, size_t track, const SectorRow &row, const std::string &outcome,
                            bool json, const std::string &image)
{
    const IsoMap &files = FileSystemOfTrack(disc, track);
    IsoLocation place;
    if (files.Found())
        place = files.Locate(row.address);
    const IsoLocation *where = files.Found() ? &place : nullptr;
    if (!json)
        return SectorLine(row, outcome, where);
    JsonObject line;
    if (!image.empty())
        line.Text("image", image);
    line.Fields(SectorJson(row, outcome, where));
    line.Number("track", static_cast<uint64_t>(disc.tracks[track].number));
    return line.Text("track_file", disc.files[disc.tracks[track].file]->Path()).Str();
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

std::string ScanSummaryJson(const Disc &disc, const DiscScan &scan, const std::string &image)
{
    JsonObject line;
    if (!image.empty())
        line.Text("image", image);
    return line.Object("summary", SummaryJson(scan.total, ExaminedKind(disc), AnyFileSystem(disc), AfterFileSystem(disc)))
        .Str();
}

void NoteMissingFileSystem(const std::string &shown, const Disc &disc, const DiscScan &scan)
{
    if (scan.total.counts.listed > 0 && !AnyFileSystem(disc))
        PrintNote(shown, NoFileSystemText(disc.tracks.front().files));
}

void PrintScanSummary(const std::string &shown, const Disc &disc, const DiscScan &scan, bool brief)
{
    const auto counts = [](uint64_t examined, uint64_t listed) {
        return Sectors(examined) + " examined, " + std::to_string(listed) + " listed";
    };
    if (disc.tracks.size() > 1)
        for (size_t i = 0; i < scan.tracks.size(); ++i) {
            const DiscTrack &track = disc.tracks[i];
            PrintNote(shown, TrackPrefix(disc, track) + disc.files[track.file]->Path() + ", from " +
                                 FormatMsf(static_cast<uint32_t>(track.firstAddress)) + ": " +
                                 counts(scan.tracks[i].examined, scan.tracks[i].counts.listed));
        }
    NoteMissingFileSystem(shown, disc, scan);
    SummaryContext context;
    context.firstAddress = disc.tracks.size() == 1 ? disc.tracks.front().layout.examineFrom : 0;
    context.fromHint = FromHint(disc);
    context.afterFileSystem = AfterFileSystem(disc);
    const std::vector<std::string> lines = SummaryText(scan.total, ExaminedKind(disc), context);
    PrintNote(shown, (scan.status == PASS_STOPPED ? "interrupted: " : "") + lines[0]);
    if (brief || scan.status == PASS_STOPPED)
        return;
    for (size_t i = 1; i < lines.size(); ++i)
        PrintNote(shown, lines[i]);
}
