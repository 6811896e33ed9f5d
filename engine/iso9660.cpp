// The ISO 9660 walker: the volume descriptor set, then the directory tree
// from the root, then one sweep that turns every claimed block range into
// disjoint segments answered by binary search.
//
// Field offsets are those of ECMA-119 (volume descriptors, directory records)
// and of the CD-ROM XA system use field of a directory record.
#include "iso9660.h"

#include "codec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

const char IsoNoFileSystemText[] = "no file system found";

bool IsoBlockFromRawSector(const uint8_t *sector, uint8_t *data)
{
    if (sector[15] == 1) {
        std::memcpy(data, sector + 16, ISO_BLOCK_SIZE);
        return true;
    }
    if (IsForm1Sector(sector)) {
        std::memcpy(data, sector + 24, ISO_BLOCK_SIZE);
        return true;
    }
    return false;
}

const char *IsoAreaName(IsoArea area)
{
    switch (area) {
    case IsoArea::NONE: break;
    case IsoArea::SYSTEM_AREA: return "system area";
    case IsoArea::VOLUME_DESCRIPTOR: return "volume descriptor";
    case IsoArea::PATH_TABLE: return "path table";
    case IsoArea::DIRECTORY: return "directory";
    case IsoArea::EXTENDED_ATTRIBUTES: return "extended attributes";
    case IsoArea::FILE: return "file";
    }
    return "no file";
}

namespace {

enum {
    DESCRIPTOR_SET_START = 16,
    SYSTEM_AREA_BLOCKS = 16,
    DESCRIPTOR_PRIMARY = 1,
    DESCRIPTOR_TERMINATOR = 255,
    RECORD_FIXED_SIZE = 33,  // a directory record before its file identifier
    ROOT_RECORD_OFFSET = 156,
    // File flags of a directory record.
    FLAG_DIRECTORY = 0x02,
    FLAG_MULTI_EXTENT = 0x80,
    // CD-ROM XA attributes (system use bytes 4..5, big-endian).
    XA_FORM2 = 0x1000,
    XA_INTERLEAVED = 0x2000,
    XA_CDDA = 0x4000,
    XA_SYSTEM_USE_SIZE = 14
};

uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t Be32(const uint8_t *p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }

// A both-byte-order field: the little-endian copy, and whether the
// big-endian copy agrees (a disagreement marks a damaged structure).
bool Both32(const uint8_t *p, uint32_t &value)
{
    value = Le32(p);
    return Be32(p + 4) == value;
}
bool Both16(const uint8_t *p, uint16_t &value)
{
    value = Le16(p);
    return Be16(p + 2) == value;
}

uint32_t BlocksFor(uint64_t bytes) { return static_cast<uint32_t>((bytes + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE); }

uint32_t BytesPerSector(IsoForm form)
{
    return form == IsoForm::FORM2 ? ISO_FORM2_DATA_SIZE : form == IsoForm::CDDA ? ISO_CDDA_DATA_SIZE : ISO_BLOCK_SIZE;
}

// One directory record, checked against the block it lies in.
struct Record {
    uint32_t extent = 0, dataLength = 0;
    uint8_t attributeBlocks = 0, flags = 0, unitSize = 0, gapSize = 0;
    const uint8_t *id = nullptr;
    uint8_t idLength = 0;
    uint16_t xa = 0;
    bool hasXa = false;
};

// False for a record that does not hold together.
bool ParseRecord(const uint8_t *r, uint32_t room, Record &out)
{
    const uint32_t length = r[0];
    if (length < RECORD_FIXED_SIZE + 1 || length > room)
        return false;
    out.idLength = r[32];
    if (out.idLength == 0 || uint32_t(RECORD_FIXED_SIZE) + out.idLength > length)
        return false;
    uint16_t sequence;
    if (!Both32(r + 2, out.extent) || !Both32(r + 10, out.dataLength) || !Both16(r + 28, sequence))
        return false;
    out.attributeBlocks = r[1];
    out.flags = r[25];
    out.unitSize = r[26];
    out.gapSize = r[27];
    if (out.unitSize == 0 && out.gapSize != 0)
        return false;
    out.id = r + RECORD_FIXED_SIZE;
    // The system use field follows the identifier and its padding byte
    // (present when the identifier's length is even).
    const uint32_t systemUse = RECORD_FIXED_SIZE + out.idLength + (out.idLength % 2 == 0 ? 1 : 0);
    if (systemUse + XA_SYSTEM_USE_SIZE <= length && r[systemUse + 6] == 'X' && r[systemUse + 7] == 'A') {
        out.hasXa = true;
        out.xa = Be16(r + systemUse + 4);
    }
    return true;
}

// The name without its version (";1") and without the full stop of an empty
// extension ("README.;1"). False for a name that cannot be one path step.
bool FileName(const Record &record, std::string &name)
{
    name.assign(reinterpret_cast<const char *>(record.id), record.idLength);
    if (!(record.flags & FLAG_DIRECTORY)) {
        const size_t version = name.find(';');
        if (version != std::string::npos)
            name.erase(version);
        if (!name.empty() && name.back() == '.')
            name.pop_back();
    }
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/')
            return false;
    return true;
}

class Walker {
public:
    Walker(const IsoBlockReader &read, uint32_t imageBlocks) : read_(read), imageBlocks_(imageBlocks) {}

    bool Run()
    {
        return ReadDescriptors() && WalkTree();
    }

    std::string problem;
    std::vector<IsoEntry> entries;
    std::vector<IsoMap::Claim> structures, files;

private:
    bool Fail(const std::string &why)
    {
        problem = why;
        return false;
    }

    bool Read(uint32_t block, uint8_t *data)
    {
        if (block >= imageBlocks_)
            return Fail("block " + std::to_string(block) + " lies past the end of the image");
        if (!read_(block, data))
            return Fail("block " + std::to_string(block) + " cannot be read");
        return true;
    }

    // Claims blocks [first, first + count) clipped to the image. Every claim
    // covers at least one block of the image, so a disc whose extents do not
    // overlap makes at most imageBlocks of them; hard links add one per
    // record. More than that is a damaged disc, refused before it can cost
    // memory without bound.
    bool Claim(std::vector<IsoMap::Claim> &to, IsoArea area, uint32_t entry, uint64_t first, uint64_t count,
               uint32_t sectorAtFirst = 0, uint64_t offsetAtFirst = 0)
    {
        if (count == 0 || first >= imageBlocks_)
            return true;
        const uint64_t last = std::min<uint64_t>(first + count, imageBlocks_) - 1;
        if (structures.size() + files.size() >= uint64_t(imageBlocks_) + records_ + 64)
            return Fail("too many overlapping extents");
        IsoMap::Claim c;
        c.area = area;
        c.entry = entry;
        c.first = static_cast<uint32_t>(first);
        c.last = static_cast<uint32_t>(last);
        c.sectorAtFirst = sectorAtFirst;
        c.offsetAtFirst = offsetAtFirst;
        to.push_back(c);
        return true;
    }

    bool ReadDescriptors()
    {
        uint8_t block[ISO_BLOCK_SIZE];
        bool primary = false;
        uint32_t b = DESCRIPTOR_SET_START;
        for (;; ++b) {
            if (b >= imageBlocks_)
                return Fail(primary ? "no volume descriptor set terminator" : "no primary volume descriptor");
            if (!Read(b, block))
                return false;
            if (std::memcmp(block + 1, "CD001", 5) != 0 || block[6] != 1)
                return Fail(primary ? "no volume descriptor set terminator"
                                    : "no primary volume descriptor");
            if (block[0] == DESCRIPTOR_TERMINATOR)
                break;
            if (block[0] == DESCRIPTOR_PRIMARY && !primary) {
                if (!ReadPrimary(block))
                    return false;
                primary = true;
            }
        }
        if (!primary)
            return Fail("no primary volume descriptor");
        descriptorEnd_ = b;
        Claim(structures, IsoArea::SYSTEM_AREA, 0, 0, SYSTEM_AREA_BLOCKS);
        Claim(structures, IsoArea::VOLUME_DESCRIPTOR, 0, DESCRIPTOR_SET_START, b - DESCRIPTOR_SET_START + 1);
        for (uint32_t table : pathTables_)
            if (table != 0)
                Claim(structures, IsoArea::PATH_TABLE, 0, table, BlocksFor(pathTableSize_));
        return true;
    }

    bool ReadPrimary(const uint8_t *pvd)
    {
        uint32_t volumeBlocks;
        uint16_t blockSize;
        if (!Both32(pvd + 80, volumeBlocks) || !Both16(pvd + 128, blockSize) || blockSize != ISO_BLOCK_SIZE ||
            !Both32(pvd + 132, pathTableSize_))
            return Fail("damaged primary volume descriptor");
        pathTables_[0] = Le32(pvd + 140);
        pathTables_[1] = Le32(pvd + 144);
        pathTables_[2] = Be32(pvd + 148);
        pathTables_[3] = Be32(pvd + 152);
        const uint8_t *root = pvd + ROOT_RECORD_OFFSET;
        if (root[0] != 34 || !ParseRecord(root, 34, rootRecord_) || !(rootRecord_.flags & FLAG_DIRECTORY) ||
            rootRecord_.idLength != 1 || root[33] != 0)
            return Fail("damaged root directory record");
        return true;
    }

    struct PendingDirectory {
        uint32_t entry;
        uint32_t dataStart;  // first block of the directory's records
        uint32_t dataLength;
        uint32_t recordExtent, parentExtent;  // what its "." and ".." records must say
        uint32_t depth;
    };

    // Reserves a directory's blocks; a directory that reaches past the image,
    // into the descriptor set, or into another directory (the only way a
    // directory can loop back to one already walked) is a damaged tree.
    bool ReserveDirectory(const Record &r, uint32_t entry)
    {
        const uint64_t first = r.extent;
        const uint64_t end = first + r.attributeBlocks + BlocksFor(r.dataLength);
        if (r.dataLength == 0 || r.unitSize != 0 || (r.flags & FLAG_MULTI_EXTENT))
            return Fail("damaged record of the directory at block " + std::to_string(first));
        if (end > imageBlocks_)
            return Fail("directory at block " + std::to_string(first) + " lies past the end of the image");
        if (first <= descriptorEnd_)
            return Fail("directory at block " + std::to_string(first) + " overlaps the volume descriptors");
        auto next = directories_.lower_bound(first);
        if ((next != directories_.end() && next->first < end) ||
            (next != directories_.begin() && std::prev(next)->second > first))
            return Fail("directory at block " + std::to_string(first) + " loops or overlaps another directory");
        directories_.emplace(first, end);
        Claim(structures, IsoArea::EXTENDED_ATTRIBUTES, entry, first, r.attributeBlocks);
        Claim(structures, IsoArea::DIRECTORY, entry, first + r.attributeBlocks, BlocksFor(r.dataLength));
        return true;
    }

    bool WalkTree()
    {
        IsoEntry root;
        root.directory = true;
        root.size = rootRecord_.dataLength;
        root.extents.push_back({rootRecord_.extent, rootRecord_.dataLength, rootRecord_.attributeBlocks, 0, 0});
        entries.push_back(root);
        if (!ReserveDirectory(rootRecord_, 0))
            return false;
        std::vector<PendingDirectory> pending{
            {0, rootRecord_.extent + rootRecord_.attributeBlocks, rootRecord_.dataLength, rootRecord_.extent,
             rootRecord_.extent, 0}};
        // Depth first with an explicit stack: no recursion for a deep tree
        // to exhaust, and ReserveDirectory has made sure no directory comes
        // twice.
        while (!pending.empty()) {
            const PendingDirectory dir = pending.back();
            pending.pop_back();
            const size_t firstChild = pending.size();
            if (!WalkDirectory(dir, pending))
                return false;
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
        }
        for (IsoEntry &e : entries)
            if (!e.directory && !ClaimFile(static_cast<uint32_t>(&e - entries.data()), e))
                return false;
        return true;
    }

    bool WalkDirectory(const PendingDirectory &dir, std::vector<PendingDirectory> &pending)
    {
        uint8_t block[ISO_BLOCK_SIZE];
        const std::string where = "directory block ";
        uint32_t index = 0;      // records so far in this directory
        uint32_t continued = UINT32_MAX;  // entry whose next extent the next record must be
        for (uint32_t b = 0; uint64_t(b) * ISO_BLOCK_SIZE < dir.dataLength; ++b) {
            const uint32_t at = dir.dataStart + b;
            if (!Read(at, block))
                return false;
            const uint32_t room = static_cast<uint32_t>(
                std::min<uint64_t>(ISO_BLOCK_SIZE, dir.dataLength - uint64_t(b) * ISO_BLOCK_SIZE));
            for (uint32_t offset = 0; offset < room;) {
                if (block[offset] == 0)
                    break;  // the rest of the block is padding
                Record r;
                if (!ParseRecord(block + offset, room - offset, r))
                    return Fail("damaged record in " + where + std::to_string(at));
                offset += block[offset];
                ++records_;
                if (index++ < 2) {
                    // "." and "..": the directory itself and its parent.
                    const uint32_t expect = index == 1 ? dir.recordExtent : dir.parentExtent;
                    if (r.idLength != 1 || r.id[0] != index - 1 || !(r.flags & FLAG_DIRECTORY) || r.extent != expect)
                        return Fail("damaged . or .. record in " + where + std::to_string(at));
                    continue;
                }
                if (!AddRecord(dir, r, continued, pending))
                    return Fail(problem.empty() ? "damaged record in " + where + std::to_string(at) : problem);
            }
        }
        if (index < 2)
            return Fail("directory without . and .. records at block " + std::to_string(dir.dataStart));
        if (continued != UINT32_MAX)
            return Fail("multi-extent file without its last extent in directory at block " +
                        std::to_string(dir.dataStart));
        return true;
    }

    bool AddRecord(const PendingDirectory &dir, const Record &r, uint32_t &continued,
                   std::vector<PendingDirectory> &pending)
    {
        std::string name;
        if (!FileName(r, name))
            return false;
        const IsoExtent extent{r.extent, r.dataLength, r.attributeBlocks, r.unitSize, r.gapSize};
        if (continued != UINT32_MAX) {
            // The next part of a multi-extent file: same name, a file again.
            IsoEntry &file = entries[continued];
            if (name != file.name || (r.flags & FLAG_DIRECTORY))
                return false;
            file.extents.push_back(extent);
            file.size += r.dataLength;
        } else {
            IsoEntry e;
            e.parent = dir.entry;
            e.name = std::move(name);
            e.directory = (r.flags & FLAG_DIRECTORY) != 0;
            if (r.hasXa) {
                e.xaAttributes = r.xa;
                e.form = (r.xa & XA_CDDA) ? IsoForm::CDDA : (r.xa & XA_FORM2) ? IsoForm::FORM2 : IsoForm::FORM1;
                e.interleaved = (r.xa & XA_INTERLEAVED) != 0;
            }
            e.size = r.dataLength;
            e.extents.push_back(extent);
            entries.push_back(std::move(e));
            const uint32_t entry = static_cast<uint32_t>(entries.size() - 1);
            if (entries[entry].directory) {
                if (dir.depth + 1 > ISO_MAX_DEPTH)
                    return Fail("directories nested deeper than " + std::to_string(ISO_MAX_DEPTH) + " levels");
                if (!ReserveDirectory(r, entry))
                    return false;
                pending.push_back({entry, r.extent + r.attributeBlocks, r.dataLength, r.extent, dir.recordExtent,
                                   dir.depth + 1});
            }
            continued = entry;
        }
        if (!(r.flags & FLAG_MULTI_EXTENT))
            continued = UINT32_MAX;
        return true;
    }

    // The claims of a file's extents, in file order: its extended attribute
    // records, then its data, unit by unit when it is interleaved.
    bool ClaimFile(uint32_t entry, const IsoEntry &file)
    {
        const uint32_t perSector = BytesPerSector(file.form);
        uint64_t sector = 0;  // data sectors of the earlier extents
        uint64_t offset = 0;  // and their bytes
        for (const IsoExtent &x : file.extents) {
            if (!Claim(structures, IsoArea::EXTENDED_ATTRIBUTES, entry, x.block, x.attributeBlocks))
                return false;
            const uint64_t dataStart = uint64_t(x.block) + x.attributeBlocks;
            const uint32_t count = BlocksFor(x.dataLength);
            if (x.unitSize == 0 || x.gapSize == 0) {  // no gaps: one run
                if (!Claim(files, IsoArea::FILE, entry, dataStart, count, Sat(sector), offset))
                    return false;
            } else {
                // Units of unitSize blocks, each followed by gapSize blocks
                // that are not the file's. Stops at the image's end.
                const uint64_t stride = uint64_t(x.unitSize) + x.gapSize;
                for (uint64_t unit = 0; unit * x.unitSize < count && dataStart + unit * stride < imageBlocks_;
                     ++unit) {
                    const uint64_t done = unit * x.unitSize;
                    const uint64_t blocks = std::min<uint64_t>(x.unitSize, count - done);
                    if (!Claim(files, IsoArea::FILE, entry, dataStart + unit * stride, blocks, Sat(sector + done),
                               offset + done * perSector))
                        return false;
                }
            }
            sector += count;
            // A Form 1 file's later parts start where the recorded bytes of
            // the earlier ones end; the sector forms count whole sectors.
            offset += file.form == IsoForm::FORM1 ? uint64_t(x.dataLength) : uint64_t(count) * perSector;
        }
        return true;
    }

    static uint32_t Sat(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

    const IsoBlockReader &read_;
    const uint32_t imageBlocks_;
    uint32_t descriptorEnd_ = 0;  // block of the set terminator
    uint32_t pathTableSize_ = 0;
    uint32_t pathTables_[4] = {};
    Record rootRecord_;
    uint64_t records_ = 0;
    std::map<uint32_t, uint64_t> directories_;  // first block -> one past the last
};

} // namespace

std::string IsoMap::PathOf(uint32_t entry) const
{
    if (entry >= entries_.size() || entry == 0)
        return "/";
    // Depth is bounded by ISO_MAX_DEPTH, and parents come before children.
    std::vector<const std::string *> names;
    for (uint32_t e = entry; e != 0 && names.size() <= ISO_MAX_DEPTH + 1u; e = entries_[e].parent)
        names.push_back(&entries_[e].name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += "/" + **it;
    return path;
}

IsoLocation IsoMap::Locate(uint32_t sectorAddress) const
{
    IsoLocation where;
    if (!found_ || sectorAddress < ISO_FIRST_ADDRESS)
        return where;
    const uint32_t block = sectorAddress - ISO_FIRST_ADDRESS;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), block,
                               [](uint32_t b, const Segment &s) { return b < s.first; });
    if (it == segments_.begin() || (--it)->last < block)
        return where;
    const Claim &c = claims_[it->claim];
    where.area = c.area;
    where.shared = it->shared;
    if (c.area == IsoArea::DIRECTORY || c.area == IsoArea::EXTENDED_ATTRIBUTES || c.area == IsoArea::FILE)
        where.path = PathOf(c.entry);
    if (c.area == IsoArea::FILE) {
        const IsoEntry &e = entries_[c.entry];
        where.form = e.form;
        where.interleaved = e.interleaved;
        where.sectorInFile = c.sectorAtFirst + (block - c.first);
        if (!e.interleaved)
            where.fileOffset = c.offsetAtFirst + uint64_t(block - c.first) * BytesPerSector(e.form);
    }
    return where;
}

IsoMap ReadIsoMap(const IsoBlockReader &read, uint32_t imageBlocks)
{
    IsoMap map;
    Walker walker(read, imageBlocks);
    if (!walker.Run()) {
        map.problem_ = walker.problem;
        return map;
    }
    map.found_ = true;
    map.entries_ = std::move(walker.entries);
    map.claims_ = std::move(walker.structures);
    map.claims_.insert(map.claims_.end(), walker.files.begin(), walker.files.end());

    // Sweep: at each boundary the claim with the lowest index (structures
    // first, then files in walk order) owns the blocks up to the next one.
    std::vector<std::pair<uint64_t, uint32_t>> starts, ends;
    for (uint32_t i = 0; i < map.claims_.size(); ++i) {
        starts.emplace_back(map.claims_[i].first, i);
        ends.emplace_back(uint64_t(map.claims_[i].last) + 1, i);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    std::set<uint32_t> active;
    size_t s = 0, e = 0;
    while (s < starts.size() || e < ends.size()) {
        const uint64_t at = std::min(s < starts.size() ? starts[s].first : UINT64_MAX,
                                     e < ends.size() ? ends[e].first : UINT64_MAX);
        for (; e < ends.size() && ends[e].first == at; ++e)
            active.erase(ends[e].second);
        for (; s < starts.size() && starts[s].first == at; ++s)
            active.insert(starts[s].second);
        if (active.empty())
            continue;
        const uint64_t next = std::min(s < starts.size() ? starts[s].first : UINT64_MAX,
                                       e < ends.size() ? ends[e].first : UINT64_MAX);
        IsoMap::Segment seg;
        seg.first = static_cast<uint32_t>(at);
        seg.last = static_cast<uint32_t>(next - 1);
        seg.claim = *active.begin();
        seg.shared = active.size() > 1;
        if (!map.segments_.empty() && map.segments_.back().claim == seg.claim &&
            map.segments_.back().shared == seg.shared && uint64_t(map.segments_.back().last) + 1 == at)
            map.segments_.back().last = seg.last;
        else
            map.segments_.push_back(seg);
    }
    return map;
}
