// Replacing a file of a disc's file system in place. First the plan: which
// sectors get what, every one of them read and built, every refusal found,
// before anything is written. Then the backup, flushed; then the writes,
// each sector built again from what it holds now, checked against the
// plan, and written through the guarded write.
#include "disc/disc.h"
#include "disc/parse.h"
#include "disc/disc_files.h"
#include "disc/file_data.h"
#include "disc/file_replace.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

enum {
    SUBMODE_AT = 18,            // the submode of the first subheader copy (the second: + 4)
    SUBMODE_FORM2 = 0x20,
    SUBMODE_END_BITS = 0x81,    // end of record (0x01) and end of file (0x80)
    RECORD_SIZE_AT = 10,        // a directory record's data length: little-endian, then big-endian
    RECORD_EXTENT_AT = 2,
    FORM2_EDC_AT = 2348,
    CD_HEADER_END = 16          // sync and header: bytes 0..15
};

uint64_t BlocksFor(uint64_t bytes)
{
    return (bytes + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE;
}

void PutBoth32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
        at[7 - i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t Le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One sector to rewrite: its place, and (from the plan) the CRC-32 of
// what it gets.
struct Step {
    uint32_t address;
    ReplacedRole role;
    uint64_t index;  // DATA, ZEROED: the sector's index in the file
    uint32_t crc;
};

class Replacer {
public:
    Replacer(const DiscTrack &track, ImageHandle image, const ReplacementBytes &bytes, ReplaceResult &result)
        : layout_(track.layout), first_(std::max<uint64_t>(track.firstAddress, track.layout.fileFirstAddress)),
          image_(image), bytes_(bytes), result_(result)
    {
    }

    // Finds the file and its records, and lays out the steps. False, with
    // the refusal in the result, when nothing may be written.
    bool Plan(const IsoMap &map, const FoundEntry &found, bool force, uint64_t imageEnd)
    {
        const std::vector<IsoEntry> &tree = found.joliet ? map.JolietEntries() : map.Entries();
        const IsoEntry &entry = tree[found.entry];
        result_.path = found.joliet ? map.JolietPathOf(found.entry) : map.PathOf(found.entry);
        if (entry.directory)
            return Refuse(ReplaceRefusal::DIRECTORY);
        if (entry.form == IsoForm::CDDA)
            return Refuse(ReplaceRefusal::AUDIO);
        sectorForm_ = entry.form == IsoForm::FORM2 || entry.interleaved;
        if (sectorForm_ && layout_.sectorKind == SECTOR_MODE1)
            return Refuse(ReplaceRefusal::FORM2_ON_MODE1);
        if (!sectorForm_ && entry.extents.size() > 1)
            return Refuse(ReplaceRefusal::MULTI_EXTENT);
        if (!FileSectors(entry, imageEnd))
            return false;
        result_.oldSize = entry.size;
        const uint64_t sectors = sectors_.size();
        result_.bytes = bytes_.size;
        if (sectorForm_) {
            result_.room = sectors * XA_SECTOR_BYTES;
            if (bytes_.size != result_.room)
                return Refuse(ReplaceRefusal::WRONG_SIZE);
            result_.newSize = entry.size;
            result_.dataSectors = sectors;
        } else {
            result_.room = sectors * ISO_BLOCK_SIZE;
            if (bytes_.size > result_.room)
                return Refuse(ReplaceRefusal::TOO_LARGE);
            result_.newSize = bytes_.size;
            result_.dataSectors = BlocksFor(bytes_.size);
            result_.zeroedSectors = sectors - result_.dataSectors;
        }
        if (!Shares(map, found, entry, force) || (!sectorForm_ && !EndBits()))
            return false;
        for (uint64_t i = 0; i < sectors; ++i)
            steps_.push_back({sectors_[i], i < result_.dataSectors ? ReplacedRole::DATA : ReplacedRole::ZEROED, i, 0});
        if (!sectorForm_)
            return DirectorySteps(map, entry, imageEnd);
        return true;
    }

    // Builds every sector once, as the writes will: every refusal the
    // contents can give comes before the first write.
    bool Build(ReplaceObserver &observer)
    {
        for (Step &step : steps_) {
            if (observer.StopRequested())
                return Refuse(ReplaceRefusal::STOPPED);
            uint8_t original[CD_SECTOR_SIZE], sector[CD_SECTOR_SIZE];
            if (!ReadOriginal(step.address, original)) {
                result_.address = step.address;
                return Refuse(ReplaceRefusal::IMAGE_READ);
            }
            const ReplaceRefusal refusal = Make(step, original, sector);
            if (refusal != ReplaceRefusal::NONE)
                return Refuse(refusal);
            step.crc = Crc32(sector, CD_SECTOR_SIZE);
        }
        return true;
    }

    bool Backup(const std::string &path, ReplaceObserver &observer)
    {
        std::vector<PlannedWrite> writes;
        for (const Step &step : steps_)
            writes.push_back({step.address, layout_.sectorKind, REWRITE_REGENERATE, true, step.crc});
        std::sort(writes.begin(), writes.end(),
                  [](const PlannedWrite &a, const PlannedWrite &b) { return a.address < b.address; });
        if (WriteBackup(image_, layout_.fileFirstAddress, writes, path, [&] { return observer.StopRequested(); },
                        result_.backup))
            return true;
        return Refuse(result_.backup.problem == BackupProblem::STOPPED ? ReplaceRefusal::STOPPED
                                                                       : ReplaceRefusal::BACKUP);
    }

    void Write(ReplaceObserver &observer)
    {
        for (const Step &step : steps_) {
            if (observer.StopRequested()) {
                result_.end = ReplaceEnd::STOPPED;
                return;
            }
            result_.address = step.address;
            uint8_t original[CD_SECTOR_SIZE], sector[CD_SECTOR_SIZE];
            if (!ReadOriginal(step.address, original)) {
                result_.end = ReplaceEnd::READ_FAILED;
                return;
            }
            // The image is held, but the new bytes are another file: what
            // goes in must be what the backup recorded.
            const ReplaceRefusal made = Make(step, original, sector);
            if (made == ReplaceRefusal::INPUT_READ) {
                result_.end = ReplaceEnd::INPUT_READ_FAILED;
                return;
            }
            if (made != ReplaceRefusal::NONE || Crc32(sector, CD_SECTOR_SIZE) != step.crc) {
                result_.end = ReplaceEnd::CHANGED;
                return;
            }
            if (!WriteSectorInPlace(image_, SectorOffsetIn(layout_.fileFirstAddress, step.address), sector,
                                    original)) {
                result_.end = ReplaceEnd::WRITE_FAILED;
                return;
            }
            ++result_.written;
            if (!observer.OnWritten({step.address, step.role})) {
                result_.end = ReplaceEnd::STOPPED;
                return;
            }
        }
        result_.address = 0;
    }

private:
    bool Refuse(ReplaceRefusal refusal)
    {
        result_.refusal = refusal;
        return false;
    }

    // From the track's first sector, not only where a scan starts: the
    // directories of a small disc may lie before sector 172.
    bool InTrack(uint64_t address, uint64_t imageEnd) const
    {
        return address >= first_ && address < imageEnd;
    }

    // A sector the replace may rebuild: inside the track, and at an
    // address a header can hold (a BCD minute of 100 or more cannot be).
    bool Writable(uint64_t address, uint64_t imageEnd)
    {
        if (InTrack(address, imageEnd) && address <= LAST_HEADER_ADDRESS)
            return true;
        result_.address = address;
        return Refuse(InTrack(address, imageEnd) ? ReplaceRefusal::PAST_LAST_HEADER : ReplaceRefusal::OUTSIDE_TRACK);
    }

    // The file's sectors in file order, each inside the track.
    bool FileSectors(const IsoEntry &entry, uint64_t imageEnd)
    {
        for (const IsoExtent &x : entry.extents) {
            const uint64_t start = uint64_t(x.block) + x.attributeBlocks + ISO_FIRST_ADDRESS;
            const uint64_t count = SectorsOfExtent(x.dataLength, sectorForm_);
            const bool units = x.unitSize != 0 && x.gapSize != 0;
            for (uint64_t i = 0; i < count; ++i) {
                const uint64_t address =
                    units ? start + i / x.unitSize * (uint64_t(x.unitSize) + x.gapSize) + i % x.unitSize : start + i;
                if (!Writable(address, imageEnd))
                    return false;
                sectors_.push_back(static_cast<uint32_t>(address));
            }
        }
        // Extents that overlap each other: a sector of the file twice.
        std::vector<uint32_t> sorted = sectors_;
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice == sorted.end())
            return true;
        result_.address = *twice;
        return Refuse(ReplaceRefusal::OVERLAPS_STRUCTURE);
    }

    // Whether other names share the file's sectors: another record of its
    // first extent in either tree (its one twin in the other tree aside),
    // or another extent over any of its sectors. Sectors of the file
    // system's own structures are never overwritten.
    bool Shares(const IsoMap &map, const FoundEntry &found, const IsoEntry &entry, bool force)
    {
        bool shared = false;
        for (uint32_t address : sectors_) {
            const IsoLocation at = map.Locate(address);
            if (at.area != IsoArea::FILE) {
                result_.address = address;
                return Refuse(ReplaceRefusal::OVERLAPS_STRUCTURE);
            }
            shared = shared || at.shared;
        }
        if (sectors_.empty())
            return true;  // an empty file shares nothing (writers give empty files one block)
        const uint32_t block = entry.extents.front().block;
        for (bool joliet : {false, true}) {
            const std::vector<IsoEntry> &tree = joliet ? map.JolietEntries() : map.Entries();
            std::vector<std::string> names;
            // A record of no bytes (a Rock Ridge symbolic link, an empty
            // file) holds no sector, whatever block it names.
            for (uint32_t i = 0; i < tree.size(); ++i)
                if (!tree[i].directory && !tree[i].extents.empty() && tree[i].extents.front().block == block &&
                    tree[i].size > 0 && !(joliet == found.joliet && i == found.entry))
                    names.push_back(joliet ? map.JolietPathOf(i) : map.PathOf(i));
            // The file's own tree names it once; the other may name it once.
            if (names.size() > (joliet == found.joliet ? 0u : 1u)) {
                shared = true;
                result_.others.insert(result_.others.end(), names.begin(), names.end());
            }
        }
        return !shared || force || Refuse(ReplaceRefusal::HARD_LINK);
    }

    // The end-of-record and end-of-file bits of the file's last sector, to
    // move to its new last sector (a Mode 2 track's Form 1 file).
    bool EndBits()
    {
        if (layout_.sectorKind != SECTOR_MODE2_FORM1 || sectors_.empty())
            return true;
        uint8_t last[CD_SECTOR_SIZE];
        if (!Framed(sectors_.back(), last))
            return false;
        endBits_ = last[SUBMODE_AT] & SUBMODE_END_BITS;
        return true;
    }

    // The sector of a Form 1 file as read, its frame (the subheader it
    // keeps) confirmed.
    bool Framed(uint32_t address, uint8_t *sector)
    {
        if (!ReadOriginal(address, sector)) {
            result_.address = address;
            return Refuse(ReplaceRefusal::IMAGE_READ);
        }
        if (IsSectorOfKind(sector, layout_.sectorKind) || MakeSectorSound(sector, address, layout_.sectorKind))
            return true;
        result_.address = address;
        return Refuse(ReplaceRefusal::DAMAGED_SECTOR);
    }

    // The directory sectors whose records of the file's extent, in either
    // tree, must get the new size.
    bool DirectorySteps(const IsoMap &map, const IsoEntry &entry, uint64_t imageEnd)
    {
        if (entry.extents.empty())
            return true;
        const uint32_t block = entry.extents.front().block;
        for (bool joliet : {false, true})
            for (const IsoEntry &e : joliet ? map.JolietEntries() : map.Entries())
                if (!e.directory && e.extents.size() == 1 && e.extents.front().block == block &&
                    e.extents.front().dataLength != result_.newSize)
                    records_[e.extents.front().recordBlock + ISO_FIRST_ADDRESS].push_back(
                        e.extents.front().recordOffset);
        for (const auto &[address, offsets] : records_) {
            if (!Writable(address, imageEnd))
                return false;
            steps_.push_back({address, ReplacedRole::DIRECTORY, 0, 0});
            ++result_.directorySectors;
        }
        return true;
    }

    bool ReadOriginal(uint32_t address, uint8_t *sector) const
    {
        return SeekImageFile(image_, SectorOffsetIn(layout_.fileFirstAddress, address)) == 0 &&
               ReadImageFile(image_, sector, CD_SECTOR_SIZE) == CD_SECTOR_SIZE;
    }

    // What the step writes over original.
    ReplaceRefusal Make(const Step &step, const uint8_t *original, uint8_t *sector)
    {
        result_.address = step.address;
        if (step.role == ReplacedRole::DIRECTORY)
            return MakeDirectory(step, original, sector);
        return sectorForm_ ? MakeSectorForm(step, original, sector) : MakeForm1(step, original, sector);
    }

    // New bytes, zeros past their end, the subheader kept with the end
    // bits moved to the new last sector.
    ReplaceRefusal MakeForm1(const Step &step, const uint8_t *original, uint8_t *sector)
    {
        const int kind = layout_.sectorKind;
        uint8_t framed[CD_SECTOR_SIZE];
        std::memcpy(framed, original, CD_SECTOR_SIZE);
        if (!IsSectorOfKind(framed, kind) && !MakeSectorSound(framed, step.address, layout_.sectorKind))
            return ReplaceRefusal::DAMAGED_SECTOR;
        std::memset(sector, 0, CD_SECTOR_SIZE);
        if (kind == SECTOR_MODE2_FORM1) {
            uint8_t subheader[4];
            std::memcpy(subheader, framed + 16, 4);
            if (step.index + 1 == sectors_.size())
                subheader[2] = static_cast<uint8_t>(subheader[2] & ~endBits_);
            if (step.index + 1 == result_.dataSectors)
                subheader[2] = static_cast<uint8_t>(subheader[2] | endBits_);
            std::memcpy(sector + 16, subheader, 4);
            std::memcpy(sector + 20, subheader, 4);
        }
        const uint64_t from = step.index * ISO_BLOCK_SIZE;
        if (from < bytes_.size) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(ISO_BLOCK_SIZE, bytes_.size - from));
            if (!bytes_.read(from, sector + UserDataOffset(kind), count))
                return ReplaceRefusal::INPUT_READ;
        }
        BuildSector(sector, kind, static_cast<int>(step.address));
        return ReplaceRefusal::NONE;
    }

    // A sector of a Form 2 or mixed file is a Mode 2 sector of its own
    // address (the sync pattern, its address and mode 2, what both forms
    // share), or a Form 1 sector its parity restores: never audio, nor a
    // sector of another track's kind.
    static bool IsMode2Sector(const uint8_t *original, uint32_t address)
    {
        uint8_t header[CD_HEADER_END] = {};
        std::memcpy(header, SyncPattern, sizeof SyncPattern);
        WriteSectorHeader(header, SECTOR_MODE2_FORM2, address);
        if (std::memcmp(original, header, CD_HEADER_END) == 0)
            return true;
        uint8_t framed[CD_SECTOR_SIZE];
        std::memcpy(framed, original, CD_SECTOR_SIZE);
        return MakeSectorSound(framed, address, SECTOR_MODE2_FORM1);
    }

    // The 2336 bytes given, with the codes of the form their subheader
    // says; a Form 2 sector whose EDC was zero keeps it zero.
    ReplaceRefusal MakeSectorForm(const Step &step, const uint8_t *original, uint8_t *sector)
    {
        if (!IsMode2Sector(original, step.address))
            return ReplaceRefusal::DAMAGED_SECTOR;
        std::memset(sector, 0, CD_SECTOR_SIZE);
        if (!bytes_.read(step.index * XA_SECTOR_BYTES, sector + 16, XA_SECTOR_BYTES))
            return ReplaceRefusal::INPUT_READ;
        if (std::memcmp(sector + 16, sector + 20, 4) != 0) {
            result_.sector = step.index;
            return ReplaceRefusal::SUBHEADER;
        }
        if (!(sector[SUBMODE_AT] & SUBMODE_FORM2)) {
            BuildSector(sector, SECTOR_MODE2_FORM1, static_cast<int>(step.address));
            return ReplaceRefusal::NONE;
        }
        const uint8_t zero[4] = {};
        const bool wasForm2 = original[15] == 2 && std::memcmp(original + 16, original + 20, 4) == 0 &&
                              (original[SUBMODE_AT] & SUBMODE_FORM2);
        const bool zeroEdc = wasForm2 && std::memcmp(original + FORM2_EDC_AT, zero, 4) == 0;
        BuildSector(sector, SECTOR_MODE2_FORM2, static_cast<int>(step.address));
        if (zeroEdc)
            std::memset(sector + FORM2_EDC_AT, 0, 4);
        return ReplaceRefusal::NONE;
    }

    // The directory sector, corrected where it must be, with the new size
    // in each record of the file's extent.
    ReplaceRefusal MakeDirectory(const Step &step, const uint8_t *original, uint8_t *sector)
    {
        std::memcpy(sector, original, CD_SECTOR_SIZE);
        if (!MakeSectorSound(sector, step.address, layout_.sectorKind))
            return ReplaceRefusal::DAMAGED_DIRECTORY;
        uint8_t *data = sector + UserDataOffset(layout_.sectorKind);
        const uint32_t block = sectors_.empty() ? 0 : sectors_.front() - ISO_FIRST_ADDRESS;
        for (uint16_t offset : records_.at(step.address)) {
            // The record must be where the walk found it, naming the file.
            if (offset + RECORD_SIZE_AT + 8 > ISO_BLOCK_SIZE ||
                (!sectors_.empty() && Le32(data + offset + RECORD_EXTENT_AT) + data[offset + 1] != block))
                return ReplaceRefusal::DAMAGED_DIRECTORY;
            PutBoth32(data + offset + RECORD_SIZE_AT, static_cast<uint32_t>(result_.newSize));
        }
        BuildSector(sector, layout_.sectorKind, static_cast<int>(step.address));
        return ReplaceRefusal::NONE;
    }

    const ImageLayout layout_;
    const uint64_t first_;  // the track's first sector
    const ImageHandle image_;
    const ReplacementBytes &bytes_;
    ReplaceResult &result_;
    bool sectorForm_ = false;
    uint8_t endBits_ = 0;
    std::vector<uint32_t> sectors_;  // the file's, in file order
    std::map<uint32_t, std::vector<uint16_t>> records_;  // directory sector -> offsets of the file's records
    std::vector<Step> steps_;  // in the order they are written
};

} // namespace

bool ReplacementFromFile(ImageHandle file, ReplacementBytes &out)
{
    const int64_t size = ImageFileSize(file);
    if (size < 0)
        return false;
    out.size = static_cast<uint64_t>(size);
    out.read = [file](uint64_t offset, uint8_t *data, size_t count) {
        return SeekImageFile(file, static_cast<int64_t>(offset)) == 0 &&
               ReadImageFile(file, data, static_cast<int>(count)) == static_cast<int>(count);
    };
    return true;
}

ReplaceResult ReplaceFile(Disc &disc, const std::string &path, const ReplacementBytes &bytes,
                          const ReplaceOptions &options, ReplaceObserver &observer)
{
    ReplaceResult result;
    const DiscTrack &track = disc.tracks.front();
    const DiscFile &file = *disc.files[track.file];
    const IsoMap map = file.ReadFiles(track.layout, track.firstAddress, disc.tracks.back().layout.endAddress);
    const int64_t fileSize = ImageFileSize(file.Handle());
    if (fileSize < 0) {
        result.refusal = ReplaceRefusal::IMAGE_READ;
        return result;
    }
    if (!map.Found()) {
        result.refusal = ReplaceRefusal::NO_FILE_SYSTEM;
        result.noFileSystem = map.Why();
        result.noFileSystemBlock = map.ProblemBlock();
        return result;
    }
    const FoundEntry found = FindEntry(map, path);
    if (!found.found) {
        result.refusal = found.ambiguous ? ReplaceRefusal::AMBIGUOUS : ReplaceRefusal::NOT_FOUND;
        return result;
    }
    Replacer replacer(track, file.Handle(), bytes, result);
    if (!replacer.Plan(map, found, options.force, ExaminedEnd(track.layout, fileSize)) || !replacer.Build(observer) ||
        (!options.backupPath.empty() && !replacer.Backup(options.backupPath, observer)))
        return result;
    replacer.Write(observer);
    return result;
}

ReplaceResult ReplaceFileFrom(Disc &disc, const std::string &path, const std::string &inputPath,
                              const ReplaceOptions &options, ReplaceObserver &observer)
{
    ReplaceResult result;
    for (const auto &file : disc.files)
        if (file->IsFileAt(inputPath)) {
            result.refusal = ReplaceRefusal::INPUT_IS_IMAGE;
            return result;
        }
    const ImageHandle in = OpenExistingFile(inputPath.c_str(), FILE_READ_SHARED, &result.inputOpen);
    if (in == INVALID_IMAGE_HANDLE) {
        result.refusal = ReplaceRefusal::INPUT_OPEN;
        return result;
    }
    ReplacementBytes bytes;
    if (ReplacementFromFile(in, bytes))
        result = ReplaceFile(disc, path, bytes, options, observer);
    else
        result.refusal = ReplaceRefusal::INPUT_READ;
    CloseImageFile(in);
    return result;
}

std::vector<bool> FilesWritten(const Disc &disc, const ReplaceResult &result)
{
    std::vector<bool> written(disc.files.size(), false);
    written[disc.tracks.front().file] = result.written > 0;
    return written;
}
