/*
 * Turns one scan of a disc into its report: a line per listed sector, then a summary.
 * TrackSectorLine finds the sector's place in a file system and passes it on to the text or JSON
 * builder, and the lines come back as strings for the caller to print. The summary takes its
 * numbers from the finished DiscScan, so it can only follow the walk.
 */
#include "cli/disc_pass.h"

#include "cli/command_disc.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "disc/disc_scan.h"

std::string TrackSectorLine(const Disc &disc, size_t track, const SectorRow &row, const std::string &outcome,
                            bool json, const std::string &image)
{
    const IsoMap &files = FileSystemOfTrack(disc, track);
    IsoLocation place;
    if (files.Found())
        place = files.Locate(row.address);
    // Null when there is no file system, which makes both builders leave the place out. It points
    // at the local above, so it must not outlive this call.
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

std::string ScanSummaryJson(const DiscScan &scan, const std::string &image)
{
    JsonObject line;
    if (!image.empty())
        line.Text("image", image);
    return line.Object("summary", SummaryJson(scan.total, scan.sectorKind, scan.fileSystem, scan.afterFileSystem)).Str();
}

void NoteMissingFileSystem(const std::string &shown, const Disc &disc, const DiscScan &scan)
{
    // With no row listed, no line lacked a place, so nothing is said.
    if (scan.total.counts.listed > 0 && !scan.fileSystem)
        PrintNote(shown, NoFileSystemText(disc.tracks.front().files));
}

void PrintScanSummary(const std::string &shown, const Disc &disc, const DiscScan &scan, bool brief)
{
    if (disc.tracks.size() > 1)
        for (size_t i = 0; i < scan.tracks.size(); ++i)
            PrintNote(shown, TrackScanText(disc, i, scan.tracks[i]));
    NoteMissingFileSystem(shown, disc, scan);
    SummaryContext context;
    // One start address only makes sense for a single track; with several, 0 is passed.
    context.firstAddress = disc.tracks.size() == 1 ? disc.tracks.front().layout.examineFrom : 0;
    context.fromHint = FromHintText(disc);
    context.afterFileSystem = scan.afterFileSystem;
    const std::vector<std::string> lines = SummaryText(scan.total, scan.sectorKind, context);
    // The first line is read unchecked, so SummaryText must return at least one.
    PrintNote(shown, InterruptedText(lines[0], scan.status == PASS_STOPPED));
    if (brief || scan.status == PASS_STOPPED)
        return;
    for (size_t i = 1; i < lines.size(); ++i)
        PrintNote(shown, lines[i]);
}
