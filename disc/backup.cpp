#include "disc/backup.h"

#include <dravonis/codec.h>

#include "disc/cue_files.h"
#include "disc/new_file.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const char MAGIC_V1[8] = {'D', 'R', 'A', 'V', 'B', 'A', 'K', '1'};
const char MAGIC_V2[8] = {'D', 'R', 'A', 'V', 'B', 'A', 'K', '2'};
enum {
    HEADER_SIZE = 24,
    RECORD_SIZE_V1 = 4 + CD_SECTOR_SIZE,
    RECORD_SIZE = 4 + 4 + CD_SECTOR_SIZE + 4,
    RECORD_SECTOR_V1 = 4,
    RECORD_SECTOR = 8
};

void PutLe(uint8_t *at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t *at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

bool ReadSectorAt(ImageHandle image, int64_t offset, uint8_t *sector)
{
    return SeekImageFile(image, offset) == 0 && ReadImageFile(image, sector, CD_SECTOR_SIZE) == CD_SECTOR_SIZE;
}

bool ReadSector(ImageHandle image, uint32_t first, uint32_t address, uint8_t *sector)
{
    return ReadSectorAt(image, SectorOffsetIn(first, address), sector);
}

// One record of a backup as read, and where its sector lies in the image.
struct Record {
    uint32_t address;
    int64_t offset;
    uint32_t rewrittenCrc;  // the second format only
    const uint8_t *original;
};

BackupFailure Problem(BackupProblem problem, uint64_t address = 0)
{
    BackupFailure failure;
    failure.problem = problem;
    failure.address = address;
    return failure;
}

// Reads and checks a backup's header against an image of imageSize bytes:
// its format, its checksum, the image's size, and the file's size for the
// count of records it gives.
BackupFailure ReadBackupHeader(ImageHandle in, int64_t imageSize, bool &oldFormat, uint64_t &count)
{
    uint8_t header[HEADER_SIZE];
    const int64_t fileSize = ImageFileSize(in);
    if (SeekImageFile(in, 0) != 0 || fileSize < 0)
        return Problem(BackupProblem::BACKUP_READ);
    const int n = ReadImageFile(in, header, HEADER_SIZE);
    if (n < 0)
        return Problem(BackupProblem::BACKUP_READ);
    // A first-format backup is one only with its zero field: anything else
    // is no backup, and never said to be restored as it stands.
    const bool first = n == HEADER_SIZE && std::memcmp(header, MAGIC_V1, 8) == 0;
    if (n != HEADER_SIZE || (!first && std::memcmp(header, MAGIC_V2, 8) != 0) || (first && GetLe(header + 20, 4) != 0))
        return Problem(BackupProblem::NOT_BACKUP);
    oldFormat = first;
    if (!oldFormat && GetLe(header + 20, 4) != Crc32(header, 20))
        return Problem(BackupProblem::CHECKSUM);
    if (static_cast<int64_t>(GetLe(header + 8, 8)) != imageSize)
        return Problem(BackupProblem::OTHER_SIZE);
    count = GetLe(header + 16, 4);
    // The size must be what the header says before a record is read: a
    // damaged count never leads far into a file.
    const uint64_t recordSize = oldFormat ? RECORD_SIZE_V1 : RECORD_SIZE;
    if (static_cast<uint64_t>(fileSize) != HEADER_SIZE + count * recordSize)
        return Problem(BackupProblem::DAMAGED);
    return {};
}

// Reads the next record, checked: its checksum, its address above the
// previous one, its sector inside the image where offsetOf puts it.
BackupFailure ReadRecord(ImageHandle in, int64_t imageSize, const std::function<int64_t(uint32_t)> &offsetOf,
                         bool oldFormat, uint64_t &previous, uint8_t *record, Record &r)
{
    const int recordSize = oldFormat ? RECORD_SIZE_V1 : RECORD_SIZE;
    const int got = ReadImageFile(in, record, recordSize);
    if (got < 0)
        return Problem(BackupProblem::BACKUP_READ);
    if (got != recordSize)
        return Problem(BackupProblem::DAMAGED);
    if (!oldFormat && GetLe(record + RECORD_SIZE - 4, 4) != Crc32(record, RECORD_SIZE - 4))
        return Problem(BackupProblem::CHECKSUM);
    const uint64_t address = GetLe(record, 4);
    if (address < 150 || address <= previous)
        return Problem(BackupProblem::DAMAGED);
    const int64_t offset = offsetOf(static_cast<uint32_t>(address));
    if (offset < 0 || offset + CD_SECTOR_SIZE > imageSize)
        return Problem(BackupProblem::OUTSIDE_TRACKS, address);
    previous = address;
    r = {static_cast<uint32_t>(address), offset, oldFormat ? 0 : static_cast<uint32_t>(GetLe(record + 4, 4)),
         record + (oldFormat ? RECORD_SECTOR_V1 : RECORD_SECTOR)};
    return {};
}

// Reads an open backup file from start to end, checking every record
// against an image of imageSize bytes and handing each to visit, which
// returns NONE to go on. NONE as the result means the whole file is sound
// (and every visit agreed).
BackupFailure ReadBackup(ImageHandle in, int64_t imageSize, const std::function<int64_t(uint32_t)> &offsetOf,
                         bool &oldFormat, const std::function<BackupFailure(const Record &)> &visit)
{
    uint64_t count = 0;
    BackupFailure problem = ReadBackupHeader(in, imageSize, oldFormat, count);
    uint64_t previous = 0;
    uint8_t record[RECORD_SIZE];
    for (uint64_t i = 0; i < count && problem.problem == BackupProblem::NONE; ++i) {
        Record r{};
        problem = ReadRecord(in, imageSize, offsetOf, oldFormat, previous, record, r);
        if (problem.problem == BackupProblem::NONE)
            problem = visit(r);
    }
    return problem;
}

// The backup's file, new: refused when backupPath is taken (by anything:
// a backup is never written over), else its temporary file beside it.
OpenFailure FileOfBackup(const std::string &backupPath, ImageHandle image, NewFile &file)
{
    uint64_t size = 0;
    if (InspectPath(backupPath, size) == PathKind::FOLDER)
        return OPEN_FOLDER;
    FileIdentity there;
    if (PathFileIdentity(backupPath.c_str(), &there) == 0 || IsLink(backupPath))
        return OPEN_EXISTS;
    return CreateNewFileFor(backupPath, image, file);
}

// A problem with the image file, not the backup.
BackupFailure ImageProblem(BackupProblem problem, uint64_t address = 0)
{
    BackupFailure failure = Problem(problem, address);
    failure.aboutImage = true;
    return failure;
}

// The header of a backup of count records, of an image of imageSize bytes.
bool WriteHeader(ImageHandle out, int64_t imageSize, size_t count)
{
    uint8_t header[HEADER_SIZE] = {};
    std::memcpy(header, MAGIC_V2, 8);
    PutLe(header + 8, static_cast<uint64_t>(imageSize), 8);
    PutLe(header + 16, count, 4);
    PutLe(header + 20, Crc32(header, 20), 4);
    return WriteImageFile(out, header, HEADER_SIZE) == HEADER_SIZE;
}

// The record of one planned write: the sector as it is now, and the
// CRC-32 of what the write will put there.
bool MakeRecord(ImageHandle image, uint32_t fileFirstAddress, const PlannedWrite &write, uint8_t *record)
{
    uint8_t *original = record + RECORD_SECTOR;
    if (write.address < fileFirstAddress || !ReadSector(image, fileFirstAddress, write.address, original))
        return false;
    // What the repair will write there, as the engine's rewrite makes it
    // (regenerated or corrected); a sector it will refuse keeps its bytes.
    uint32_t writtenCrc = write.writtenCrc;
    if (!write.replaced) {
        uint8_t rebuilt[CD_SECTOR_SIZE];
        std::memcpy(rebuilt, original, CD_SECTOR_SIZE);
        const ImageLayout layout{fileFirstAddress, fileFirstAddress, UINT64_MAX, write.kind};
        PrepareRewrite(rebuilt, layout, write.address, write.rewrite, write.expect);
        writtenCrc = Crc32(rebuilt, CD_SECTOR_SIZE);
    }
    PutLe(record, write.address, 4);
    PutLe(record + 4, writtenCrc, 4);
    PutLe(record + RECORD_SIZE - 4, Crc32(record, RECORD_SIZE - 4), 4);
    return true;
}

// The header and a record for each planned write, to out.
BackupFailure WriteRecords(ImageHandle image, uint32_t fileFirstAddress, int64_t imageSize,
                           const std::vector<PlannedWrite> &writes, ImageHandle out,
                           const std::function<bool()> &stopRequested)
{
    if (!WriteHeader(out, imageSize, writes.size()))
        return Problem(BackupProblem::BACKUP_WRITE);
    for (const PlannedWrite &write : writes) {
        // A large backup takes a while: a stop request is answered here,
        // and a backup of a repair that will not run is no use to anyone.
        if (stopRequested())
            return Problem(BackupProblem::STOPPED);
        uint8_t record[RECORD_SIZE];
        if (!MakeRecord(image, fileFirstAddress, write, record))
            return ImageProblem(BackupProblem::IMAGE_READ, write.address);
        if (WriteImageFile(out, record, RECORD_SIZE) != RECORD_SIZE)
            return Problem(BackupProblem::BACKUP_WRITE);
    }
    return {};
}

// The whole backup given its name. The name too must survive a power cut,
// or the backup is lost with it.
BackupFailure PlaceBackup(NewFile &file)
{
    const PlaceResult placed = PlaceNewFile(file);
    if (placed == PlaceResult::EXISTS) {
        BackupFailure failure = Problem(BackupProblem::CREATE_FAILED);
        failure.open = OPEN_EXISTS;
        return failure;
    }
    if (placed != PlaceResult::PLACED && placed != PlaceResult::PLACED_TWICE)
        return Problem(BackupProblem::BACKUP_WRITE);
    return {};
}

// The backup file opened for reading: refused when it is the image itself.
BackupFailure OpenBackup(ImageHandle image, const std::string &backupPath, ImageHandle &in)
{
    FileIdentity imageIdentity, backupIdentity;
    if (ImageFileIdentity(image, &imageIdentity) == 0 && PathFileIdentity(backupPath.c_str(), &backupIdentity) == 0 &&
        imageIdentity == backupIdentity)
        return Problem(BackupProblem::IS_IMAGE);
    OpenFailure why = OPEN_OK;
    in = OpenExistingFile(backupPath.c_str(), FILE_READ_SHARED, &why);
    if (in != INVALID_IMAGE_HANDLE)
        return {};
    BackupFailure failure = Problem(BackupProblem::OPEN_FAILED);
    failure.open = why;
    return failure;
}

// Whether the image's sector of a record is as the repair left it:
// rewritten by it, or never reached by it. Either way the backup's bytes
// are what belongs there.
BackupFailure AsTheRepairLeft(ImageHandle image, const Record &r)
{
    uint8_t now[CD_SECTOR_SIZE];
    if (!ReadSectorAt(image, r.offset, now))
        return ImageProblem(BackupProblem::IMAGE_READ, r.address);
    if (Crc32(now, CD_SECTOR_SIZE) == r.rewrittenCrc || std::memcmp(now, r.original, CD_SECTOR_SIZE) == 0)
        return {};
    return ImageProblem(BackupProblem::CHANGED, r.address);
}

// The first pass: every record sound and, unless force or a backup of the
// first format (which has no checksums to tell), its sector as the repair
// left it. Counts the records.
BackupFailure CheckBackup(ImageHandle image, ImageHandle in, int64_t size,
                          const std::function<int64_t(uint32_t)> &offsetOf, bool force, const RestoreSteps &steps,
                          RestoreReport &report)
{
    return ReadBackup(in, size, offsetOf, report.oldFormat, [&](const Record &r) {
        ++report.records;
        if (steps.stopRequested())
            return Problem(BackupProblem::STOPPED);
        return force || report.oldFormat ? BackupFailure{} : AsTheRepairLeft(image, r);
    });
}

// The second pass: each record written back in place. Each goes through
// the guarded write: a torn write puts the bytes it met back, so that a
// second restore still recognises every sector and finishes the job.
BackupFailure PutBack(ImageHandle image, ImageHandle in, int64_t size, const std::function<int64_t(uint32_t)> &offsetOf,
                      const RestoreSteps &steps, RestoreReport &report)
{
    BackupFailure problem = ReadBackup(in, size, offsetOf, report.oldFormat, [&](const Record &r) {
        if (steps.stopRequested())
            return Problem(BackupProblem::STOPPED);
        uint8_t now[CD_SECTOR_SIZE];
        if (!ReadSectorAt(image, r.offset, now) || !WriteSectorInPlace(image, r.offset, r.original, now))
            return ImageProblem(BackupProblem::IMAGE_WRITE, r.address);
        report.restored.push_back(r.address);
        return steps.onRestored(r.address) ? BackupFailure{} : Problem(BackupProblem::STOPPED);
    });
    if (problem.problem == BackupProblem::NONE || problem.problem == BackupProblem::STOPPED)
        return problem;
    // Whatever stopped it, some sectors may be back; any other failure
    // means the backup changed under the restore.
    problem.someRestored = !report.restored.empty();
    if (problem.problem != BackupProblem::IMAGE_WRITE && problem.problem != BackupProblem::BACKUP_READ)
        problem.problem = BackupProblem::BACKUP_READ;
    return problem;
}

} // namespace

bool WriteBackup(ImageHandle image, uint32_t fileFirstAddress, const std::vector<PlannedWrite> &writes,
                 const std::string &backupPath, const std::function<bool()> &stopRequested, BackupFailure &failure)
{
    const int64_t size = ImageFileSize(image);
    if (size < 0) {
        failure = ImageProblem(BackupProblem::IMAGE_SIZE);
        return false;
    }
    // Written under a temporary name and given its own once whole: a
    // backup cut short by a kill or a size limit never takes the name that
    // a restore would trust (nor blocks the next repair's --backup).
    NewFile file;
    const OpenFailure why = FileOfBackup(backupPath, image, file);
    if (why != OPEN_OK) {
        failure = Problem(BackupProblem::CREATE_FAILED);
        failure.open = why;
        return false;
    }
    failure = WriteRecords(image, fileFirstAddress, size, writes, file.handle, stopRequested);
    if (failure.problem != BackupProblem::NONE) {
        DiscardNewFileFor(file);
        return false;
    }
    failure = PlaceBackup(file);
    return failure.problem == BackupProblem::NONE;
}

bool RestoreBackup(ImageHandle image, const std::function<int64_t(uint32_t)> &offsetOf, const std::string &backupPath,
                   bool force, const RestoreSteps &steps, RestoreReport &report, BackupFailure &failure)
{
    const int64_t size = ImageFileSize(image);
    if (size < 0) {
        failure = ImageProblem(BackupProblem::IMAGE_SIZE);
        return false;
    }
    ImageHandle in = INVALID_IMAGE_HANDLE;
    failure = OpenBackup(image, backupPath, in);
    if (failure.problem != BackupProblem::NONE)
        return false;
    // First the whole file is checked, and the image against it; then it is
    // read again to write: a damaged backup, or one of another image, never
    // gets half-way into the image.
    const BackupFailure checked = CheckBackup(image, in, size, offsetOf, force, steps, report);
    const BackupFailure problem =
        checked.problem == BackupProblem::NONE ? PutBack(image, in, size, offsetOf, steps, report) : checked;
    CloseImageFile(in);
    report.stopped = problem.problem == BackupProblem::STOPPED;
    if (!report.stopped)
        failure = problem;
    return problem.problem == BackupProblem::NONE;
}
