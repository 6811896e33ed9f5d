/*
 * Keeps the image and the files made beside it as byte vectors in the global TheFakeImage and
 * serves the file layer's calls from them. The handle decides which one a call works on: NewFileOf
 * turns 100 and up into an entry of created, and lower values mean the image. The image has its
 * own position, while created files share newFilePosition, which a successful open or creation
 * sets back to 0. Files, counters and faults stay until a test replaces or changes them, so each
 * test should start from a fresh FakeImageFile.
 */
#include "fake_image_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>

FakeImageFile TheFakeImage;

const ImageHandle INVALID_IMAGE_HANDLE = -1;

namespace {

const ImageHandle FAKE_HANDLE = 3;
// Handles of created files: FIRST_NEW_HANDLE + their index in created.
const ImageHandle FIRST_NEW_HANDLE = 100;

// Where created files keep their position: one at a time is written.
int64_t newFilePosition = 0;

// Handle 102 gives created[2]; at() throws for an index past the end. The pointer holds only until
// created next grows.
FakeImageFile::NewFile *NewFileOf(ImageHandle file)
{
    if (file < FIRST_NEW_HANDLE)
        return nullptr;
    return &TheFakeImage.created.at(static_cast<size_t>(file - FIRST_NEW_HANDLE));
}

void Report(OpenFailure *failure, OpenFailure what)
{
    if (failure)
        *failure = what;
}

} // namespace

ImageHandle OpenExistingFile(const char *path, FileAccess access, OpenFailure *failure)
{
    FakeImageFile &f = TheFakeImage;
    // Created files are tried first, but the image wins a shared name. One that is still open is
    // passed over and so reported as OPEN_MISSING, not OPEN_IN_USE.
    for (size_t i = 0; i < f.created.size(); ++i)
        if (f.path != path && f.created[i].path == path && !f.created[i].discarded && !f.created[i].open) {
            f.created[i].open = true;
            newFilePosition = 0;
            Report(failure, OPEN_OK);
            return FIRST_NEW_HANDLE + static_cast<ImageHandle>(i);
        }
    if (f.path != path) {
        Report(failure, OPEN_MISSING);
        return INVALID_IMAGE_HANDLE;
    }
    if (f.isOpen) {
        Report(failure, OPEN_IN_USE);
        return INVALID_IMAGE_HANDLE;
    }
    if (access == FILE_READ_WRITE && f.readOnly) {
        Report(failure, OPEN_READ_ONLY);
        return INVALID_IMAGE_HANDLE;
    }
    f.isOpen = true;
    f.position = 0;
    Report(failure, OPEN_OK);
    return FAKE_HANDLE;
}

ImageHandle CreateNewFile(const char *path, ImageHandle, OpenFailure *failure)
{
    FakeImageFile &f = TheFakeImage;
    bool exists = path == f.path || path == f.existingPath;
    for (const FakeImageFile::NewFile &n : f.created)
        exists = exists || (n.path == path && !n.discarded);
    if (exists) {
        Report(failure, OPEN_EXISTS);
        return INVALID_IMAGE_HANDLE;
    }
    // Entries go at the end and discarding only marks them, so handles given out earlier keep
    // their index.
    f.created.push_back({path, {}, true, false});
    newFilePosition = 0;
    Report(failure, OPEN_OK);
    return FIRST_NEW_HANDLE + static_cast<ImageHandle>(f.created.size() - 1);
}

void DiscardNewFile(ImageHandle file, const char *)
{
    // For handles of created files only: the pointer is used without a null test.
    FakeImageFile::NewFile *n = NewFileOf(file);
    n->open = false;
    n->discarded = true;
    n->bytes.clear();
}

RenameResult RenameNewFile(const char *from, const char *to)
{
    FakeImageFile &f = TheFakeImage;
    FakeImageFile::NewFile *named = nullptr;
    bool taken = to == f.path || to == f.existingPath;
    for (FakeImageFile::NewFile &n : f.created) {
        if (n.discarded)
            continue;
        if (n.path == from)
            named = &n;
        // The source itself is compared too, so renaming a file to its own name gives
        // RENAME_EXISTS.
        taken = taken || n.path == to;
    }
    if (!named)
        return RENAME_FAILED;
    if (taken)
        return RENAME_EXISTS;
    named->path = to;
    return RENAMED;
}

int SeekImageFile(ImageHandle file, int64_t offset)
{
    if (NewFileOf(file)) {
        newFilePosition = offset;
        return offset < 0 ? -1 : 0;
    }
    if (offset < 0 || offset == TheFakeImage.failSeekTo)
        return -1;
    TheFakeImage.position = offset;
    return 0;
}

int ReadImageFile(ImageHandle file, void *buffer, int count)
{
    FakeImageFile &f = TheFakeImage;
    if (const FakeImageFile::NewFile *created = NewFileOf(file)) {
        if (f.failNewFileReadAt >= newFilePosition && f.failNewFileReadAt < newFilePosition + count)
            return -1;
        // With 1000 bytes, position 900 and count 300, the clamp gives 100; past the end it gives
        // 0 instead of a negative count.
        const int n = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(created->bytes.size()) - newFilePosition, 0, count));
        if (n > 0)
            memcpy(buffer, created->bytes.data() + newFilePosition, static_cast<size_t>(n));
        newFilePosition += n;
        return n;
    }
    // An unreadable spot fails every read that reaches it.
    if (f.failReadAt >= f.position && f.failReadAt < f.position + count)
        return -1;
    const int64_t size = static_cast<int64_t>(f.bytes.size());
    int n = static_cast<int>(std::clamp<int64_t>(size - f.position, 0, count));
    // With position 0, count 2352 and shortReadAt 1000, this read gives 1000 bytes; the next one
    // starts at 1000 and gives 0, as at the end of a file.
    if (f.shortReadAt >= f.position && f.shortReadAt < f.position + n)
        n = static_cast<int>(f.shortReadAt - f.position);
    if (n > 0)
        memcpy(buffer, f.bytes.data() + f.position, static_cast<size_t>(n));
    f.position += n;
    // The cut follows the copy, so this read still delivers the old bytes; going back to -1 makes
    // it happen once.
    if (f.truncateAfterReadTo >= 0) {
        f.bytes.resize(static_cast<size_t>(f.truncateAfterReadTo));
        f.truncateAfterReadTo = -1;
    }
    return n;
}

// A seek and a read in one, under a lock of its own: the parallel scan's
// threads read at once. Faults strike as they would for the two calls.
int ReadImageFileAt(ImageHandle file, int64_t offset, void *buffer, int count)
{
    // Covers calls of this function only; the plain seek, read and write take no lock.
    static std::mutex one;
    const std::lock_guard<std::mutex> lock(one);
    // The file position is left where it was, as pread leaves it.
    const int64_t position = NewFileOf(file) ? newFilePosition : TheFakeImage.position;
    const int read = SeekImageFile(file, offset) != 0 ? -1 : ReadImageFile(file, buffer, count);
    (NewFileOf(file) ? newFilePosition : TheFakeImage.position) = position;
    return read;
}

int WriteImageFile(ImageHandle file, const void *buffer, int count)
{
    if (FakeImageFile::NewFile *created = NewFileOf(file)) {
        std::vector<uint8_t> &bytes = created->bytes;
        if (newFilePosition + count > static_cast<int64_t>(bytes.size()))
            bytes.resize(static_cast<size_t>(newFilePosition + count));
        memcpy(bytes.data() + newFilePosition, buffer, static_cast<size_t>(count));
        newFilePosition += count;
        if (TheFakeImage.afterNewFileWrite)
            TheFakeImage.afterNewFileWrite();
        return count;
    }
    FakeImageFile &f = TheFakeImage;
    // Logged before the faults are tested, so writeLog also holds writes refused by failWriteAt,
    // which the writes counter leaves out.
    f.writeLog.emplace_back(f.position, count);
    if (f.position == f.failWriteAt)
        return -1;
    int n = f.position == f.shortWriteAt ? count / 2 : count;
    // With diskFullFrom 1000, a write of 2352 bytes at 0 stores 1000, moves the position there,
    // counts in writes and still returns -1. The max below gives 0 when the position is already
    // past the limit.
    const bool full = f.diskFullFrom >= 0 && f.position + n > f.diskFullFrom;
    if (full)
        n = static_cast<int>(std::max<int64_t>(f.diskFullFrom - f.position, 0));
    if (f.position + n > static_cast<int64_t>(f.bytes.size()))
        f.bytes.resize(static_cast<size_t>(f.position + n));
    memcpy(f.bytes.data() + f.position, buffer, static_cast<size_t>(n));
    f.position += n;
    ++f.writes;
    if (f.afterWrite)
        f.afterWrite();
    return full ? -1 : n;
}

int64_t ImageFileSize(ImageHandle file)
{
    if (FakeImageFile::NewFile *created = NewFileOf(file))
        return static_cast<int64_t>(created->bytes.size());
    return static_cast<int64_t>(TheFakeImage.bytes.size());
}

int SyncImageFile(ImageHandle file)
{
    if (NewFileOf(file))
        return 0;
    ++TheFakeImage.syncs;
    return TheFakeImage.failSync ? -1 : 0;
}

int CloseImageFile(ImageHandle file)
{
    if (FakeImageFile::NewFile *created = NewFileOf(file)) {
        created->open = false;
        return 0;
    }
    TheFakeImage.isOpen = false;
    // failClose needs a counted write. That count runs on across opens, so after one write a later
    // close without any fails as well.
    return TheFakeImage.failClose && TheFakeImage.writes > 0 ? -1 : 0;
}

// The image and each created file are files of their own; nothing else is.
int ImageFileIdentity(ImageHandle file, FileIdentity *identity)
{
    *identity = {1, static_cast<uint64_t>(file)};
    return 0;
}

// Gives a path the same identity as ImageFileIdentity gives its handle: {1, 3} for the image, {1,
// 101} for created[1]. existingPath has no handle, and its leading 2 keeps it apart from both.
int PathFileIdentity(const char *path, FileIdentity *identity)
{
    const FakeImageFile &f = TheFakeImage;
    if (path == f.path) {
        *identity = {1, static_cast<uint64_t>(FAKE_HANDLE)};
        return 0;
    }
    if (path == f.existingPath) {
        *identity = {2, 0};
        return 0;
    }
    for (size_t i = 0; i < f.created.size(); ++i)
        if (f.created[i].path == path && !f.created[i].discarded) {
            *identity = {1, static_cast<uint64_t>(FIRST_NEW_HANDLE) + i};
            return 0;
        }
    return -1;
}

int SyncFolderOf(const char *)
{
    ++TheFakeImage.folderSyncs;
    return 0;
}
