// Which of a disc's files go where in a folder: one tree's names, each
// checked before it becomes a path, and the paths asked for chosen among
// them.
#include "disc/extract.h"

#include "disc/disc.h"
#include "fs/iso9660.h"
#include "disc/parse.h"
#include "disc/disc_files.h"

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
