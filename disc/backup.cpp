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

struct CrcTable {
    uint32_t entries[256];
    CrcTable()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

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

// Reads an open backup file from start to end, checking every record
// against an image of imageSize bytes and handing each to visit, which
// returns NONE to go on. NONE as the result means the whole file is sound
// (and every visit agreed).
BackupFailure ReadBackup(ImageHandle in, int64_t imageSize, const std::function<int64_t(uint32_t)> &offsetOf,
                         bool &oldFormat, const std::function<BackupFailure(const Record &)> &visit)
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
    const uint64_t count = GetLe(header + 16, 4);
    const int recordSize = oldFormat ? RECORD_SIZE_V1 : RECORD_SIZE;
    // The size must be what the header says before a record is read: a
    // damaged count never leads far into a file.
    if (static_cast<uint64_t>(fileSize) != HEADER_SIZE + count * static_cast<uint64_t>(recordSize))
        return Problem(BackupProblem::DAMAGED);
    uint64_t previous = 0;
    uint8_t record[RECORD_SIZE];
    for (uint64_t i = 0; i < count; ++i) {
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
        const Record r{static_cast<uint32_t>(address), offset,
                       oldFormat ? 0 : static_cast<uint32_t>(GetLe(record + 4, 4)),
                       record + (oldFormat ? RECORD_SECTOR_V1 : RECORD_SECTOR)};
        const BackupFailure problem = visit(r);
        if (problem.problem != BackupProblem::NONE)
            return problem;
    }
    return {};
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

} // namespace

uint32_t Crc32(const uint8_t *bytes, size_t count)
{
    static const CrcTable table;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool WriteBackup(ImageHandle image, uint32_t fileFirstAddress, const std::vector<PlannedWrite> &writes,
                 const std::string &backupPath, const std::function<bool()> &stopRequested, BackupFailure &failure)
{
    const int64_t size = ImageFileSize(image);
    if (size < 0) {
        failure = Problem(BackupProblem::IMAGE_SIZE);
        failure.aboutImage = true;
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
    uint8_t header[HEADER_SIZE] = {};
    std::memcpy(header, MAGIC_V2, 8);
    PutLe(header + 8, static_cast<uint64_t>(size), 8);
    PutLe(header + 16, writes.size(), 4);
    PutLe(header + 20, Crc32(header, 20), 4);
    const ImageHandle out = file.handle;
    bool written = WriteImageFile(out, header, HEADER_SIZE) == HEADER_SIZE;
    for (size_t i = 0; i < writes.size() && written; ++i) {
        // A large backup takes a while: a stop request is answered here,
        // and a backup of a repair that will not run is no use to anyone.
        if (stopRequested()) {
            DiscardNewFileFor(file);
            failure = Problem(BackupProblem::STOPPED);
            return false;
        }
        const uint32_t address = writes[i].address;
        uint8_t record[RECORD_SIZE];
        uint8_t *original = record + RECORD_SECTOR;
        if (address < fileFirstAddress || !ReadSector(image, fileFirstAddress, address, original)) {
            DiscardNewFileFor(file);
            failure = Problem(BackupProblem::IMAGE_READ, address);
            failure.aboutImage = true;
            return false;
        }
        // What the repair will write there, as the engine's rewrite makes
        // it (regenerated or corrected); a sector it will refuse keeps its
        // bytes.
        uint32_t writtenCrc = writes[i].writtenCrc;
        if (!writes[i].replaced) {
            uint8_t rebuilt[CD_SECTOR_SIZE];
            std::memcpy(rebuilt, original, CD_SECTOR_SIZE);
            const ImageLayout layout{fileFirstAddress, fileFirstAddress, UINT64_MAX, writes[i].kind};
            PrepareRewrite(rebuilt, layout, address, writes[i].rewrite, writes[i].expect);
            writtenCrc = Crc32(rebuilt, CD_SECTOR_SIZE);
        }
        PutLe(record, address, 4);
        PutLe(record + 4, writtenCrc, 4);
        PutLe(record + RECORD_SIZE - 4, Crc32(record, RECORD_SIZE - 4), 4);
        written = WriteImageFile(out, record, RECORD_SIZE) == RECORD_SIZE;
    }
    if (!written) {
        DiscardNewFileFor(file);
        failure = Problem(BackupProblem::BACKUP_WRITE);
        return false;
    }
    // The name too must survive a power cut, or the backup is lost with it.
    const PlaceResult placed = PlaceNewFile(file);
    if (placed == PlaceResult::EXISTS) {
        failure = Problem(BackupProblem::CREATE_FAILED);
        failure.open = OPEN_EXISTS;
        return false;
    }
    if (placed != PlaceResult::PLACED && placed != PlaceResult::PLACED_TWICE) {
        failure = Problem(BackupProblem::BACKUP_WRITE);
        return false;
    }
    return true;
}

bool RestoreBackup(ImageHandle image, const std::function<int64_t(uint32_t)> &offsetOf, const std::string &backupPath,
                   bool force, const RestoreSteps &steps, RestoreReport &report, BackupFailure &failure)
{
    const int64_t size = ImageFileSize(image);
    if (size < 0) {
        failure = Problem(BackupProblem::IMAGE_SIZE);
        failure.aboutImage = true;
        return false;
    }
    FileIdentity imageIdentity, backupIdentity;
    if (ImageFileIdentity(image, &imageIdentity) == 0 && PathFileIdentity(backupPath.c_str(), &backupIdentity) == 0 &&
        imageIdentity == backupIdentity) {
        failure = Problem(BackupProblem::IS_IMAGE);
        return false;
    }
    OpenFailure why = OPEN_OK;
    const ImageHandle in = OpenExistingFile(backupPath.c_str(), FILE_READ_SHARED, &why);
    if (in == INVALID_IMAGE_HANDLE) {
        failure = Problem(BackupProblem::OPEN_FAILED);
        failure.open = why;
        return false;
    }
    // First the whole file is checked, and the image against it; then it is
    // read again to write: a damaged backup, or one of another image, never
    // gets half-way into the image.
    BackupFailure problem = ReadBackup(in, size, offsetOf, report.oldFormat, [&](const Record &r) {
        ++report.records;
        if (steps.stopRequested())
            return Problem(BackupProblem::STOPPED);
        if (force || report.oldFormat)
            return BackupFailure{};
        uint8_t now[CD_SECTOR_SIZE];
        BackupFailure found = Problem(BackupProblem::IMAGE_READ, r.address);
        found.aboutImage = true;
        if (!ReadSectorAt(image, r.offset, now))
            return found;
        // Rewritten by the repair, or never reached by it: either way the
        // backup's bytes are what belongs there.
        if (Crc32(now, CD_SECTOR_SIZE) == r.rewrittenCrc || std::memcmp(now, r.original, CD_SECTOR_SIZE) == 0)
            return BackupFailure{};
        found.problem = BackupProblem::CHANGED;
        return found;
    });
    if (problem.problem != BackupProblem::NONE) {
        CloseImageFile(in);
        report.stopped = problem.problem == BackupProblem::STOPPED;
        if (!report.stopped)
            failure = problem;
        return false;
    }
    // Each sector goes back through the guarded write: a torn write puts
    // the bytes it met back, so that a second restore still recognises
    // every sector and finishes the job.
    problem = ReadBackup(in, size, offsetOf, report.oldFormat, [&](const Record &r) {
        if (steps.stopRequested())
            return Problem(BackupProblem::STOPPED);
        uint8_t now[CD_SECTOR_SIZE];
        if (!ReadSectorAt(image, r.offset, now) || !WriteSectorInPlace(image, r.offset, r.original, now)) {
            BackupFailure torn = Problem(BackupProblem::IMAGE_WRITE, r.address);
            torn.aboutImage = true;
            return torn;
        }
        report.restored.push_back(r.address);
        return steps.onRestored(r.address) ? BackupFailure{} : Problem(BackupProblem::STOPPED);
    });
    CloseImageFile(in);
    if (problem.problem == BackupProblem::STOPPED) {
        report.stopped = true;
        return false;
    }
    if (problem.problem != BackupProblem::NONE) {
        // Whatever stopped it, some sectors may be back.
        failure = problem;
        failure.someRestored = !report.restored.empty();
        if (failure.problem != BackupProblem::IMAGE_WRITE && failure.problem != BackupProblem::BACKUP_READ)
            failure.problem = BackupProblem::BACKUP_READ;  // the backup changed under the restore
        return false;
    }
    return !report.stopped;
}
