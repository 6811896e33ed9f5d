// `files IMAGE [--first-address N]... [--json] [--jobs N]`: every file and
// directory of the disc's file system, from one scan, with the health of its
// sectors. Reads only.
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/disc_pass.h"
#include "cli/output.h"
#include "words/words.h"

#include <algorithm>
#include <cstdio>

namespace {

const char *KindWord(FileKind kind)
{
    switch (kind) {
    case FileKind::DIRECTORY: return "directory";
    case FileKind::FORM2: return "form2";
    case FileKind::MIXED: return "mixed";
    case FileKind::AUDIO: return "audio";
    case FileKind::FORM1: break;
    }
    return "form1";
}

// "clean", or "codes 1, correctable 2, data 0, missing 0" with the kinds met.
std::string HealthText(const FileHealth &f)
{
    if (f.Clean())
        return "clean";
    std::string text;
    const auto add = [&](uint64_t n, const char *what) {
        if (n > 0)
            text += (text.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(n);
    };
    add(f.codes, "codes");
    add(f.correctable, "correctable");
    add(f.data, "data");
    add(f.missing, "missing");
    return text;
}

std::string FileJson(const FileHealth &f)
{
    JsonObject o;
    o.Text("file", f.path);
    if (f.joliet.empty())
        o.Null("joliet");
    else
        o.Text("joliet", f.joliet);
    o.Number("address", f.address).Number("size", f.size).Number("sectors", f.sectors).Text("kind", KindWord(f.kind));
    o.Number("codes", f.codes).Number("correctable", f.correctable).Number("data", f.data);
    return o.Number("missing", f.missing).Str();
}

// One aligned line: path, address, size, kind, health.
std::string FileText(const FileHealth &f, size_t pathWidth)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %8llu %10llu %-9s ", static_cast<unsigned long long>(f.address),
                  static_cast<unsigned long long>(f.size), KindWord(f.kind));
    std::string path = f.path;
    path.resize(std::max(pathWidth, path.size()), ' ');
    return path + numbers + HealthText(f);
}

} // namespace

int FilesCommand(const Arguments &args, std::string &usage)
{
    FirstAddresses bases;
    int jobs = 1;
    if (!ParseFirstAddresses(args, bases, usage) || !ScanJobsOption(args, jobs, usage))
        return EXIT_ERROR;
    const std::string &shown = args.positional[0];
    Disc disc;
    if (!OpenCommandDisc(shown, bases, FILE_READ_SHARED, disc, usage))
        return EXIT_ERROR;
    std::vector<SectorRow> rows;
    const DiscScan scan = ScanCommandDisc(disc, [&](size_t, const SectorRow &row) {
        rows.push_back(row);
        return true;
    }, jobs);
    for (auto &file : disc.files)
        file->Finish(false);
    if (scan.status == PASS_STOPPED)
        PrintNote(shown, "interrupted; no file was listed");
    if (scan.status != PASS_COMPLETED)
        return EXIT_ERROR;
    const IsoMap &map = disc.tracks.front().files;
    if (!map.Found()) {
        PrintNote(shown, NoFileSystemText(map));
        return EXIT_ERROR;
    }
    const std::vector<FileHealth> files = FilesOfDisc(map, rows);
    size_t width = 0;
    for (const FileHealth &f : files)
        width = std::max(width, f.path.size());
    bool printed = true, damaged = false;
    for (const FileHealth &f : files) {
        printed = printed && PrintLine(args.Has("--json") ? FileJson(f) : FileText(f, width));
        damaged = damaged || !f.Clean();
    }
    if (!FlushOutput() || !printed) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return EXIT_ERROR;
    }
    // A record no path can hold is not listed: its name is said instead.
    const std::vector<RefusedName> skipped = SkippedRecords(map, false);
    for (const RefusedName &r : skipped)
        PrintNote(shown, PrintableName(r.shown) + ": not listed: " + NameProblemText(r.why));
    // A directory that cannot be read hides what lies below it: said, never passed over.
    for (const IsoUnreadableDirectory &u : map.Unreadable())
        PrintNote(shown, UnreadableDirectoryText(map, u, "is listed"));
    return damaged || !skipped.empty() || !map.Unreadable().empty() ? EXIT_LISTED : EXIT_CLEAN;
}
