// `repair IMAGE [--sector N ...] [--backup FILE] [--json]`: scans, then
// regenerates every listed sector or only the ones asked for.
#include "backup.h"
#include "cli_host.h"
#include "commands.h"
#include "image_target.h"
#include "output.h"

#include <cstdio>
#include <cstring>
#include <set>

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

// Ticks the wanted rows (every row when none is named); false, after saying
// which, when a wanted address is not among the rows.
bool TickRows(CliHost &host, const std::set<uint32_t> &wanted, const std::string &imageArgument)
{
    std::set<uint32_t> unlisted = wanted;
    for (SectorRow &row : host.Rows()) {
        row.checked = wanted.empty() || wanted.count(row.address) != 0;
        unlisted.erase(row.address);
    }
    for (uint32_t address : unlisted)
        PrintNote(imageArgument, "sector " + std::to_string(address) +
                                     " is not listed by the scan; nothing was written");
    return unlisted.empty();
}

const char *Outcome(const SectorRow &row)
{
    return row.info == TEXT_REGENERATED ? "regenerated" : "failed";
}

} // namespace

int RepairCommand(const Arguments &args)
{
    std::set<uint32_t> wanted;
    if (!RequestedSectors(args, wanted))
        return EXIT_ERROR;
    ImageTarget image;
    if (!ResolveImage(args.positional[0], image))
        return EXIT_ERROR;
    const bool json = args.Has("--json");

    CliHost host(image.path, image.endAddress);
    ScanImage(host);
    if (host.ErrorCount() > 0)
        return EXIT_ERROR;  // an incomplete scan is no ground for writing
    if (!TickRows(host, wanted, args.positional[0]))
        return EXIT_ERROR;

    std::vector<uint32_t> ticked;
    for (const SectorRow &row : host.Rows())
        if (row.checked)
            ticked.push_back(row.address);
    if (args.Has("--backup")) {
        FileFailure failure;
        if (!WriteBackup(image.path, ticked, args.Value("--backup", ""), failure)) {
            PrintNote(failure.path, failure.text + " Nothing was written to the image.");
            return EXIT_ERROR;
        }
    }

    RegenerateSectors(host);
    unsigned regenerated = 0, failed = 0;
    for (const SectorRow &row : host.Rows()) {
        // Rows the pass never reached (it could not open the file) keep the
        // scan's text; they count as failed, but print no line.
        if (!row.checked)
            continue;
        if (row.info == TEXT_NEEDS_REGENERATION) {
            ++failed;
            continue;
        }
        std::printf("%s\n", SectorLine(row.address, row.damage, Outcome(row), json).c_str());
        ++(row.info == TEXT_REGENERATED ? regenerated : failed);
    }
    std::fflush(stdout);
    std::string summary = std::to_string(regenerated) + " sectors rewritten";
    if (failed > 0)
        summary += ", " + std::to_string(failed) + " failed";
    PrintNote(args.positional[0], summary);
    return failed == 0 && host.ErrorCount() == 0 ? EXIT_CLEAN : EXIT_ERROR;
}
