// Each file of a disc's file system and the damage its sectors carry, from
// the rows of one scan.
#include "disc/disc.h"
#include "disc/file_data.h"
#include "disc/parse.h"
#include "disc/disc_files.h"
#include "disc/disc_scan.h"

#include <algorithm>
#include <map>

namespace {

// The order of the tests decides: a directory is one whatever its form, and an interleaved entry
// is MIXED even when its form says FORM2, unless it is CDDA.
FileKind KindOf(const IsoEntry &entry)
{
    if (entry.directory)
        return FileKind::DIRECTORY;
    if (entry.form == IsoForm::CDDA)
        return FileKind::AUDIO;
    if (entry.interleaved)
        return FileKind::MIXED;
    return entry.form == IsoForm::FORM2 ? FileKind::FORM2 : FileKind::FORM1;
}

// Rounds each extent up by itself, as each starts on a sector of its own: two extents of 100 bytes
// make 2 sectors, one of 2049 bytes also 2, an empty one none. The length is widened first so that
// the rounding cannot wrap 32 bits.
uint64_t SectorsOf(const IsoEntry &entry)
{
    uint64_t sectors = 0;
    for (const IsoExtent &e : entry.extents)
        sectors += (uint64_t{e.dataLength} + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE;
    return sectors;
}

// The Joliet path of each first data block the Joliet tree names.
std::map<uint32_t, std::string> JolietNames(const IsoMap &map)
{
    std::map<uint32_t, std::string> names;
    const std::vector<IsoEntry> &entries = map.JolietEntries();
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (!entries[i].extents.empty())
            names.emplace(entries[i].extents.front().block + entries[i].extents.front().attributeBlocks,
                          map.JolietPathOf(i));
    // Where several entries start at one block, emplace has kept the first listed.
    return names;
}

void Count(const SectorRow &row, FileHealth &health)
{
    // Tested before the diagnosis, so that a missing sector is not counted under its codes as
    // well. Each row raises exactly one counter.
    if (row.damage & REASON_MISSING)
        ++health.missing;
    else if (row.diagnosis == SECTOR_DIAGNOSIS_CODES)
        ++health.codes;
    else if (row.diagnosis == SECTOR_DIAGNOSIS_CORRECTABLE)
        ++health.correctable;
    else
        ++health.data;
}

} // namespace

// True also when no row fell in the file, since the counters start at zero.
bool FileHealth::Clean() const
{
    return codes + correctable + data + missing == 0;
}

std::vector<FileHealth> FilesOfDisc(const IsoMap &map, const std::vector<SectorRow> &rows)
{
    std::vector<FileHealth> files;
    std::map<std::string, size_t> byPath;
    const std::map<uint32_t, std::string> joliet = JolietNames(map);
    const std::vector<IsoEntry> &entries = map.Entries();
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const IsoEntry &entry = entries[i];
        FileHealth f;
        f.path = map.PathOf(i);
        f.kind = KindOf(entry);
        f.size = entry.size;
        f.sectors = SectorsOf(entry);
        if (!entry.extents.empty()) {
            const uint32_t first = entry.extents.front().block + entry.extents.front().attributeBlocks;
            f.address = uint64_t{first} + ISO_FIRST_ADDRESS;
            const auto name = joliet.find(first);
            if (name != joliet.end())
                f.joliet = name->second;
        }
        // files.size() is the index f is about to get. If two entries share a path, the first
        // keeps it and takes the damage counted below.
        byPath.emplace(f.path, files.size());
        files.push_back(f);
    }
    // Each damaged sector counts for the file or directory whose data it holds.
    for (const SectorRow &row : rows) {
        const IsoLocation at = map.Locate(row.address);
        if (at.area != IsoArea::FILE && at.area != IsoArea::DIRECTORY)
            continue;
        // A path Locate gives that is not in the primary tree has no owner here, and its row is
        // left out.
        const auto owner = byPath.find(at.path);
        if (owner != byPath.end())
            Count(row, files[owner->second]);
    }
    return files;
}

namespace {

// The runs of one tree's data sectors, as ReadFileData reads them.
void AddRuns(const std::vector<IsoEntry> &entries, std::vector<ExpectedRun> &runs)
{
    for (const IsoEntry &entry : entries) {
        const SectorExpectation expect = ExpectationOfEntry(entry);
        if (expect == EXPECT_NONE)
            continue;
        const bool xa = expect == EXPECT_FORM2 || expect == EXPECT_MIXED;
        for (const IsoExtent &x : entry.extents) {
            const uint64_t count = SectorsOfExtent(x.dataLength, xa);
            // Widened before adding, so the sum cannot wrap: block 20 with one attribute block
            // starts at address 20 + 1 + 150 = 171.
            const uint64_t start = uint64_t{x.block} + x.attributeBlocks + ISO_FIRST_ADDRESS;
            // Units of unitSize sectors, each followed by a gap that is not the file's.
            const uint64_t step = x.unitSize != 0 && x.gapSize != 0 ? x.unitSize : std::max<uint64_t>(count, 1);
            // With units of 4, gaps of 12 and 10 sectors of data, step is 4 and stride 16: the
            // runs start at 0, 16 and 32 from start and hold 4, 4 and 2 sectors. Without both a
            // unit and a gap, one step covers the whole extent.
            const uint64_t stride = step + (x.unitSize != 0 ? x.gapSize : 0);
            for (uint64_t done = 0; done < count; done += step) {
                const uint64_t first = start + done / step * stride;
                const uint64_t end = first + std::min(step, count - done);
                // Runs hold 32-bit addresses. Later units lie higher still, so the rest of the
                // extent is dropped too.
                if (end > UINT32_MAX)
                    break;
                runs.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end), expect});
            }
        }
    }
}

} // namespace

// Returns runs in ascending order that do not overlap, though the two trees usually name the same
// data twice.
std::vector<ExpectedRun> ExpectedRunsOf(const IsoMap &map)
{
    std::vector<ExpectedRun> runs;
    if (!map.Found())
        return runs;
    AddRuns(map.Entries(), runs);
    AddRuns(map.JolietEntries(), runs);
    // Stable, so that of runs with the same start the primary tree's comes first and keeps the
    // sectors.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ExpectedRun &a, const ExpectedRun &b) { return a.first < b.first; });
    size_t kept = 0;
    for (ExpectedRun run : runs) {
        // The earlier run keeps what both claim: after 100 to 110, a run 105 to 120 becomes 110 to
        // 120, and one ending by 110 is dropped. The kept runs are packed into the front of the
        // same vector, never past the one being read.
        if (kept > 0 && run.first < runs[kept - 1].end)
            run.first = runs[kept - 1].end;
        if (run.first >= run.end)
            continue;
        // Runs in a row of one expectation make one.
        if (kept > 0 && run.first == runs[kept - 1].end && run.expect == runs[kept - 1].expect)
            runs[kept - 1].end = run.end;
        else
            runs[kept++] = run;
    }
    runs.resize(kept);
    return runs;
}

std::string TreePath(std::string path)
{
    // Only digits up to the end make a version, so "/A;1/B" keeps its semicolon. It goes before
    // the full stop, which it would otherwise hide: "README.;1" becomes "/README".
    const size_t version = path.rfind(';');
    if (version != std::string::npos && version + 1 < path.size() &&
        path.find_first_not_of("0123456789", version + 1) == std::string::npos)
        path.erase(version);
    if (path.size() > 1 && path.back() == '.')
        path.pop_back();
    // The size test leaves "/" itself, the root, standing.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty() && path[0] == '/')
        return path;
    std::string rooted(1, '/');
    return rooted.append(path);
}

FoundEntry FindEntry(const IsoMap &map, const std::string &asked)
{
    const std::string path = TreePath(asked);
    const uint32_t version = IsoNameVersion(asked);
    // Four passes: exact in the primary tree, exact in Joliet, then both again ignoring case. The
    // first to settle the matter ends the search.
    for (bool folded : {false, true})
        for (bool joliet : {false, true}) {
            const std::vector<IsoEntry> &tree = joliet ? map.JolietEntries() : map.Entries();
            // Every record of that name, whatever its version.
            std::vector<uint32_t> same;
            for (uint32_t i = 0; i < tree.size(); ++i) {
                const std::string name = TreePath(joliet ? map.JolietPathOf(i) : map.PathOf(i));
                if (folded ? EqualIgnoringCase(name, path) : name == path)
                    same.push_back(i);
            }
            if (same.empty())
                continue;
            // A version asked names that version (a record without one is
            // ";1"); none asked, the highest.
            uint32_t wanted = version;
            if (wanted == 0)
                for (uint32_t i : same)
                    wanted = std::max(wanted, std::max(tree[i].version, 1u));
            FoundEntry found;
            size_t matches = 0;
            for (uint32_t i : same)
                if (tree[i].directory ? version == 0 : std::max(tree[i].version, 1u) == wanted) {
                    ++matches;
                    found = {true, joliet, false, i};
                }
            // Ends the search at once, so a later pass cannot settle on some other entry.
            if (matches > 1)
                return {false, joliet, true, 0};
            if (found.found)
                return found;
        }
    return {};
}
