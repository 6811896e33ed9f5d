// `files IMAGE [--first-address N]... [--json] [--jobs N]`: every file and
// directory of the disc's file system, from one scan, with the health of its
// sectors. Reads only.
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/disc_pass.h"
#include "cli/output.h"
#include "disc/workflows.h"
#include "disc/disc_files.h"
#include "disc/repair_rules.h"
#include "disc/disc_scan.h"
#include "words/words.h"

#include <algorithm>
#include <cstdio>

namespace {

// FORM1 leaves the switch for the last return, so a value that matches no case also reads "form1"
// and the result is never null.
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

std::string FileJson(const FileHealth &f)
{
    JsonObject o;
    o.Text("file", f.path);
    // The key is written even without a Joliet name, so every file's object has the same set of
    // keys.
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
    return path + numbers + FileHealthText(f);
}

// The listing on standard output, and what it could not list on standard
// error; false when standard output failed.
bool PrintFiles(const std::string &shown, const IsoMap &map, const FileList &list, bool json)
{
    size_t width = 0;
    for (const FileHealth &f : list.files)
        width = std::max(width, f.path.size());
    bool printed = true;
    for (const FileHealth &f : list.files)
        printed = printed && PrintLine(json ? FileJson(f) : FileText(f, width));
    if (!FlushOutput() || !printed) {
        PrintNote("", TEXT_OUTPUT_FAILED);
        return false;
    }
    for (const RefusedName &r : list.skipped)
        PrintNote(shown, SkippedNameText(r, TreeUse::LISTED));
    // A directory that cannot be read hides what lies below it: said, never passed over.
    for (const IsoUnreadableDirectory &u : map.Unreadable())
        PrintNote(shown, UnreadableDirectoryText(map, u, TreeUse::LISTED));
    return true;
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
    std::vector<TrackRow> rows;
    const DiscScan scan = ScanCommandDisc(disc, [&](size_t track, const SectorRow &row) {
        rows.push_back({row, track});
        return true;
    }, jobs);
    FinishDisc(disc);
    const FileList list = ListFiles(disc, scan, rows);
    const IsoMap &map = disc.tracks.front().files;
    if (scan.status == PASS_STOPPED)
        PrintNote(shown, TEXT_NO_FILE_LISTED);
    else if (list.refusal == FileListRefusal::NO_FILE_SYSTEM)
        PrintNote(shown, NoFileSystemText(map));
    if (list.refusal != FileListRefusal::NONE || !PrintFiles(shown, map, list, args.Has("--json")))
        return EXIT_ERROR;
    return list.troubled ? EXIT_LISTED : EXIT_CLEAN;
}
