// The files workflow as one call, over a finished scan: every file and
// directory with the health of its sectors, and what could not be listed.
#include "disc/workflows.h"
#include "disc/disc_files.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"

FileList ListFiles(const Disc &disc, const DiscScan &scan, const std::vector<TrackRow> &rows)
{
    FileList list;
    if (scan.status != PASS_COMPLETED) {
        list.refusal = FileListRefusal::SCAN;
        return list;
    }
    const IsoMap &map = disc.tracks.front().files;
    if (!map.Found()) {
        list.refusal = FileListRefusal::NO_FILE_SYSTEM;
        return list;
    }
    std::vector<SectorRow> sectors;
    sectors.reserve(rows.size());
    for (const TrackRow &row : rows)
        sectors.push_back(row.row);
    list.files = FilesOfDisc(map, sectors);
    // A record no path can hold is not listed: its name is said instead.
    list.skipped = SkippedRecords(map, false);
    list.troubled = !list.skipped.empty() || !map.Unreadable().empty();
    for (const FileHealth &f : list.files)
        list.troubled = list.troubled || !f.Clean();
    return list;
}
