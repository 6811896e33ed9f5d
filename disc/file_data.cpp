// A file's bytes and a track's user data out of the image, each sector
// checked by its codes and restored from its parity only where it fails.
#include "disc/file_data.h"

#include "disc/disc.h"

#include <algorithm>
#include <cstring>

namespace {

// Sectors read at once: few calls, little memory.
enum { READ_BLOCK_SECTORS = 64 };

enum class Verdict { CLEAN, CORRECTED, FORM2, UNRESTORABLE, FORM2_DAMAGED };

bool PassesCodes(const uint8_t *sector, uint32_t address, int kind)
{
    return IsSectorOfKind(sector, kind) &&
           (kind == SECTOR_MODE1 ? VerifyMode1Sector(sector, static_cast<int>(address))
                                 : VerifyForm1Sector(sector, static_cast<int>(address))) != 0;
}

// A Mode 2 sector whose subheader copies agree and say Form 2.
bool IsForm2Sector(const uint8_t *sector)
{
    const uint8_t *sub = sector + CD_SUBHEADER_OFFSET;
    return sector[CD_MODE_OFFSET] == 2 && std::memcmp(sub, sub + 4, 4) == 0 && (sub[2] & 0x20) != 0;
}

// A sector the file system places in a Form 2 file, read where 2048 bytes
// of data are asked for (an ISO image): its frame put right as its Form 2
// EDC confirms it, and then a Form 2 sector; else damage that no parity can
// restore (a Form 2 file's own), or Form 1 damage in an interleaved file.
Verdict CheckForm2Frame(uint8_t *sector, uint32_t address, SectorExpectation expect)
{
    uint8_t restored[CD_SECTOR_SIZE];
    unsigned reasons = 0;
    if (RestoreForm2Frame(sector, address, true, restored, &reasons) > 0 && Form2EdcOf(restored) != FORM2_EDC_WRONG) {
        std::memcpy(sector, restored, CD_SECTOR_SIZE);
        return Verdict::FORM2;
    }
    return expect == EXPECT_FORM2 ? Verdict::FORM2_DAMAGED : Verdict::UNRESTORABLE;
}

// A sector that should carry 2048 bytes of data (a Form 1 file's, an ISO
// image's): restored in place where its codes fail and its parity allows.
// A sound Form 2 sector is one, and says so; a damaged one is damage.
Verdict CheckForm1Data(uint8_t *sector, uint32_t address, int kind, SectorExpectation expect)
{
    if (PassesCodes(sector, address, kind))
        return Verdict::CLEAN;
    if (kind == SECTOR_MODE2_FORM1 && IsForm2Sector(sector) && !IsFillSector(sector) &&
        Form2EdcOf(sector) != FORM2_EDC_WRONG)
        return Verdict::FORM2;
    uint8_t data[ISO_BLOCK_SIZE];
    const size_t at = UserDataOffset(kind);
    std::memcpy(data, sector + at, ISO_BLOCK_SIZE);
    if (MakeSectorSound(sector, address, kind, expect))
        return std::memcmp(data, sector + at, ISO_BLOCK_SIZE) != 0 ? Verdict::CORRECTED : Verdict::CLEAN;
    // A Form 2 sector that had lost its form bit is itself again.
    if (kind == SECTOR_MODE2_FORM1 && IsForm2WithLostFormBit(sector)) {
        RestoreForm2Subheader(sector);
        return Verdict::FORM2;
    }
    if (kind == SECTOR_MODE2_FORM1 && (expect & EXPECT_FORM2) != 0)
        return CheckForm2Frame(sector, address, expect);
    return Verdict::UNRESTORABLE;
}

// A sector of a Form 2 or mixed file (expect): a Form 1 sector as above,
// a Form 2 one by its own EDC where it has one, its frame put right as the
// scan's rewrite puts it (no parity to restore its data from).
Verdict CheckXaSector(uint8_t *sector, uint32_t address, SectorExpectation expect)
{
    if (IsFillSector(sector))
        return Verdict::UNRESTORABLE;
    if (IsForm2Sector(sector) && std::memcmp(sector, SyncPattern, CD_SYNC_SIZE) == 0 &&
        Form2EdcOf(sector) != FORM2_EDC_WRONG)
        return Verdict::CLEAN;
    if (PassesCodes(sector, address, SECTOR_MODE2_FORM1))
        return Verdict::CLEAN;
    uint8_t copy[CD_SECTOR_SIZE];
    std::memcpy(copy, sector, CD_SECTOR_SIZE);
    const ImageLayout layout{ISO_FIRST_ADDRESS, 0, UINT64_MAX, SECTOR_MODE2_FORM1};
    const bool form1 = IsForm1Sector(sector) && !TakenAsForm2(sector, expect, DiagnoseSector(sector, address,
                                                                                      SECTOR_MODE2_FORM1, nullptr));
    if (PrepareRewrite(copy, layout, address, REWRITE_CORRECT, expect)) {
        const bool sound = IsForm1Sector(copy) ? PassesCodes(copy, address, SECTOR_MODE2_FORM1)
                                               : Form2EdcOf(copy) != FORM2_EDC_WRONG;
        if (sound) {
            const bool changed = std::memcmp(copy + CD_FORM1_DATA_OFFSET, sector + CD_FORM1_DATA_OFFSET,
                                             size_t{CD_SECTOR_SIZE} - CD_FORM1_DATA_OFFSET) != 0;
            std::memcpy(sector, copy, CD_SECTOR_SIZE);
            return changed && IsForm1Sector(copy) ? Verdict::CORRECTED : Verdict::CLEAN;
        }
    }
    return form1 ? Verdict::UNRESTORABLE : Verdict::FORM2_DAMAGED;
}

// What each sector of a reading gives, and how it is checked.
enum class Shape {
    FORM1,  // 2048 bytes of data (the last sector of a part: what the size leaves)
    XA,     // bytes 16..2351
    AUDIO,  // the whole sector, unchecked
    RAW     // the whole sector, checked (and restored) by the file's form
};

// A whole sector's output.
uint32_t BytesOf(Shape shape)
{
    return shape == Shape::FORM1 ? uint32_t{ISO_BLOCK_SIZE} : shape == Shape::XA ? XA_SECTOR_BYTES : uint32_t{CD_SECTOR_SIZE};
}

// A run of sectors in a row on the disc, and the output bytes of its last.
struct Run {
    uint64_t first = 0;
    uint64_t count = 0;
    uint32_t lastBytes = 0;  // 0: a whole sector of the shape
};

class Reader {
public:
    Reader(const SectorSource &source, Shape shape, SectorExpectation expect, DataSink &sink)
        : source_(source), shape_(shape), expect_(expect), xa_(expect == EXPECT_FORM2 || expect == EXPECT_MIXED),
          sink_(sink), sectors_(size_t{READ_BLOCK_SECTORS} * CD_SECTOR_SIZE),
          out_(size_t{READ_BLOCK_SECTORS} * CD_SECTOR_SIZE)
    {
    }
    // A track's data read as 2048 bytes a sector, with what the file system
    // places at each address (a Form 2 file's sector is one, not damage).
    Reader(const SectorSource &source, const ExpectedSectors &placed, DataSink &sink)
        : Reader(source, Shape::FORM1, EXPECT_NONE, sink)
    {
        placed_ = placed;
    }

    // False once the reading has ended (an error, a stop, the image's end).
    bool Read(const Run &run)
    {
        for (uint64_t done = 0; done < run.count && !ended_;) {
            if (sink_.StopRequested()) {
                End(DataStatus::STOPPED);
                break;
            }
            const uint64_t first = run.first + done;
            uint64_t count = std::min<uint64_t>(run.count - done, READ_BLOCK_SECTORS);
            if (first < source_.fileFirstAddress || first >= source_.end) {
                pastImage_ = true;
                break;
            }
            count = std::min<uint64_t>(count, source_.end - first);
            const int bytes = static_cast<int>(count * CD_SECTOR_SIZE);
            if (ReadImageFileAt(source_.file, SectorOffsetIn(source_.fileFirstAddress, first), sectors_.data(),
                                bytes) != bytes) {
                result_.errorAddress = first;
                End(DataStatus::READ_ERROR);
                break;
            }
            size_t size = 0;
            for (uint64_t i = 0; i < count; ++i) {
                const bool last = done + i + 1 == run.count;
                size += Take(sectors_.data() + i * CD_SECTOR_SIZE, static_cast<uint32_t>(first + i),
                             last ? run.lastBytes : 0, out_.data() + size);
            }
            if (!sink_.Write(out_.data(), size)) {
                End(DataStatus::WRITE_FAILED);
                break;
            }
            done += count;
        }
        return !ended_ && !pastImage_;
    }

    // The result, with the bytes a record promised past the image's end.
    DataResult Finish(uint64_t promised)
    {
        if (pastImage_ && result_.status == DataStatus::DONE && promised > result_.bytes)
            Note(TroubleKind::PAST_IMAGE, result_.bytes, promised - result_.bytes, 0, 0);
        return result_;
    }

private:
    // One sector's output into out; its size.
    size_t Take(uint8_t *sector, uint32_t address, uint32_t lastBytes, uint8_t *out)
    {
        Verdict v = Verdict::CLEAN;
        if (shape_ == Shape::XA || (shape_ == Shape::RAW && xa_))
            v = CheckXaSector(sector, address, expect_);
        else if (shape_ == Shape::FORM1 || shape_ == Shape::RAW)
            v = CheckForm1Data(sector, address, source_.sectorKind,
                               placed_.count != 0 ? placed_.At(address, placedHint_) : expect_);
        const size_t size = lastBytes != 0 ? lastBytes : BytesOf(shape_);
        const size_t from = shape_ == Shape::FORM1 ? UserDataOffset(source_.sectorKind)
                            : shape_ == Shape::XA  ? size_t{CD_SUBHEADER_OFFSET}
                                                   : 0;
        std::memcpy(out, sector + from, size);
        if (v == Verdict::CORRECTED)
            ++result_.corrected;
        else if (v == Verdict::UNRESTORABLE)
            Note(TroubleKind::UNRESTORABLE, result_.bytes, size, address, 1);
        else if (v == Verdict::FORM2_DAMAGED)
            Note(TroubleKind::FORM2_DAMAGED, result_.bytes, size, address, 1);
        else if (v == Verdict::FORM2 && shape_ == Shape::FORM1)
            Note(TroubleKind::FORM2, result_.bytes, size, address, 1);
        result_.bytes += size;
        return size;
    }

    void Note(TroubleKind kind, uint64_t at, uint64_t size, uint64_t address, uint64_t sectors)
    {
        std::vector<DataTrouble> &t = result_.troubles;
        if (!t.empty() && t.back().kind == kind && t.back().endByte == at &&
            t.back().firstAddress + t.back().sectors == address) {
            t.back().endByte += size;
            t.back().sectors += sectors;
            return;
        }
        t.push_back({kind, at, at + size, address, sectors});
    }

    void End(DataStatus status)
    {
        result_.status = status;
        ended_ = true;
    }

    const SectorSource &source_;
    const Shape shape_;
    const SectorExpectation expect_;  // what the file holds; EXPECT_NONE for a track's data
    ExpectedSectors placed_;          // a track's: what each address holds, where known
    size_t placedHint_ = 0;
    const bool xa_;
    DataSink &sink_;
    std::vector<uint8_t> sectors_, out_;
    DataResult result_;
    bool ended_ = false, pastImage_ = false;
};

bool IsXaFile(const IsoEntry &file)
{
    return file.form == IsoForm::FORM2 || file.interleaved;
}

Shape ShapeOf(const IsoEntry &file, FileForm form)
{
    if (form == FileForm::RAW)
        return file.form == IsoForm::CDDA ? Shape::AUDIO : Shape::RAW;
    if (file.form == IsoForm::CDDA)
        return Shape::AUDIO;
    return IsXaFile(file) ? Shape::XA : Shape::FORM1;
}

// The output bytes of one part of a file: a Form 1 part's recorded size,
// else its sectors whole in the shape.
uint64_t ExtentBytes(const IsoExtent &x, Shape shape, bool xa)
{
    return shape == Shape::FORM1 ? x.dataLength : SectorsOfExtent(x.dataLength, xa) * BytesOf(shape);
}

} // namespace

SectorExpectation ExpectationOfEntry(const IsoEntry &entry)
{
    if (entry.directory)
        return EXPECT_FORM1;
    if (entry.form == IsoForm::CDDA)
        return EXPECT_NONE;
    if (entry.interleaved)
        return EXPECT_MIXED;
    return entry.form == IsoForm::FORM2 ? EXPECT_FORM2 : EXPECT_FORM1;
}

bool MakeSectorSound(uint8_t *sector, uint32_t address, int kind, SectorExpectation expect)
{
    if (PassesCodes(sector, address, kind))
        return true;
    uint8_t copy[CD_SECTOR_SIZE];
    std::memcpy(copy, sector, CD_SECTOR_SIZE);
    const ImageLayout layout{ISO_FIRST_ADDRESS, 0, UINT64_MAX, kind};
    if (!PrepareRewrite(copy, layout, address, REWRITE_CORRECT, expect) || !IsSectorOfKind(copy, kind))
        return false;
    std::memcpy(sector, copy, CD_SECTOR_SIZE);
    return true;
}

size_t UserDataOffset(int kind)
{
    return kind == SECTOR_MODE1 ? CD_MODE1_DATA_OFFSET : CD_FORM1_DATA_OFFSET;
}

uint64_t SectorsOfExtent(uint32_t dataLength, bool xa)
{
    if (xa && dataLength % ISO_BLOCK_SIZE != 0) {
        if (dataLength % XA_SECTOR_BYTES == 0)
            return dataLength / XA_SECTOR_BYTES;
        if (dataLength % ISO_FORM2_DATA_SIZE == 0)
            return dataLength / ISO_FORM2_DATA_SIZE;
    }
    return (uint64_t{dataLength} + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE;
}

SectorSource SourceOfTrack(const Disc &disc, const DiscTrack &track)
{
    SectorSource source;
    source.file = disc.files[track.file]->Handle();
    source.fileFirstAddress = track.layout.fileFirstAddress;
    source.sectorKind = track.layout.sectorKind;
    const int64_t size = ImageFileSize(source.file);
    source.end = source.fileFirstAddress + (size > 0 ? static_cast<uint64_t>(size) / CD_SECTOR_SIZE : 0);
    return source;
}

uint64_t FileDataSize(const IsoEntry &file, FileForm form)
{
    const Shape shape = ShapeOf(file, form);
    uint64_t bytes = 0;
    for (const IsoExtent &x : file.extents)
        bytes += ExtentBytes(x, shape, IsXaFile(file));
    return bytes;
}

DataResult ReadFileData(const SectorSource &source, const IsoEntry &file, FileForm form, DataSink &sink)
{
    const Shape shape = ShapeOf(file, form);
    Reader reader(source, shape, ExpectationOfEntry(file), sink);
    uint64_t promised = 0;  // the output bytes of the parts read so far
    bool going = true;
    for (const IsoExtent &x : file.extents) {
        const uint64_t count = SectorsOfExtent(x.dataLength, IsXaFile(file));
        // A Form 1 part ends where its recorded size does.
        const uint32_t tail = shape == Shape::FORM1 && x.dataLength % ISO_BLOCK_SIZE != 0
                                  ? x.dataLength % ISO_BLOCK_SIZE
                                  : 0;
        promised += ExtentBytes(x, shape, IsXaFile(file));
        const uint64_t start = uint64_t{x.block} + x.attributeBlocks + ISO_FIRST_ADDRESS;
        // Units of unitSize sectors, each followed by a gap that is not the file's.
        const uint64_t step = x.unitSize != 0 && x.gapSize != 0 ? x.unitSize : std::max<uint64_t>(count, 1);
        const uint64_t stride = step + (x.unitSize != 0 ? x.gapSize : 0);
        for (uint64_t done = 0; going && done < count; done += step) {
            Run run;
            run.first = start + done / step * stride;
            run.count = std::min(step, count - done);
            run.lastBytes = done + run.count == count ? tail : 0;
            going = reader.Read(run);
        }
        if (!going)
            break;
    }
    return reader.Finish(promised);
}

DataResult ReadUserData(const SectorSource &source, uint64_t first, uint64_t end, DataSink &sink,
                        const ExpectedSectors &placed)
{
    Reader reader(source, placed, sink);
    if (end > first)
        reader.Read(Run{first, end - first, 0});
    return reader.Finish(end > first ? (end - first) * ISO_BLOCK_SIZE : 0);
}

uint32_t VolumeSpaceBlocks(const SectorSource &source)
{
    const uint64_t address = ISO_FIRST_ADDRESS + 16;
    uint8_t sector[CD_SECTOR_SIZE], block[ISO_BLOCK_SIZE];
    if (address < source.fileFirstAddress || address >= source.end ||
        ReadImageFileAt(source.file, SectorOffsetIn(source.fileFirstAddress, address), sector, CD_SECTOR_SIZE) !=
            CD_SECTOR_SIZE)
        return 0;
    CheckForm1Data(sector, static_cast<uint32_t>(address), source.sectorKind, EXPECT_FORM1);
    if (!IsoBlockFromRawSector(sector, block) || block[0] != 1 || std::memcmp(block + 1, "CD001", 5) != 0)
        return 0;
    return block[80] | block[81] << 8 | block[82] << 16 | static_cast<uint32_t>(block[83]) << 24;
}
