#include "disc_pass.h"

#include "diagnostics.h"
#include "output.h"

DiscScan ScanDisc(Disc &disc, const std::function<bool(size_t track, const SectorRow &)> &onRow, int jobs)
{
    DiscScan scan;
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const DiscTrack &track = disc.tracks[i];
        const ScanResult result = disc.files[track.file]->Scan(
            track.layout, [&](const SectorRow &row) { return onRow(i, row); }, jobs);
        scan.tracks.push_back(result);
        scan.examined += result.examined;
        scan.listed += result.listed;
        scan.status = result.status;
        if (result.status != PASS_COMPLETED)
            break;
    }
    return scan;
}

std::string TrackSectorLine(const Disc &disc, size_t track, const SectorRow &row, const std::string &outcome,
                            bool json)
{
    const std::string line = SectorLine(row.address, row.damage, outcome, json);
    if (!json)
        return line;
    return WithTrackFields(line, disc.tracks[track].number, disc.files[disc.tracks[track].file]->Path());
}

void PrintScanSummary(const std::string &shown, const Disc &disc, const DiscScan &scan)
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
    PrintNote(shown, (scan.status == PASS_STOPPED ? "interrupted: " : "") + counts(scan.examined, scan.listed));
}
