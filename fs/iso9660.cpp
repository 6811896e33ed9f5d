// The ISO 9660 walker: the volume descriptor set, then the directory tree
// from the root, then one sweep that turns every claimed block range into
// disjoint segments answered by binary search.
//
// Field offsets are those of ECMA-119 (volume descriptors, directory records),
// of the CD-ROM XA system use field of a directory record, of Joliet's
// supplementary volume descriptor and of the System Use Sharing Protocol
// (SUSP) entries of Rock Ridge.
#include "fs/iso9660.h"

#include <dravonis/codec.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>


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

uint32_t IsoNameVersion(const std::string &name)
{
    const size_t at = name.rfind(';');
    if (at == std::string::npos || name.size() - at - 1 == 0 || name.size() - at - 1 > 5)
        return 0;
    uint32_t version = 0;
    for (size_t i = at + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        version = version * 10 + uint32_t(name[i] - '0');
    }
    return version;
}

bool IsoAreaHasPath(IsoArea area)
{
    return area == IsoArea::DIRECTORY || area == IsoArea::JOLIET_DIRECTORY || area == IsoArea::EXTENDED_ATTRIBUTES ||
           area == IsoArea::FILE;
}

namespace {

enum {
    DESCRIPTOR_SET_START = 16,
    SYSTEM_AREA_BLOCKS = 16,
    DESCRIPTOR_PRIMARY = 1,
    DESCRIPTOR_SUPPLEMENTARY = 2,
    ESCAPE_SEQUENCES_OFFSET = 88,  // of a supplementary descriptor: Joliet's "%/@", "%/C" or "%/E"
    DESCRIPTOR_TERMINATOR = 255,
    RECORD_FIXED_SIZE = 33,  // a directory record before its file identifier
    ROOT_RECORD_OFFSET = 156,
    ROOT_RECORD_SIZE = 34,
    // File flags of a directory record.
    FLAG_DIRECTORY = 0x02,
    FLAG_MULTI_EXTENT = 0x80,
    // CD-ROM XA attributes (system use bytes 4..5, big-endian).
    XA_FORM2 = 0x1000,
    XA_INTERLEAVED = 0x2000,
    XA_CDDA = 0x4000,
    XA_SYSTEM_USE_SIZE = 14,
    // SUSP entries: signature (2 bytes), length, version, then the data.
    SUSP_HEADER_SIZE = 4,
    SUSP_SP_SIZE = 7,   // "SP", check bytes BE EF, bytes to skip in every other system use field
    SUSP_CE_SIZE = 28   // "CE", block, offset and length of a continuation area (both-byte-order)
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
    const uint8_t *date = nullptr;  // the 7-byte recording date
    uint8_t idLength = 0;
    uint16_t xa = 0;
    bool hasXa = false;
    const uint8_t *systemUse = nullptr;  // the system use field: after the identifier, to the record's end
    uint32_t systemUseLength = 0;
};

// NONE, or why the record does not hold together.
IsoProblem ParseRecord(const uint8_t *r, uint32_t room, Record &out)
{
    const uint32_t length = r[0];
    if (length < RECORD_FIXED_SIZE + 1 || length > room)
        return IsoProblem::DAMAGED_RECORD;
    out.idLength = r[32];
    if (out.idLength == 0)
        return IsoProblem::ZERO_LENGTH_NAME;
    if (uint32_t(RECORD_FIXED_SIZE) + out.idLength > length)
        return IsoProblem::DAMAGED_RECORD;
    uint16_t sequence;
    if (!Both32(r + 2, out.extent) || !Both32(r + 10, out.dataLength) || !Both16(r + 28, sequence))
        return IsoProblem::DAMAGED_RECORD;
    out.attributeBlocks = r[1];
    out.flags = r[25];
    out.unitSize = r[26];
    out.gapSize = r[27];
    if (out.unitSize == 0 && out.gapSize != 0)
        return IsoProblem::DAMAGED_RECORD;
    out.id = r + RECORD_FIXED_SIZE;
    out.date = r + 18;
    // The system use field follows the identifier and its padding byte
    // (present when the identifier's length is even).
    const uint32_t systemUse = RECORD_FIXED_SIZE + out.idLength + (out.idLength % 2 == 0 ? 1 : 0);
    if (systemUse + XA_SYSTEM_USE_SIZE <= length && r[systemUse + 6] == 'X' && r[systemUse + 7] == 'A') {
        out.hasXa = true;
        out.xa = Be16(r + systemUse + 4);
    }
    if (systemUse < length) {
        out.systemUse = r + systemUse;
        out.systemUseLength = length - systemUse;
    }
    return IsoProblem::NONE;
}

// A Joliet identifier (UCS-2 big-endian; UTF-16 surrogate pairs read as
// one character) in UTF-8. False for an odd length or a lone surrogate.
bool Utf8FromUcs2(const uint8_t *id, uint32_t length, std::string &name)
{
    if (length % 2 != 0)
        return false;
    name.clear();
    for (uint32_t i = 0; i < length; i += 2) {
        uint32_t c = Be16(id + i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const uint32_t low = i + 3 < length ? Be16(id + i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            name += static_cast<char>(c);
        } else if (c < 0x800) {
            name += static_cast<char>(0xC0 | c >> 6);
            name += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            name += static_cast<char>(0xE0 | c >> 12);
            name += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            name += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            name += static_cast<char>(0xF0 | c >> 18);
            name += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            name += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            name += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// What a record's name is as one step of a path.
enum class NameVerdict {
    USABLE,
    UNUSABLE,  // read, but no path can hold it ("..", a '/', a control character)
    UNREADABLE // a Joliet name that is no UCS-2 text
};

// The name without its version (";1") and without the full stop of an empty
// extension ("README.;1"); an unusable one keeps that full stop ("..").
NameVerdict FileName(const Record &record, bool joliet, std::string &name, uint32_t &version)
{
    if (!joliet)
        name.assign(reinterpret_cast<const char *>(record.id), record.idLength);
    else if (!Utf8FromUcs2(record.id, record.idLength, name))
        return NameVerdict::UNREADABLE;
    version = 0;
    if (!(record.flags & FLAG_DIRECTORY)) {
        const size_t at = name.find(';');
        if (at != std::string::npos) {
            version = IsoNameVersion(name);
            name.erase(at);
        }
    }
    bool usable = name != "." && name != "..";
    for (unsigned char c : name)
        usable = usable && c >= 0x20 && c != 0x7F && c != '/';
    if (usable && !(record.flags & FLAG_DIRECTORY) && !name.empty() && name.back() == '.')
        name.pop_back();
    return usable && !name.empty() ? NameVerdict::USABLE : NameVerdict::UNUSABLE;
}

bool IsJolietDescriptor(const uint8_t *svd)
{
    const uint8_t *escape = svd + ESCAPE_SEQUENCES_OFFSET;
    return svd[0] == DESCRIPTOR_SUPPLEMENTARY && escape[0] == '%' && escape[1] == '/' &&
           (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E');
}

// The SUSP entries of a system use field from byte `from`, each whole and
// inside the field, up to an "ST" entry or the first that is not.
template <typename Visit> void ForEachSuspEntry(const Record &r, uint32_t from, Visit visit)
{
    for (uint32_t at = from; at + SUSP_HEADER_SIZE <= r.systemUseLength;) {
        const uint8_t *e = r.systemUse + at;
        if (e[2] < SUSP_HEADER_SIZE || at + e[2] > r.systemUseLength || (e[0] == 'S' && e[1] == 'T'))
            return;
        if (!visit(e))
            return;
        at += e[2];
    }
}

// The "SP" entry that opens the system use field of a tree's first record
// (the root's "."): SUSP is in use, and every other field's entries start
// after `skip` bytes.
bool SuspInUse(const Record &root, uint32_t &skip)
{
    const uint8_t *e = root.systemUse;
    if (root.systemUseLength < SUSP_SP_SIZE || e[0] != 'S' || e[1] != 'P' || e[2] < SUSP_SP_SIZE || e[4] != 0xBE ||
        e[5] != 0xEF)
        return false;
    skip = e[6];
    return true;
}

// One directory hierarchy: the primary volume descriptor's, or the Joliet
// supplementary descriptor's.
struct Tree {
    bool joliet = false;
    Record root;
    uint32_t pathTableSize = 0;
    uint32_t pathTables[4] = {};
    std::vector<IsoEntry> entries;
    std::vector<IsoSkippedRecord> skipped;
};

class Walker {
public:
    Walker(const IsoBlockReader &read, uint32_t imageBlocks) : read_(read), imageBlocks_(imageBlocks)
    {
        joliet.joliet = true;
    }

    bool Run()
    {
        if (!ReadDescriptors() || !WalkTree(primary))
            return false;
        WalkJoliet();
        return true;
    }

    IsoProblem why = IsoProblem::NONE;
    uint32_t whyBlock = 0;
    Tree primary, joliet;
    std::vector<IsoMap::Claim> structures, files;
    std::vector<IsoUnreadableDirectory> unreadable;

private:
    bool Fail(IsoProblem reason, uint32_t block)
    {
        why = reason;
        whyBlock = block;
        return false;
    }
    void ClearProblem()
    {
        why = IsoProblem::NONE;
        whyBlock = 0;
    }
    // Problems of the tree as a whole, never of one directory: a loop or a
    // depth no disc needs means the tree cannot be trusted anywhere.
    static bool OfTheWholeTree(IsoProblem p)
    {
        return p == IsoProblem::LOOP || p == IsoProblem::TOO_DEEP || p == IsoProblem::TOO_MANY_EXTENTS;
    }

    bool Read(uint32_t block, uint8_t *data)
    {
        if (block >= imageBlocks_)
            return Fail(IsoProblem::PAST_END, block);
        if (!read_(block, data))
            return Fail(IsoProblem::UNREADABLE_BLOCK, block);
        return true;
    }

    // Claims blocks [first, first + count) clipped to the image, for an
    // entry of the tree being walked. Every claim covers at least one block
    // of the image, so a disc whose extents do not overlap makes at most
    // imageBlocks of them; hard links and continuation areas add one per
    // record. More than that is a damaged disc, refused before it can cost
    // memory without bound.
    bool Claim(std::vector<IsoMap::Claim> &to, IsoArea area, uint32_t entry, uint64_t first, uint64_t count,
               uint32_t sectorAtFirst = 0, uint64_t offsetAtFirst = 0)
    {
        if (count == 0 || first >= imageBlocks_)
            return true;
        const uint64_t last = std::min<uint64_t>(first + count, imageBlocks_) - 1;
        if (structures.size() + files.size() >= uint64_t(imageBlocks_) + records_ + continuations_ + 64)
            return Fail(IsoProblem::TOO_MANY_EXTENTS, static_cast<uint32_t>(first));
        IsoMap::Claim c;
        c.area = area;
        c.entry = entry;
        c.joliet = walking_ != nullptr && walking_->joliet;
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
        bool found = false, jolietFound = false;
        uint32_t b = DESCRIPTOR_SET_START;
        for (;; ++b) {
            // Before the primary descriptor, a block that is none (or cannot
            // be read) means no volume at all; after it, a set cut short.
            if (found && b < imageBlocks_ && !Read(b, block))
                return false;
            if (b >= imageBlocks_ || (!found && !Read(b, block)) || std::memcmp(block + 1, "CD001", 5) != 0 ||
                block[6] != 1)
                return found ? Fail(IsoProblem::NO_TERMINATOR, b) : Fail(IsoProblem::NO_VOLUME, b);
            if (block[0] == DESCRIPTOR_TERMINATOR)
                break;
            if (block[0] == DESCRIPTOR_PRIMARY && !found) {
                if (!ReadVolume(block, primary, b))
                    return false;
                found = true;
            }
            // A damaged Joliet descriptor only leaves the Joliet tree out.
            if (IsJolietDescriptor(block) && !jolietFound)
                jolietFound = ReadVolume(block, joliet, b);
        }
        if (!found)
            return Fail(IsoProblem::NO_VOLUME, b);
        ClearProblem();
        hasJoliet_ = jolietFound;
        descriptorEnd_ = b;
        Claim(structures, IsoArea::SYSTEM_AREA, 0, 0, SYSTEM_AREA_BLOCKS);
        Claim(structures, IsoArea::VOLUME_DESCRIPTOR, 0, DESCRIPTOR_SET_START, b - DESCRIPTOR_SET_START + 1);
        ClaimPathTables(primary, IsoArea::PATH_TABLE);
        return true;
    }

    void ClaimPathTables(const Tree &tree, IsoArea area)
    {
        for (uint32_t table : tree.pathTables)
            if (table != 0)
                Claim(structures, area, 0, table, BlocksFor(tree.pathTableSize));
    }

    // The fields a primary and a Joliet descriptor share.
    bool ReadVolume(const uint8_t *vd, Tree &tree, uint32_t block)
    {
        uint32_t volumeBlocks;
        uint16_t blockSize;
        if (!Both32(vd + 80, volumeBlocks) || !Both16(vd + 128, blockSize) || blockSize != ISO_BLOCK_SIZE ||
            !Both32(vd + 132, tree.pathTableSize))
            return Fail(IsoProblem::DAMAGED_DESCRIPTOR, block);
        tree.pathTables[0] = Le32(vd + 140);
        tree.pathTables[1] = Le32(vd + 144);
        tree.pathTables[2] = Be32(vd + 148);
        tree.pathTables[3] = Be32(vd + 152);
        // The field holds 34 bytes. Some writers (NetBSD's makefs) copy the
        // root's "." record there whole, length byte and all: 68 bytes with
        // its system use field, whose first 34 are the record readers use.
        uint8_t root[ROOT_RECORD_SIZE];
        std::memcpy(root, vd + ROOT_RECORD_OFFSET, ROOT_RECORD_SIZE);
        if (root[0] != ROOT_RECORD_SIZE && root[0] != 2 * ROOT_RECORD_SIZE)
            return Fail(IsoProblem::DAMAGED_ROOT, block);
        root[0] = ROOT_RECORD_SIZE;
        const bool parsed = ParseRecord(root, ROOT_RECORD_SIZE, tree.root) == IsoProblem::NONE;
        tree.root.id = tree.root.date = tree.root.systemUse = nullptr;  // they pointed into root
        tree.root.systemUseLength = 0;
        if (!parsed || !(tree.root.flags & FLAG_DIRECTORY) || tree.root.idLength != 1 || root[33] != 0)
            return Fail(IsoProblem::DAMAGED_ROOT, block);
        return true;
    }

    struct PendingDirectory {
        uint32_t entry;
        uint32_t dataStart;  // first block of the directory's records
        uint32_t dataLength;
        uint32_t recordExtent, parentExtent;  // what its "." and ".." records must say
        uint32_t depth;
    };

    // Reserves a directory's blocks; a directory that reaches past the image
    // or into the descriptor set cannot be read, and one that reaches into
    // another directory of either tree (the only way a directory can loop
    // back to one already walked) makes a damaged tree.
    bool ReserveDirectory(const Record &r, uint32_t entry)
    {
        const uint64_t first = r.extent;
        const uint32_t at = static_cast<uint32_t>(first);
        const uint64_t end = first + r.attributeBlocks + BlocksFor(r.dataLength);
        if (r.dataLength == 0 || r.unitSize != 0 || (r.flags & FLAG_MULTI_EXTENT))
            return Fail(IsoProblem::DAMAGED_RECORD, at);
        if (end > imageBlocks_)
            return Fail(IsoProblem::PAST_END, at);
        if (first <= descriptorEnd_)
            return Fail(IsoProblem::INTO_DESCRIPTORS, at);
        auto next = directories_.lower_bound(first);
        if ((next != directories_.end() && next->first < end) ||
            (next != directories_.begin() && std::prev(next)->second > first))
            return Fail(IsoProblem::LOOP, at);
        directories_.emplace(first, end);
        reservedOrder_.push_back(at);
        Claim(structures, IsoArea::EXTENDED_ATTRIBUTES, entry, first, r.attributeBlocks);
        Claim(structures, walking_->joliet ? IsoArea::JOLIET_DIRECTORY : IsoArea::DIRECTORY, entry,
              first + r.attributeBlocks, BlocksFor(r.dataLength));
        return true;
    }

    // The Joliet tree after the primary one, all or nothing: a damaged one
    // is taken back whole, claims and entries, and the primary map stands.
    void WalkJoliet()
    {
        if (!hasJoliet_)
            return;
        for (const IsoEntry &e : primary.entries)
            if (!e.directory)
                for (const IsoExtent &x : e.extents)
                    primaryExtents_.emplace(x.block, x.dataLength);
        const size_t structureCount = structures.size(), fileCount = files.size();
        if (WalkTree(joliet)) {
            ClaimPathTables(joliet, IsoArea::JOLIET_PATH_TABLE);
            return;
        }
        structures.resize(structureCount);
        files.resize(fileCount);
        joliet.entries.clear();
        joliet.skipped.clear();
        ClearProblem();
    }

    bool WalkTree(Tree &tree)
    {
        walking_ = &tree;
        susp_ = false;
        suspSkip_ = 0;
        const Record &rootRecord = tree.root;
        IsoEntry root;
        root.directory = true;
        root.size = rootRecord.dataLength;
        root.extents.push_back({rootRecord.extent, rootRecord.dataLength, rootRecord.attributeBlocks, 0, 0});
        tree.entries.push_back(root);
        if (!ReserveDirectory(rootRecord, 0))
            return false;
        std::vector<PendingDirectory> pending{{0, rootRecord.extent + rootRecord.attributeBlocks,
                                               rootRecord.dataLength, rootRecord.extent, rootRecord.extent, 0}};
        // Depth first with an explicit stack: no recursion for a deep tree
        // to exhaust, and ReserveDirectory has made sure no directory comes
        // twice.
        while (!pending.empty()) {
            const PendingDirectory dir = pending.back();
            pending.pop_back();
            const size_t firstChild = pending.size();
            const Mark mark = MarkNow(tree);
            if (!WalkDirectory(dir, pending)) {
                // The root, or any directory of the Joliet tree (left out
                // whole), or a problem of the whole tree: no tree.
                if (dir.entry == 0 || tree.joliet || OfTheWholeTree(why))
                    return false;
                // Below a damaged directory nothing is known, and nothing of
                // what its records said is kept.
                RollBack(tree, mark);
                pending.resize(firstChild);
                unreadable.push_back({dir.entry, why, whyBlock});
                ClearProblem();
                continue;
            }
            MarkVersions(tree.entries, mark.entries);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
        }
        for (IsoEntry &e : tree.entries)
            if (!e.directory && !ClaimFile(static_cast<uint32_t>(&e - tree.entries.data()), e))
                return false;
        return true;
    }

    // What a directory's walk adds, to take back when it fails part-way.
    struct Mark {
        size_t entries, skipped, structures, reserved, unreadable;
    };
    Mark MarkNow(const Tree &tree) const
    {
        return {tree.entries.size(), tree.skipped.size(), structures.size(), reservedOrder_.size(), unreadable.size()};
    }
    void RollBack(Tree &tree, const Mark &mark)
    {
        tree.entries.resize(mark.entries);
        tree.skipped.resize(mark.skipped);
        structures.resize(mark.structures);
        for (size_t i = mark.reserved; i < reservedOrder_.size(); ++i)
            directories_.erase(reservedOrder_[i]);
        reservedOrder_.resize(mark.reserved);
        unreadable.resize(mark.unreadable);
    }

    // The files of one directory (its entries from `first` on) that share a
    // name: each path carries its version, and only the highest is latest.
    static void MarkVersions(std::vector<IsoEntry> &entries, size_t first)
    {
        std::map<std::string, std::vector<size_t>> byName;
        for (size_t i = first; i < entries.size(); ++i)
            if (!entries[i].directory)
                byName[entries[i].name].push_back(i);
        for (const auto &[name, same] : byName) {
            if (same.size() < 2)
                continue;
            uint32_t highest = 0;
            for (size_t i : same)
                highest = std::max(highest, entries[i].version);
            for (size_t i : same) {
                entries[i].versioned = true;
                entries[i].latest = entries[i].version == highest;
            }
        }
    }

    bool WalkDirectory(const PendingDirectory &dir, std::vector<PendingDirectory> &pending)
    {
        uint8_t block[ISO_BLOCK_SIZE];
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
                const IsoProblem parsed = ParseRecord(block + offset, room - offset, r);
                if (parsed != IsoProblem::NONE)
                    return Fail(parsed, at);
                const uint32_t recordOffset = offset;
                offset += block[offset];
                ++records_;
                if (!ClaimSystemUse(dir, r, index))
                    return false;
                if (index++ < 2) {
                    if (!IsDotRecord(dir, r, index))
                        return Fail(IsoProblem::DAMAGED_DOTS, at);
                    continue;
                }
                if (!AddRecord(dir, r, at, recordOffset, continued, pending))
                    return why == IsoProblem::NONE ? Fail(IsoProblem::DAMAGED_RECORD, at) : false;
            }
        }
        if (index < 2)
            return Fail(IsoProblem::DAMAGED_DOTS, dir.dataStart);
        if (continued != UINT32_MAX)
            return Fail(IsoProblem::UNFINISHED_FILE, dir.dataStart);
        return true;
    }

    // The first record of the tree (the root's ".") tells whether SUSP is in
    // use; then every record's continuation areas are claimed.
    bool ClaimSystemUse(const PendingDirectory &dir, const Record &r, uint32_t index)
    {
        uint32_t suspFrom = suspSkip_;
        if (dir.entry == 0 && index == 0) {
            susp_ = SuspInUse(r, suspSkip_);
            suspFrom = 0;
        }
        return !susp_ || ClaimContinuation(r, suspFrom);
    }

    // Record index (1 or 2) of a directory is "." or "..": the directory
    // itself or its parent.
    bool IsDotRecord(const PendingDirectory &dir, const Record &r, uint32_t index) const
    {
        const uint32_t expect = index == 1 ? dir.recordExtent : dir.parentExtent;
        return r.idLength == 1 && r.id[0] == index - 1 && (r.flags & FLAG_DIRECTORY) &&
               (r.extent == expect || SelfAsParent(dir, r, index));
    }

    // Writers in use (libisofs 1.5) record a Joliet directory's ".." as the
    // directory itself; nothing else relies on it, so it is let through.
    bool SelfAsParent(const PendingDirectory &dir, const Record &r, uint32_t index) const
    {
        return walking_->joliet && index == 2 && r.extent == dir.recordExtent;
    }

    // The continuation area of the record's CE entry (at most one a field),
    // when its both-byte-order fields agree and its offset lies inside its
    // first block; the area itself is not read.
    bool ClaimContinuation(const Record &r, uint32_t from)
    {
        bool ok = true;
        ForEachSuspEntry(r, from, [&](const uint8_t *e) {
            if (e[0] != 'C' || e[1] != 'E')
                return true;
            uint32_t block, offset, length;
            if (e[2] >= SUSP_CE_SIZE && Both32(e + 4, block) && Both32(e + 12, offset) && Both32(e + 20, length) &&
                offset < ISO_BLOCK_SIZE && length > 0) {
                ++continuations_;
                ok = Claim(structures, IsoArea::ROCK_RIDGE, 0, block, (uint64_t(offset) + length - 1) / ISO_BLOCK_SIZE + 1);
            }
            return false;
        });
        return ok;
    }

    bool AddRecord(const PendingDirectory &dir, const Record &r, uint32_t recordBlock, uint32_t recordOffset,
                   uint32_t &continued, std::vector<PendingDirectory> &pending)
    {
        std::vector<IsoEntry> &entries = walking_->entries;
        std::string name;
        uint32_t version = 0;
        const NameVerdict verdict = FileName(r, walking_->joliet, name, version);
        if (verdict == NameVerdict::UNREADABLE)
            return Fail(IsoProblem::UNREADABLE_NAME, recordBlock);
        if (verdict == NameVerdict::UNUSABLE) {
            // A name a mastering tool let through, or one made to climb out
            // of a folder: the record (and what lies below it) is left out
            // of the tree, and kept so that a reader can say so. Part of a
            // file in several extents cannot be left out alone.
            if (continued != UINT32_MAX || (r.flags & FLAG_MULTI_EXTENT))
                return false;
            walking_->skipped.push_back({dir.entry, name, (r.flags & FLAG_DIRECTORY) != 0});
            return true;
        }
        const IsoExtent extent{r.extent,    r.dataLength, r.attributeBlocks, r.unitSize,
                               r.gapSize, recordBlock,  static_cast<uint16_t>(recordOffset)};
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
            e.version = version;
            e.directory = (r.flags & FLAG_DIRECTORY) != 0;
            if (r.hasXa) {
                e.xaAttributes = r.xa;
                e.form = (r.xa & XA_CDDA) ? IsoForm::CDDA : (r.xa & XA_FORM2) ? IsoForm::FORM2 : IsoForm::FORM1;
                e.interleaved = (r.xa & XA_INTERLEAVED) != 0;
            }
            e.size = r.dataLength;
            std::copy(r.date, r.date + e.date.size(), e.date.begin());
            e.extents.push_back(extent);
            entries.push_back(std::move(e));
            const uint32_t entry = static_cast<uint32_t>(entries.size() - 1);
            if (entries[entry].directory) {
                if (dir.depth + 1 > ISO_MAX_DEPTH)
                    return Fail(IsoProblem::TOO_DEEP, recordBlock);
                if (ReserveDirectory(r, entry)) {
                    pending.push_back({entry, r.extent + r.attributeBlocks, r.dataLength, r.extent,
                                       dir.recordExtent, dir.depth + 1});
                } else if (walking_->joliet || OfTheWholeTree(why)) {
                    return false;
                } else {
                    // A directory of the primary tree whose extent cannot be
                    // read: listed, with nothing below it.
                    unreadable.push_back({entry, why, whyBlock});
                    ClearProblem();
                }
            }
            continued = entry;
        }
        if (!(r.flags & FLAG_MULTI_EXTENT))
            continued = UINT32_MAX;
        return true;
    }

    // A Joliet file whose every extent is a primary tree's file's: the
    // same file under its other name, already claimed.
    bool NamedByPrimary(const IsoEntry &file) const
    {
        for (const IsoExtent &x : file.extents)
            if (!primaryExtents_.count({x.block, x.dataLength}))
                return false;
        return true;
    }

    // The claims of a file's extents, in file order: its extended attribute
    // records, then its data, unit by unit when it is interleaved.
    bool ClaimFile(uint32_t entry, const IsoEntry &file)
    {
        if (walking_->joliet && NamedByPrimary(file))
            return true;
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
    bool hasJoliet_ = false;      // a sound Joliet descriptor was read
    Tree *walking_ = nullptr;  // the tree being walked
    bool susp_ = false;           // the tree walked uses SUSP
    uint32_t suspSkip_ = 0;       //   and its entries start this far into each field
    uint64_t records_ = 0, continuations_ = 0;
    std::map<uint32_t, uint64_t> directories_;  // first block -> one past the last, of both trees
    std::vector<uint32_t> reservedOrder_;       // its keys in the order reserved
    std::set<std::pair<uint32_t, uint32_t>> primaryExtents_;  // block and length of each primary file extent
};

std::string PathIn(const std::vector<IsoEntry> &entries, uint32_t entry)
{
    if (entry >= entries.size() || entry == 0)
        return "/";
    // Depth is bounded by ISO_MAX_DEPTH, and parents come before children.
    std::vector<const IsoEntry *> names;
    for (uint32_t e = entry; e != 0 && names.size() <= ISO_MAX_DEPTH + 1u; e = entries[e].parent)
        names.push_back(&entries[e]);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += '/';
        path += (*it)->name;
        if ((*it)->versioned) {
            path += ';';
            path += std::to_string((*it)->version);
        }
    }
    return path;
}

} // namespace

std::string IsoMap::PathOf(uint32_t entry) const
{
    return PathIn(entries_, entry);
}

std::string IsoMap::JolietPathOf(uint32_t entry) const
{
    return PathIn(jolietEntries_, entry);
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
    const std::vector<IsoEntry> &tree = c.joliet ? jolietEntries_ : entries_;
    if (IsoAreaHasPath(c.area))
        where.path = PathIn(tree, c.entry);
    if (c.area == IsoArea::FILE) {
        const IsoEntry &e = tree[c.entry];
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
        map.why_ = walker.why;
        map.problemBlock_ = walker.whyBlock;
        return map;
    }
    map.unreadable_ = std::move(walker.unreadable);
    map.found_ = true;
    map.entries_ = std::move(walker.primary.entries);
    map.jolietEntries_ = std::move(walker.joliet.entries);
    map.skipped_ = std::move(walker.primary.skipped);
    map.jolietSkipped_ = std::move(walker.joliet.skipped);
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
