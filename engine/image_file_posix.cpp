// The image file on POSIX systems. What the Windows build gets from share
// modes and the read-only attribute is made here from flock and the file's
// mode bits.
#include "engine/image_file.h"

#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

const ImageHandle INVALID_IMAGE_HANDLE = -1;

namespace {

OpenFailure FailureOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return OPEN_MISSING;
    case EISDIR:
        return OPEN_FOLDER;
    case EACCES:
    case EPERM:
        return OPEN_DENIED;
    case EROFS:
    case ETXTBSY:
        return OPEN_READ_ONLY;
    case EEXIST:
        return OPEN_EXISTS;
    case ENAMETOOLONG:
        return OPEN_PATH_TOO_LONG;
    case EWOULDBLOCK:
        return OPEN_IN_USE;
    default:
        return OPEN_OTHER_ERROR;
    }
}

void Report(OpenFailure *failure, OpenFailure what)
{
    if (failure)
        *failure = what;
}

// Only regular files are images: a directory, device or pipe is refused. A
// file that nobody may write counts as read-only for writing, even for
// root, whom open() would let through.
OpenFailure CheckOpened(int fd, FileAccess access)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return OPEN_OTHER_ERROR;
    if (S_ISDIR(info.st_mode))
        return OPEN_FOLDER;
    if (!S_ISREG(info.st_mode))
        return OPEN_NOT_FILE;
    if (access == FILE_READ_WRITE && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return OPEN_READ_ONLY;
    return OPEN_OK;
}

} // namespace

ImageHandle OpenExistingFile(const char *path, FileAccess access, OpenFailure *failure)
{
    // O_NONBLOCK keeps a FIFO or device from blocking the open before it is
    // refused; it changes nothing for regular files.
    const int flags = (access == FILE_READ_WRITE ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = open(path, flags);
    if (fd < 0) {
        // A folder opened for writing fails with EISDIR, for reading it
        // opens and is refused below; a read-only file fails with EACCES
        // for writing, which the mode bits tell apart from a missing right.
        OpenFailure why = FailureOfErrno(errno);
        struct stat info;
        if (why == OPEN_DENIED && access == FILE_READ_WRITE && stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            why = OPEN_READ_ONLY;
        Report(failure, why);
        return INVALID_IMAGE_HANDLE;
    }
    OpenFailure why = CheckOpened(fd, access);
    // The lock belongs to this open file description, so any second open,
    // in this process or another, is refused while it is held (a shared one
    // lets other readers in).
    if (why == OPEN_OK && flock(fd, (access == FILE_READ_WRITE ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        why = errno == EWOULDBLOCK ? OPEN_IN_USE : OPEN_OTHER_ERROR;
    if (why != OPEN_OK) {
        close(fd);
        Report(failure, why);
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return fd;
}

ImageHandle CreateNewFile(const char *path, ImageHandle model, OpenFailure *failure)
{
    mode_t mode = 0666;  // narrowed by the umask, as for any new file
    struct stat info;
    if (model != INVALID_IMAGE_HANDLE && fstat(static_cast<int>(model), &info) == 0)
        mode = info.st_mode & 0777;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        OpenFailure why = FailureOfErrno(errno);
        if (why == OPEN_EXISTS && stat(path, &info) == 0 && S_ISDIR(info.st_mode))
            why = OPEN_FOLDER;
        Report(failure, why);
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return fd;
}

void DiscardNewFile(ImageHandle file, const char *path)
{
    close(static_cast<int>(file));
    unlink(path);
}

RenameResult RenameNewFile(const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return RENAMED;
    if (errno == EEXIST)
        return RENAME_EXISTS;
    if (errno != EINVAL && errno != ENOSYS)
        return RENAME_FAILED;
#endif
    // A second name that cannot exist already, then the first one gone.
    if (link(from, to) == 0)
        return unlink(from) == 0 ? RENAMED : RENAMED_TWICE;
    if (errno == EEXIST)
        return RENAME_EXISTS;
    // A file system without hard links: look, then rename.
    struct stat st;
    if (lstat(to, &st) == 0 || errno != ENOENT)
        return RENAME_EXISTS;
    return rename(from, to) == 0 ? RENAMED : RENAME_FAILED;
}

int SeekImageFile(ImageHandle file, int64_t offset)
{
    if (offset < 0)
        return -1;
    return lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) ? 0 : -1;
}

namespace {

// Up to count bytes through read(to, size, done), which reads at most size
// bytes to `to`, done bytes in: retries short and interrupted reads.
template <class Read>
int ReadFully(void *buffer, int count, Read read)
{
    char *at = static_cast<char *>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = read(at + done, static_cast<size_t>(count - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

} // namespace

int ReadImageFile(ImageHandle file, void *buffer, int count)
{
    return ReadFully(buffer, count, [&](char *to, size_t size, int) { return read(static_cast<int>(file), to, size); });
}

int ReadImageFileAt(ImageHandle file, int64_t offset, void *buffer, int count)
{
    if (offset < 0)
        return -1;
    return ReadFully(buffer, count, [&](char *to, size_t size, int done) {
        return pread(static_cast<int>(file), to, size, static_cast<off_t>(offset + done));
    });
}

int WriteImageFile(ImageHandle file, const void *buffer, int count)
{
    const char *at = static_cast<const char *>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = write(static_cast<int>(file), at + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return -1;
        done += static_cast<int>(n);
    }
    return done;
}

int64_t ImageFileSize(ImageHandle file)
{
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

int SyncImageFile(ImageHandle file)
{
    while (fsync(static_cast<int>(file)) != 0)
        if (errno != EINTR)
            return -1;
    return 0;
}

int CloseImageFile(ImageHandle file)
{
    // Closing the last descriptor of the description releases the lock. An
    // interrupted close has still closed the descriptor on Linux: no retry.
    return close(static_cast<int>(file)) == 0 || errno == EINTR ? 0 : -1;
}

namespace {

void IdentityOf(const struct stat &info, FileIdentity *identity)
{
    identity->volume = static_cast<uint64_t>(info.st_dev);
    identity->file = static_cast<uint64_t>(info.st_ino);
}

} // namespace

int ImageFileIdentity(ImageHandle file, FileIdentity *identity)
{
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0)
        return -1;
    IdentityOf(info, identity);
    return 0;
}

int PathFileIdentity(const char *path, FileIdentity *identity)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return -1;
    IdentityOf(info, identity);
    return 0;
}

int SyncFolderOf(const char *path)
{
    const char *slash = strrchr(path, '/');
    const std::string folder = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int result = 0;
    while (fsync(fd) != 0)
        if (errno != EINTR) {
            // Some file systems cannot flush a folder; their names are
            // written with the file, or not at all, and nothing can help.
            result = errno == EINVAL || errno == EROFS ? 0 : -1;
            break;
        }
    close(fd);
    return result;
}
