// Which of a disc's files go where in a folder, the check of every target
// before a byte is written, and the writing; and the data track as an ISO
// image under a temporary name until it is whole.
#include "disc/extract.h"

#include "disc/cue_files.h"
#include "disc/disc.h"
#include "fs/iso9660.h"
#include "disc/text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace {

bool SameEntryData(const IsoEntry &a, const IsoEntry &b)
{
    return !a.extents.empty() && !b.extents.empty() && a.extents.front().block == b.extents.front().block &&
           a.extents.front().dataLength == b.extents.front().dataLength && a.directory == b.directory;
}

bool Within(const std::string &path, const std::string &asked)
{
    return asked == "/" || path == asked || (path.size() > asked.size() && path.compare(0, asked.size(), asked) == 0 &&
                                             path[asked.size()] == '/');
}

struct Candidate {
    ExtractItem item;
    size_t parent = SIZE_MAX;  // another candidate, or none (in the folder itself)
    std::string primary, joliet;  // its paths in each tree that names it ("" where none does)
};

std::pair<uint32_t, uint32_t> ExtentKey(const IsoEntry &e)
{
    return {e.extents.front().block, e.extents.front().dataLength};
}

class Planner {
public:
    explicit Planner(const IsoMap &map) : map_(map) {}

    // One candidate per record of the tree whose names are written (the
    // Joliet tree where the disc has one, else the primary), the latest
    // version of each name only; then the files only the primary tree
    // names. A hard link is each of its names once, never a name of the
    // other tree beside them.
    std::vector<Candidate> Candidates()
    {
        primaryAt_.assign(map_.Entries().size(), SIZE_MAX);
        jolietAt_.assign(map_.JolietEntries().size(), SIZE_MAX);
        AddJolietNames();
        PlacePrimaryDirectories();
        AddPrimaryOnly(PrimaryOnlyNeeded());
        return std::move(candidates_);
    }

    // The candidate that writes entry of a tree (after Candidates), or
    // SIZE_MAX.
    size_t At(bool joliet, uint32_t entry) const
    {
        const std::vector<size_t> &at = joliet ? jolietAt_ : primaryAt_;
        return entry < at.size() ? at[entry] : SIZE_MAX;
    }

    std::vector<RefusedName> refused;

private:
    // The primary record of the same data as the Joliet record e, or 0.
    uint32_t SamePrimary(const std::map<std::pair<uint32_t, uint32_t>, uint32_t> &primaryByExtent,
                         const IsoEntry &e) const
    {
        if (e.extents.empty())
            return 0;
        const auto p = primaryByExtent.find(ExtentKey(e));
        return p != primaryByExtent.end() && SameEntryData(map_.Entries()[p->second], e) ? p->second : 0;
    }

    // The Joliet tree's names, with the primary record's data (its XA
    // attributes) where that names the same extent.
    void AddJolietNames()
    {
        const std::vector<IsoEntry> &primary = map_.Entries();
        const std::vector<IsoEntry> &joliet = map_.JolietEntries();
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> primaryByExtent;
        for (uint32_t i = 1; i < primary.size(); ++i)
            if (!primary[i].extents.empty())
                primaryByExtent.emplace(ExtentKey(primary[i]), i);
        std::vector<bool> refused(joliet.size(), false);
        for (uint32_t i = 1; i < joliet.size(); ++i) {
            const IsoEntry &e = joliet[i];
            refused[i] = refused[e.parent];
            if (refused[i] || !e.latest)
                continue;  // below a refused name; or an earlier version, written only when asked for
            const uint32_t same = SamePrimary(primaryByExtent, e);
            const size_t parent = e.parent == 0 ? SIZE_MAX : jolietAt_[e.parent];
            const size_t at = Add(same != 0 ? primary[same] : e, e.name, map_.JolietPathOf(i), parent);
            refused[i] = at == SIZE_MAX;
            if (refused[i])
                continue;
            jolietAt_[i] = at;
            candidates_[at].joliet = map_.JolietPathOf(i);
            if (same != 0) {
                candidates_[at].primary = map_.PathOf(same);
                if (primaryAt_[same] == SIZE_MAX)
                    primaryAt_[same] = at;
            }
        }
    }

    // A primary directory is the Joliet directory that holds the Joliet
    // names of its files (the two trees' directories are extents of their
    // own), and so on upwards.
    void PlacePrimaryDirectories()
    {
        const std::vector<IsoEntry> &primary = map_.Entries();
        for (uint32_t i = 1; i < primary.size(); ++i) {
            if (primaryAt_[i] == SIZE_MAX || primary[i].directory)
                continue;
            size_t j = candidates_[primaryAt_[i]].parent;
            for (uint32_t p = primary[i].parent; p != 0 && j != SIZE_MAX && primaryAt_[p] == SIZE_MAX;
                 p = primary[p].parent, j = candidates_[j].parent)
                primaryAt_[p] = j;
        }
    }

    // The primary records still to write: every one without a Joliet tree;
    // else the files only the primary tree names (hidden from the Joliet
    // one), with the directories above them the Joliet tree lacks.
    std::vector<bool> PrimaryOnlyNeeded() const
    {
        const std::vector<IsoEntry> &primary = map_.Entries();
        const std::vector<IsoEntry> &joliet = map_.JolietEntries();
        // The files the Joliet tree names, by extent: a primary file of one
        // of them is written under its Joliet names, whatever its primary
        // names.
        std::set<std::pair<uint32_t, uint32_t>> jolietFiles;
        for (uint32_t i = 1; i < joliet.size(); ++i)
            if (!joliet[i].directory && !joliet[i].extents.empty())
                jolietFiles.insert(ExtentKey(joliet[i]));
        std::vector<bool> needed(primary.size(), joliet.empty());
        for (uint32_t i = 1; i < primary.size(); ++i)
            if (primaryAt_[i] == SIZE_MAX && !primary[i].directory && primary[i].latest &&
                !jolietFiles.count(ExtentKey(primary[i])))
                for (uint32_t p = i; p != 0 && primaryAt_[p] == SIZE_MAX && !needed[p]; p = primary[p].parent)
                    needed[p] = true;
        return needed;
    }

    void AddPrimaryOnly(const std::vector<bool> &needed)
    {
        const std::vector<IsoEntry> &primary = map_.Entries();
        std::vector<bool> refused(primary.size(), false);
        for (uint32_t i = 1; i < primary.size(); ++i) {
            const IsoEntry &e = primary[i];
            if (primaryAt_[i] != SIZE_MAX || !needed[i] || !e.latest)
                continue;
            if (refused[e.parent] || (e.parent != 0 && primaryAt_[e.parent] == SIZE_MAX)) {
                refused[i] = true;
                continue;
            }
            const size_t at = Add(e, e.name, map_.PathOf(i), e.parent == 0 ? SIZE_MAX : primaryAt_[e.parent]);
            refused[i] = at == SIZE_MAX;
            if (!refused[i]) {
                primaryAt_[i] = at;
                candidates_[at].primary = map_.PathOf(i);
            }
        }
    }

    // A candidate for entry named name under parent; SIZE_MAX, refused, when
    // its name cannot be used.
    size_t Add(const IsoEntry &entry, std::string name, const std::string &shown, size_t parent)
    {
        NameProblem why = CheckedName(name);
        std::vector<std::string> parts;
        if (parent != SIZE_MAX)
            parts = candidates_[parent].item.parts;
        parts.push_back(name);
        std::vector<std::string> key;
        for (const std::string &part : parts)
            key.push_back(SameNameKey(part));
        if (why == NameProblem::NONE && !taken_.insert(key).second)
            why = NameProblem::TWICE;
        if (why != NameProblem::NONE) {
            refused.push_back({shown, why});
            return SIZE_MAX;
        }
        Candidate c;
        c.item.shown = shown;
        c.item.parts = std::move(parts);
        c.item.directory = entry.directory;
        c.item.entry = entry;
        c.parent = parent;
        candidates_.push_back(std::move(c));
        return candidates_.size() - 1;
    }

    const IsoMap &map_;
    std::vector<Candidate> candidates_;
    std::set<std::vector<std::string>> taken_;
    std::vector<size_t> primaryAt_, jolietAt_;
};

// The record of the same name in the same directory that is its latest
// version (entry itself when it is).
uint32_t LatestOf(const std::vector<IsoEntry> &tree, uint32_t entry)
{
    const IsoEntry &e = tree[entry];
    if (e.latest)
        return entry;
    for (uint32_t i = 0; i < tree.size(); ++i)
        if (tree[i].latest && !tree[i].directory && tree[i].parent == e.parent && tree[i].name == e.name)
            return i;
    return entry;
}

// Whether candidate k is c or lies below it.
bool Below(const std::vector<Candidate> &candidates, size_t k, size_t c)
{
    for (size_t at = k; at != SIZE_MAX; at = candidates[at].parent)
        if (at == c)
            return true;
    return false;
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A file's bytes into a file of the folder.
class OutFileSink : public DataSink {
public:
    OutFileSink(ImageHandle file, ExtractObserver &observer) : file_(file), observer_(observer) {}
    bool Write(const uint8_t *data, size_t size) override { return WriteOutFile(file_, data, size); }
    bool StopRequested() override { return observer_.StopRequested(); }

private:
    ImageHandle file_;
    ExtractObserver &observer_;
};

// The ISO image's bytes into the new file beside its name.
class NewFileSink : public DataSink {
public:
    NewFileSink(ImageHandle file, const std::function<bool()> &stop) : file_(file), stop_(stop) {}
    bool Write(const uint8_t *data, size_t size) override
    {
        return WriteImageFile(file_, data, static_cast<int>(size)) == static_cast<int>(size);
    }
    bool StopRequested() override { return stop_ && stop_(); }

private:
    ImageHandle file_;
    const std::function<bool()> &stop_;
};

bool Troubled(const DataResult &data)
{
    return data.status != DataStatus::DONE || !data.troubles.empty();
}

} // namespace

std::vector<RefusedName> SkippedRecords(const IsoMap &map, bool joliet)
{
    std::vector<RefusedName> refused;
    for (const IsoSkippedRecord &r : joliet ? map.JolietSkipped() : map.Skipped()) {
        std::string name = r.name;
        const NameProblem why = CheckedName(name);
        const std::string parent = joliet ? map.JolietPathOf(r.parent) : map.PathOf(r.parent);
        // The walk leaves out only names CheckedName refuses as well.
        refused.push_back({(parent == "/" ? "" : parent) + "/" + r.name,
                           why == NameProblem::NONE ? NameProblem::SEPARATOR : why});
    }
    return refused;
}

NameProblem CheckedName(std::string &name)
{
    if (!name.empty() && name.back() == '.' && name != "." && name != "..")
        name.pop_back();
    if (name.empty() || name == "." || name == "..")
        return NameProblem::DOT;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return NameProblem::CONTROL;
        if (c == '/' || c == '\\' || c == ':')
            return NameProblem::SEPARATOR;
    }
    return IsReservedName(name) ? NameProblem::RESERVED : NameProblem::NONE;
}

namespace {

// Whether the path asked (in capitals) names the refused entry or lies below it.
bool NamesRefused(const RefusedName &r, const std::string &asked)
{
    return (!r.shown.empty() && Within(AsciiUpper(TreePath(r.shown)), asked)) || Within(asked, AsciiUpper(r.shown));
}

// Which candidates the paths asked for choose, and which of the names that
// cannot be written they ask for.
class PathChoice {
public:
    PathChoice(const IsoMap &map, Planner &planner, std::vector<Candidate> &candidates,
               const std::vector<std::string> &paths)
        : map_(map), planner_(planner), candidates_(candidates), paths_(paths),
          // The directories that could not be read hide what lies below
          // them in the tree written (a Joliet tree has none: one that
          // cannot be walked is left out whole).
          unreadable_(map.JolietEntries().empty() ? map.Unreadable() : std::vector<IsoUnreadableDirectory>{}),
          chosen_(candidates.size(), paths.empty()), unreadableWanted_(unreadable_.size(), paths.empty())
    {
        for (const std::string &path : paths)
            asked_.push_back(AsciiUpper(TreePath(path)));
    }

    // Path p chosen, with what lies below it and the directories above;
    // or said in plan to be ambiguous or unknown.
    void Ask(size_t p, ExtractPlan &plan)
    {
        bool found = asked_[p] == "/";
        if (found)
            chosen_.assign(candidates_.size(), true);
        const FoundEntry entry = found ? FoundEntry{} : FindEntry(map_, paths_[p]);
        if (entry.ambiguous) {
            plan.ambiguous.push_back(paths_[p]);
            return;
        }
        if (entry.found) {
            found = true;
            const size_t c = CandidateOf(entry);
            if (c != SIZE_MAX && !TakeVersion(p, entry, c))
                return;
            ChooseAround(c);
        }
        // A path below a directory that could not be read is said as that;
        // a refused entry, or a path below one, as refused.
        found = MarkUnreadable(asked_[p]) || found;
        for (const RefusedName &r : planner_.refused)
            found = found || NamesRefused(r, asked_[p]);
        if (!found)
            plan.unknown.push_back(paths_[p]);
    }

    // The chosen candidates, and the refused names and unreadable
    // directories asked for, into plan.
    void Finish(ExtractPlan &plan)
    {
        for (size_t i = 0; i < candidates_.size(); ++i)
            if (chosen_[i])
                plan.items.push_back(std::move(candidates_[i].item));
        for (RefusedName &r : planner_.refused) {
            bool wanted = paths_.empty() || r.why == NameProblem::TWICE;
            for (const std::string &a : asked_)
                wanted = wanted || NamesRefused(r, a);
            if (wanted)
                plan.refused.push_back(std::move(r));
        }
        for (size_t u = 0; u < unreadable_.size(); ++u)
            if (unreadableWanted_[u])
                plan.unreadable.push_back(unreadable_[u]);
    }

private:
    const std::vector<IsoEntry> &Tree(const FoundEntry &entry) const
    {
        return entry.joliet ? map_.JolietEntries() : map_.Entries();
    }
    std::string PathOf(const FoundEntry &entry) const
    {
        return entry.joliet ? map_.JolietPathOf(entry.entry) : map_.PathOf(entry.entry);
    }

    // The candidate that writes the entry, or SIZE_MAX.
    size_t CandidateOf(const FoundEntry &entry) const
    {
        const std::vector<IsoEntry> &tree = Tree(entry);
        const uint32_t latest = LatestOf(tree, entry.entry);
        size_t c = planner_.At(entry.joliet, latest);
        const std::string path = PathOf(entry);
        // A primary name of a file the Joliet tree writes under its own.
        for (size_t i = 0; c == SIZE_MAX && i < candidates_.size(); ++i)
            if (tree[entry.entry].directory ? candidates_[i].item.directory &&
                                                  EqualIgnoringCase(candidates_[i].joliet, path)
                                            : !candidates_[i].item.directory &&
                                                  ExtentKey(candidates_[i].item.entry) == ExtentKey(tree[latest]))
                c = i;
        return c;
    }

    // A file asked for by path p, written by candidate c: an earlier
    // version in place of the latest under the name they share. False,
    // refused, when another version of it was asked for too: one target,
    // one file.
    bool TakeVersion(size_t p, const FoundEntry &entry, size_t c)
    {
        const std::vector<IsoEntry> &tree = Tree(entry);
        if (tree[entry.entry].directory)
            return true;
        const std::string path = PathOf(entry);
        ExtractItem item;
        EntryToExtract(map_, paths_[p], item);
        const auto before = versionAsked_.emplace(c, ExtentKey(item.entry));
        if (!before.second && before.first->second != ExtentKey(item.entry)) {
            planner_.refused.push_back({path, NameProblem::TWICE});
            return false;
        }
        if (LatestOf(tree, entry.entry) != entry.entry) {
            candidates_[c].item.entry = item.entry;
            candidates_[c].item.shown = path;
        }
        return true;
    }

    // Candidate c chosen, with every candidate below and above it.
    void ChooseAround(size_t c)
    {
        if (c == SIZE_MAX)
            return;
        for (size_t i = 0; i < candidates_.size(); ++i)
            if (!chosen_[i] && (Below(candidates_, i, c) || Below(candidates_, c, i)))
                chosen_[i] = true;
    }

    // Every unreadable directory the path asked (in capitals) lies in or
    // above, wanted; true when there is one.
    bool MarkUnreadable(const std::string &asked)
    {
        bool marked = false;
        for (size_t u = 0; u < unreadable_.size(); ++u) {
            const std::string dir = AsciiUpper(map_.PathOf(unreadable_[u].entry));
            if (Within(asked, dir) || Within(dir, asked)) {
                unreadableWanted_[u] = true;
                marked = true;
            }
        }
        return marked;
    }

    const IsoMap &map_;
    Planner &planner_;
    std::vector<Candidate> &candidates_;
    const std::vector<std::string> &paths_;
    const std::vector<IsoUnreadableDirectory> unreadable_;
    std::vector<bool> chosen_, unreadableWanted_;
    std::vector<std::string> asked_;  // in capitals: names match whatever their case
    std::map<size_t, std::pair<uint32_t, uint32_t>> versionAsked_;  // candidate -> the extent asked for it
};

} // namespace

ExtractPlan PlanExtraction(const IsoMap &map, const std::vector<std::string> &paths)
{
    Planner planner(map);
    std::vector<Candidate> candidates = planner.Candidates();
    // The records the walk left out, in the tree whose names are written:
    // each refused by name, with what lies below it.
    for (RefusedName &r : SkippedRecords(map, !map.JolietEntries().empty()))
        planner.refused.push_back(std::move(r));
    ExtractPlan plan;
    PathChoice choice(map, planner, candidates, paths);
    for (size_t p = 0; p < paths.size(); ++p)
        choice.Ask(p, plan);
    choice.Finish(plan);
    return plan;
}

bool EntryToExtract(const IsoMap &map, const std::string &path, ExtractItem &item)
{
    const FoundEntry found = FindEntry(map, path);
    if (!found.found)
        return false;
    const IsoEntry &entry = (found.joliet ? map.JolietEntries() : map.Entries())[found.entry];
    item.shown = found.joliet ? map.JolietPathOf(found.entry) : map.PathOf(found.entry);
    item.parts.clear();
    item.directory = entry.directory;
    item.entry = entry;
    if (found.joliet)
        for (const IsoEntry &primary : map.Entries())
            if (SameEntryData(primary, entry)) {
                item.entry = primary;
                break;
            }
    return true;
}

bool SplitFilePath(const std::string &path, std::string &folder, std::string &name)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The root keeps its separator ("/", "C:\\"), as does a drive's folder.
    folder = slash == std::string::npos ? "."
             : slash == 0 || path[slash - 1] == ':' ? path.substr(0, slash + 1)
                                                    : path.substr(0, slash);
    return !name.empty();
}

bool CheckTarget(const std::string &folder, const std::vector<std::string> &parts, bool directory, bool overwrite,
                 const std::vector<FileIdentity> &discFiles, TargetConflict &conflict)
{
    const TargetFound found = InspectTarget(folder, parts);
    conflict.found = found.kind;
    conflict.image = false;
    conflict.linked = false;
    if (found.kind == TargetKind::MISSING || (directory && found.kind == TargetKind::FOLDER))
        return true;
    if (found.kind == TargetKind::FILE && found.identified)
        conflict.image = std::find(discFiles.begin(), discFiles.end(), found.identity) != discFiles.end();
    conflict.linked = found.kind == TargetKind::FILE && found.links != 1;
    return !directory && found.kind == TargetKind::FILE && overwrite && found.identified && !conflict.image &&
           !conflict.linked;
}

std::vector<TargetConflict> CheckTargets(const std::string &folder, const ExtractPlan &plan, bool overwrite,
                                         const std::vector<FileIdentity> &discFiles)
{
    std::vector<TargetConflict> conflicts;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        TargetConflict conflict;
        conflict.item = i;
        if (!CheckTarget(folder, plan.items[i].parts, plan.items[i].directory, overwrite, discFiles, conflict))
            conflicts.push_back(conflict);
    }
    return conflicts;
}

int64_t SecondsOfIsoDate(const std::array<uint8_t, 7> &d)
{
    if (d[1] < 1 || d[1] > 12 || d[2] < 1 || d[2] > 31 || d[3] > 23 || d[4] > 59 || d[5] > 59)
        return NO_FILE_TIME;
    const int64_t days = DaysFromCivil(1900 + int64_t{d[0]}, d[1], d[2]);
    const int64_t local = days * 86400 + d[3] * 3600 + d[4] * 60 + d[5];
    // The offset from GMT in 15-minute steps, -48..52.
    const int offset = static_cast<int8_t>(d[6]);
    return offset >= -48 && offset <= 52 ? local - offset * 15 * 60 : local;
}

namespace {

// The names of a plan's targets as the folder compares them.
using NameKeys = std::set<std::vector<std::string>>;
std::vector<std::string> KeyOf(const std::vector<std::string> &parts)
{
    std::vector<std::string> key;
    for (const std::string &part : parts)
        key.push_back(SameNameKey(part));
    return key;
}

// A new file beside the target folder/target..., under a name of its own
// ("NAME.partial", or ".partial1"...: neither anything there, nor another
// target of the plan, which a later file would find taken). parts gets its
// name.
ImageHandle CreateBeside(const std::string &folder, const std::vector<std::string> &target, const NameKeys &planned,
                         std::vector<std::string> &parts, OpenFailure &created)
{
    parts = target;
    created = OPEN_EXISTS;
    for (int n = 0; n < 100 && created == OPEN_EXISTS; ++n) {
        parts.back() = target.back() + ".partial" + (n == 0 ? "" : std::to_string(n));
        if (planned.count(KeyOf(parts)) != 0)
            continue;
        const ImageHandle file = CreateOutFile(folder, parts, &created);
        if (file != INVALID_IMAGE_HANDLE)
            return file;
    }
    return INVALID_IMAGE_HANDLE;
}

// One file of the plan written, or why not: under a temporary name until it
// is whole and closed, then renamed to its own, so that no kill, full disk
// or stop ever leaves a file cut short under its name.
ExtractedItem WriteFileItem(const std::string &folder, const ExtractPlan &plan, size_t i, const NameKeys &planned,
                            const SectorSource &source, FileForm form, bool overwrite, ExtractObserver &observer)
{
    const ExtractItem &item = plan.items[i];
    ExtractedItem done;
    done.item = i;
    std::vector<std::string> temporary;
    const ImageHandle file = CreateBeside(folder, item.parts, planned, temporary, done.created);
    if (file == INVALID_IMAGE_HANDLE)
        return done;
    OutFileSink sink(file, observer);
    done.data = ReadFileData(source, item.entry, form, sink);
    if (done.data.status != DataStatus::DONE) {
        DiscardOutFile(file, folder, temporary);
        return done;
    }
    done.closed = FinishOutFile(file, SecondsOfIsoDate(item.entry.date), done.timeSet);
    if (done.closed)
        done.placed = PlaceOutFile(folder, item.parts, temporary.back(), overwrite);
    if (!done.closed || done.placed != OPEN_OK)
        RemoveOutFile(folder, temporary);
    return done;
}

// The files of a plan written on several threads, each file by one, and
// handed back in the plan's order.
class FileWriters {
public:
    FileWriters(const std::vector<size_t> &files, int jobs,
                const std::function<ExtractedItem(size_t)> &write)
        : files_(files), done_(files.size()), ready_(files.size(), false), write_(write)
    {
        const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(files.size())));
        running_ = threads;
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this] { Work(); });
    }
    ~FileWriters()
    {
        stop_ = true;
        for (std::thread &t : threads_)
            t.join();
    }

    // The k-th file's result, once written; false when it never will be
    // (the writing was stopped before it).
    bool Take(size_t k, ExtractedItem &item)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_[k] || running_ == 0; });
        if (!ready_[k])
            return false;
        item = done_[k];
        return true;
    }
    void Stop() { stop_ = true; }

private:
    void Work()
    {
        for (size_t k; !stop_ && (k = next_++) < files_.size();) {
            ExtractedItem item = write_(files_[k]);
            if (item.data.status == DataStatus::STOPPED)
                stop_ = true;
            std::lock_guard<std::mutex> lock(mutex_);
            done_[k] = std::move(item);
            ready_[k] = true;
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    const std::vector<size_t> &files_;
    std::vector<ExtractedItem> done_;
    std::vector<bool> ready_;
    const std::function<ExtractedItem(size_t)> &write_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    int running_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
};

// The folders of plan made, so that files go into them on any thread; the
// indices of its files in files.
std::vector<ExtractedItem> MakeFolders(const std::string &folder, const ExtractPlan &plan, std::vector<size_t> &files)
{
    std::vector<ExtractedItem> folders(plan.items.size());
    for (size_t i = 0; i < plan.items.size(); ++i) {
        if (!plan.items[i].directory) {
            files.push_back(i);
            continue;
        }
        folders[i].item = i;
        folders[i].created = MakeFolderIn(folder, plan.items[i].parts);
    }
    return folders;
}

// What one item adds to the result.
void Account(const ExtractItem &item, const ExtractedItem &done, ExtractResult &result)
{
    if (item.directory)
        result.directories += done.created == OPEN_OK;
    else
        result.files += done.Written();
    result.corrected += done.data.corrected;
    result.failed = result.failed || done.data.status == DataStatus::READ_ERROR ||
                    done.data.status == DataStatus::WRITE_FAILED || done.NotKept();
    result.troubled = result.troubled || done.created != OPEN_OK || Troubled(done.data) || !done.closed ||
                      done.placed != OPEN_OK || !done.timeSet;
}

// Each item told of in the plan's order, the files as the writers finish
// them. After a stop, the files other threads finished meanwhile are still
// told of: they were written.
void TellItems(const ExtractPlan &plan, const std::vector<ExtractedItem> &folders, FileWriters &writers,
               ExtractObserver &observer, ExtractResult &result)
{
    size_t nextFile = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        ExtractedItem done = folders[i];
        if (!plan.items[i].directory) {
            if (!writers.Take(nextFile++, done)) {
                result.stopped = true;  // never begun
                continue;
            }
            if (done.data.status == DataStatus::STOPPED) {
                result.stopped = true;
                writers.Stop();
            }
        }
        Account(plan.items[i], done, result);
        observer.OnItem(plan, done);
    }
}

} // namespace

ExtractResult WriteExtraction(const std::string &folder, const ExtractPlan &plan, const SectorSource &source,
                              FileForm form, bool overwrite, ExtractObserver &observer, int jobs)
{
    ExtractResult result;
    result.folder = MakeFolder(folder);
    if (result.folder != OPEN_OK)
        return result;
    std::vector<size_t> files;
    const std::vector<ExtractedItem> folders = MakeFolders(folder, plan, files);
    NameKeys planned;
    for (const ExtractItem &item : plan.items)
        planned.insert(KeyOf(item.parts));
    const std::function<ExtractedItem(size_t)> write = [&](size_t i) {
        return WriteFileItem(folder, plan, i, planned, source, form, overwrite, observer);
    };
    {
        FileWriters writers(files, jobs, write);
        TellItems(plan, folders, writers, observer, result);
    }
    // Timed last, deepest first: writing into a folder changes its time.
    for (size_t i = plan.items.size(); i-- > 0;)
        if (plan.items[i].directory && folders[i].created == OPEN_OK)
            SetFolderTime(folder, plan.items[i].parts, SecondsOfIsoDate(plan.items[i].entry.date));
    return result;
}

IsoImageResult WriteIsoImage(const SectorSource &source, uint64_t first, uint64_t end, const std::string &out,
                             bool overwrite, const std::function<bool()> &stopRequested)
{
    IsoImageResult result;
    std::string folder, name;
    if (!SplitFilePath(out, folder, name)) {
        result.created = OPEN_FOLDER;
        return result;
    }
    const std::vector<std::string> target{name};
    std::vector<std::string> temporary;
    const ImageHandle file = CreateBeside(folder, target, {}, temporary, result.created);
    if (file == INVALID_IMAGE_HANDLE)
        return result;
    result.temporary = JoinPath(folder, temporary.back());
    NewFileSink sink(file, stopRequested);
    result.data = ReadUserData(source, first, end, sink);
    if (result.data.status != DataStatus::DONE) {
        DiscardOutFile(file, folder, temporary);
        return result;
    }
    bool timeSet = true;
    if (SyncImageFile(file) != 0) {
        DiscardOutFile(file, folder, temporary);
        result.placed = PlaceResult::FLUSH_FAILED;
        return result;
    }
    if (!FinishOutFile(file, NO_FILE_TIME, timeSet)) {
        RemoveOutFile(folder, temporary);
        result.placed = PlaceResult::FLUSH_FAILED;
        return result;
    }
    const OpenFailure placed = PlaceOutFile(folder, target, temporary.back(), overwrite);
    if (placed != OPEN_OK) {
        RemoveOutFile(folder, temporary);
        result.placed = placed == OPEN_EXISTS || placed == OPEN_NOT_FILE ? PlaceResult::EXISTS : PlaceResult::RENAME_FAILED;
        return result;
    }
    SyncFolderOf(out.c_str());
    result.placed = PlaceResult::PLACED;
    result.finished = true;
    return result;
}
