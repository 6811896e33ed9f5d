// POSIX side of platform.h.
#include "platform.h"

#include <fcntl.h>
#include <unistd.h>

struct NewFile {
    int fd;
};

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

NewFile *CreateNewFile(const char *path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd < 0 ? nullptr : new NewFile{fd};
}

bool WriteNewFile(NewFile *file, const void *bytes, int count)
{
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        const ssize_t n = write(file->fd, p, static_cast<size_t>(count));
        if (n < 0)
            return false;
        p += n;
        count -= static_cast<int>(n);
    }
    return true;
}

bool SyncAndCloseNewFile(NewFile *file)
{
    const bool synced = fsync(file->fd) == 0;
    const bool closed = close(file->fd) == 0;
    delete file;
    return synced && closed;
}

void DiscardNewFile(NewFile *file, const char *path)
{
    close(file->fd);
    delete file;
    unlink(path);
}

bool SyncImageFile(ImageHandle image)
{
    return fsync(static_cast<int>(image)) == 0;
}
