/*
 * Saves chosen raw sectors of an image to a new file and later puts them back in place. The file
 * is a header holding the image's size and the record count, followed by one record per sector,
 * its address and then its bytes. Restoring runs the same reader twice, first with a visitor that
 * accepts everything and then with one that writes. Records are stored in the order the caller
 * gives, but the reader takes only strictly rising addresses from 150 up, so the list to back up
 * must already be sorted and free of duplicates.
 */
#include "backup.h"

#include "codec.h"
#include "engine.h"
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const char MAGIC[8] = {'D', 'R', 'A', 'V', 'B', 'A', 'K', '1'};
// Header: magic at 0, image size at 8 (8 bytes), record count at 16 (4 bytes), zero at 20 (4
// bytes). Changing either size makes existing backups unreadable.
enum { HEADER_SIZE = 24, RECORD_SIZE = 4 + CD_SECTOR_SIZE };

const char TEXT_BACKUP_EXISTS[] = "The backup file already exists; it is never overwritten.";
const char TEXT_BACKUP_CREATE[] = "Error creating the backup file.";
const char TEXT_BACKUP_WRITE[] = "Error writing the backup file.";
const char TEXT_NOT_BACKUP[] = "This isn't a Dravonis backup file.";
const char TEXT_BACKUP_DAMAGED[] = "The backup file is truncated or damaged; nothing was restored.";
const char TEXT_OTHER_IMAGE[] = "The backup was made from an image of another size; nothing was restored.";
const char TEXT_PARTLY_RESTORED[] = "Error writing file; the image is only partly restored.";

// Lowest byte first on any host: 0x0102 in four bytes becomes 02 01 00 00. Bits above the given
// width are dropped.
void PutLe(uint8_t *at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t *at, int bytes)
{
    // Starts at the highest byte, so each shift makes room for the next lower one.
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// Closes an image on every way out of a function.
struct OpenImage {
    ImageHandle handle;
    explicit OpenImage(const std::string &path) : handle(OpenImageFile(path.c_str())) {}
    ~OpenImage()
    {
        if (handle != INVALID_IMAGE_HANDLE)
            CloseImageFile(handle);
    }
    // A copy would close the same handle a second time.
    OpenImage(const OpenImage &) = delete;
    OpenImage &operator=(const OpenImage &) = delete;
};

// Tests by opening for reading, so a file that exists but can't be read counts as absent. The
// answer only picks the message after creation has failed.
bool FileExists(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// Reads a backup file from start to end, checking every record against an
// image of imageSize bytes and handing each to visit. An empty text means
// the whole file is sound.
std::string ReadBackup(const std::string &path, int64_t imageSize,
                       const std::function<bool(uint32_t, const uint8_t *)> &visit)
{
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (!in)
        return TEXT_ERROR_OPENING;
    std::string problem;
    uint8_t header[HEADER_SIZE];
    if (std::fread(header, 1, HEADER_SIZE, in) != HEADER_SIZE || std::memcmp(header, MAGIC, 8) != 0 ||
        GetLe(header + 20, 4) != 0) {
        problem = TEXT_NOT_BACKUP;
    } else if (static_cast<int64_t>(GetLe(header + 8, 8)) != imageSize) {
        problem = TEXT_OTHER_IMAGE;
    } else {
        const uint64_t count = GetLe(header + 16, 4);
        uint64_t previous = 0;
        uint8_t record[RECORD_SIZE];
        for (uint64_t i = 0; i < count && problem.empty(); ++i) {
            // A short read becomes address 0, which the range test below refuses, so a truncated
            // file and a bad address end the same way.
            const uint64_t address = std::fread(record, 1, RECORD_SIZE, in) == RECORD_SIZE ? GetLe(record, 4) : 0;
            // The whole sector must lie inside the image, not just its first byte; otherwise a
            // restore could make the image longer.
            if (address < 150 || address <= previous ||
                SectorFileOffset(static_cast<int64_t>(address)) + CD_SECTOR_SIZE > imageSize)
                problem = TEXT_BACKUP_DAMAGED;
            else if (!visit(static_cast<uint32_t>(address), record + 4))
                problem = TEXT_PARTLY_RESTORED;
            previous = address;
        }
        // A byte left after the last counted record means the count and the contents disagree.
        if (problem.empty() && std::fgetc(in) != EOF)
            problem = TEXT_BACKUP_DAMAGED;
    }
    std::fclose(in);
    return problem;
}

} // namespace

bool WriteBackup(const std::string &imagePath, const std::vector<uint32_t> &addresses,
                 const std::string &backupPath, FileFailure &failure)
{
    // The image stays open (and so locked) until the backup is complete.
    OpenImage image(imagePath);
    // An image that can't be opened and one whose size can't be read both give -1; the handle then
    // tells which message applies.
    const int64_t size = image.handle == INVALID_IMAGE_HANDLE ? -1 : ImageFileSize(image.handle);
    if (size < 0) {
        failure = {imagePath, image.handle == INVALID_IMAGE_HANDLE ? TEXT_ERROR_OPENING : TEXT_ERROR_READING};
        return false;
    }
    NewFile *out = CreateNewFile(backupPath.c_str());
    if (!out) {
        failure = {backupPath, FileExists(backupPath) ? TEXT_BACKUP_EXISTS : TEXT_BACKUP_CREATE};
        return false;
    }
    uint8_t header[HEADER_SIZE] = {};
    std::memcpy(header, MAGIC, 8);
    PutLe(header + 8, static_cast<uint64_t>(size), 8);
    PutLe(header + 16, addresses.size(), 4);
    bool written = WriteNewFile(out, header, HEADER_SIZE);
    for (size_t i = 0; i < addresses.size() && written; ++i) {
        uint8_t record[RECORD_SIZE];
        PutLe(record, addresses[i], 4);
        if (SeekImageFile(image.handle, SectorFileOffset(addresses[i])) != 0 ||
            ReadImageFile(image.handle, record + 4, CD_SECTOR_SIZE) != CD_SECTOR_SIZE) {
            // The backup is discarded here too, so an unreadable sector leaves no partial file,
            // and the failure names the image instead of the backup.
            DiscardNewFile(out, backupPath.c_str());
            failure = {imagePath, TEXT_ERROR_READING};
            return false;
        }
        written = WriteNewFile(out, record, RECORD_SIZE);
    }
    // The first failed write ends the loop, so this one test covers the header and the records.
    if (!written) {
        DiscardNewFile(out, backupPath.c_str());
        failure = {backupPath, TEXT_BACKUP_WRITE};
        return false;
    }
    // Success is reported only after the sync. If that fails the file is removed by its path, as
    // out is not used again after this call.
    if (!SyncAndCloseNewFile(out)) {
        std::remove(backupPath.c_str());
        failure = {backupPath, TEXT_BACKUP_WRITE};
        return false;
    }
    return true;
}

// restored must come in empty: it is never cleared here, and whether it holds anything decides the
// message below. On failure it lists the sectors written before the stop.
bool RestoreBackup(const std::string &imagePath, const std::string &backupPath, std::vector<uint32_t> &restored,
                   FileFailure &failure)
{
    OpenImage image(imagePath);
    const int64_t size = image.handle == INVALID_IMAGE_HANDLE ? -1 : ImageFileSize(image.handle);
    if (size < 0) {
        failure = {imagePath, image.handle == INVALID_IMAGE_HANDLE ? TEXT_ERROR_OPENING : TEXT_ERROR_READING};
        return false;
    }
    // First the whole file is checked, then it is read again to write: a
    // damaged backup never gets half-way into the image.
    std::string problem = ReadBackup(backupPath, size, [](uint32_t, const uint8_t *) { return true; });
    if (!problem.empty()) {
        failure = {backupPath, problem};
        return false;
    }
    // The checks run again on this pass, so a file that changed in between still stops at the
    // first bad record, though earlier sectors are then already written.
    problem = ReadBackup(backupPath, size, [&](uint32_t address, const uint8_t *bytes) {
        if (SeekImageFile(image.handle, SectorFileOffset(address)) != 0 ||
            WriteImageFile(image.handle, bytes, CD_SECTOR_SIZE) != CD_SECTOR_SIZE)
            return false;
        // Added only after a full write; a sector whose write failed may be partly changed and is
        // not listed.
        restored.push_back(address);
        return true;
    });
    if (problem.empty() && !SyncImageFile(image.handle))
        problem = TEXT_PARTLY_RESTORED;
    if (!problem.empty() && !restored.empty())
        problem = TEXT_PARTLY_RESTORED;  // whatever stopped it, some sectors are back
    if (!problem.empty()) {
        // The message decides which file is named: the image once it may have been changed,
        // otherwise the backup.
        failure = {problem == TEXT_PARTLY_RESTORED ? imagePath : backupPath, problem};
        return false;
    }
    return true;
}
