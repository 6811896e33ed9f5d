// `repair IMAGE [--sector N ...] [--backup FILE] [--json] [--jobs N]`: scans, then
// regenerates every listed sector or only the ones asked for. The image is
// opened once and held from the scan's first read to the last write, so
// the backup holds exactly what the writes replace.
#include "backup.h"
#include "command_image.h"
#include "commands.h"
#include "diagnostics.h"
#include "output.h"
#include "platform.h"

#include <set>
#include <vector>

namespace {

// The --sector values: decimal addresses, one per option or comma-separated.
bool RequestedSectors(const Arguments &args, std::set<uint32_t> &wanted)
{
    const auto it = args.options.find("--sector");
    if (it == args.options.end())
        return true;
    for (const std::string &value : it->second) {
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            const std::string word = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            unsigned long long address;
            if (!ParseUnsigned(word, UINT32_MAX, address)) {
                UsageError("--sector needs a decimal sector address, not '" + word + "'");
                return false;
            }
            wanted.insert(static_cast<uint32_t>(address));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return true;
}

// Keeps the rows to rewrite: every row when none is named, else the named
// ones; false, after saying which, when a wanted address is not among them.
bool TickRows(std::vector<SectorRow> &rows, const std::set<uint32_t> &wanted, const std::string &imageArgument)
{
    std::set<uint32_t> unlisted = wanted;
    size_t kept = 0;
    for (const SectorRow &row : rows) {
        if (wanted.empty() || wanted.count(row.address) != 0)
            rows[kept++] = row;
        unlisted.erase(row.address);
    }
    rows.resize(kept);
    for (uint32_t address : unlisted)
        PrintNote(imageArgument, "sector " + std::to_string(address) +
                                     " is not listed by the scan; nothing was written");
    return unlisted.empty();
}

} // namespace

int RepairCommand(const Arguments &args)
{
    std::set<uint32_t> wanted;
    int jobs;
    if (!RequestedSectors(args, wanted) || !ScanJobsOption(args, jobs))
        return EXIT_ERROR;
    ImageTarget target;
    if (!ResolveImage(args.positional[0], target))
        return EXIT_ERROR;
    const bool json = args.Has("--json");
    const std::string &shown = args.positional[0];

    CommandImage image(target);
    if (!image.Open(FILE_READ_WRITE))
        return EXIT_ERROR;
    CatchStopRequests();
    std::vector<SectorRow> rows;
    const ScanResult scan = image.Scan([&](const SectorRow &row) {
        rows.push_back(row);
        return true;
    }, jobs);
    if (scan.status == PASS_STOPPED)
        PrintNote(shown, "interrupted during the scan; nothing was written");
    if (scan.status != PASS_COMPLETED)
        return EXIT_ERROR;  // an incomplete scan is no ground for writing
    if (!TickRows(rows, wanted, shown))
        return EXIT_ERROR;
    std::vector<SectorRow> &ticked = rows;

    if (args.Has("--backup")) {
        std::vector<uint32_t> addresses;
        for (const SectorRow &row : ticked)
            addresses.push_back(row.address);
        FileFailure failure;
        if (!WriteBackup(image.Handle(), image.Path(), addresses, args.Value("--backup", ""), failure)) {
            PrintNote(failure.path, failure.text + " Nothing was written to the image.");
            return EXIT_ERROR;
        }
    }

    // Each row is printed as its sector is written, so that whatever stops
    // the pass, the account goes as far as the writes.
    const ImageLayout layout = image.Layout();
    size_t done = 0, regenerated = 0, failed = 0;
    bool printed = true, stopped = false;
    for (; done < ticked.size(); ++done) {
        if (StopRequested() || !printed) {
            stopped = true;
            break;
        }
        SectorRow &row = ticked[done];
        row.outcome = static_cast<uint8_t>(RegenerateSector(image.Handle(), layout, row.address));
        ++(row.outcome == WRITE_REGENERATED ? regenerated : failed);
        printed = PrintLine(
            SectorLine(row.address, row.damage, row.outcome == WRITE_REGENERATED ? "regenerated" : "failed", json));
    }
    printed = FlushOutput() && printed;
    const bool finished = image.Finish(regenerated > 0);
    if (!printed)
        PrintNote("", TEXT_OUTPUT_FAILED);
    if (failed > 0) {
        char text[64];
        FormatRegenerationFailures(text, sizeof text, static_cast<int>(failed));
        PrintNote(image.Path(), text);
    }
    std::string summary = std::to_string(regenerated) + " sectors rewritten";
    if (failed > 0)
        summary += ", " + std::to_string(failed) + " failed";
    if (stopped)
        summary = (printed ? "interrupted: " : "stopped: ") + summary + ", " + std::to_string(ticked.size() - done) +
                  " not written";
    PrintNote(shown, summary);
    return failed == 0 && !stopped && printed && finished ? EXIT_CLEAN : EXIT_ERROR;
}
