// The image file on POSIX systems. What the Windows build gets from share
// mode 0 and the read-only attribute is made here from an exclusive flock and
// the file's mode bits.
#include "engine.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const ImageHandle INVALID_IMAGE_HANDLE = -1;

namespace {

// Only regular files are images: a directory, device or pipe is refused. A
// file that nobody may write counts as read-only and is refused too, even
// for root, whom open() would let through.
bool IsWritableImage(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

ImageHandle OpenImageFile(const char *path)
{
    // O_NONBLOCK keeps a FIFO or device from blocking the open before it is
    // refused; it changes nothing for regular files.
    const int fd = open(path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return INVALID_IMAGE_HANDLE;
    // The lock belongs to this open file description, so any second open,
    // in this process or another, is refused while the pass runs.
    if (!IsWritableImage(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return INVALID_IMAGE_HANDLE;
    }
    return fd;
}

int SeekImageFile(ImageHandle file, int64_t offset)
{
    if (offset < 0)
        return -1;
    return lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) ? 0 : -1;
}

int ReadImageFile(ImageHandle file, void *buffer, int count)
{
    char *at = static_cast<char *>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = read(static_cast<int>(file), at + done, static_cast<size_t>(count - done));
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

void CloseImageFile(ImageHandle file)
{
    // Closing the last descriptor of the description releases the lock.
    close(static_cast<int>(file));
}
