// POSIX side of out_files.h: every level below the folder is reached with
// openat(O_NOFOLLOW), so a link planted in the tree, even while it is
// written, leads nowhere.
#include "out_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an errno value into the reason a caller is shown. ELOOP and ENOTDIR are what opening a
// link with O_NOFOLLOW yields, so a refused link ends as OPEN_NOT_FILE. ENXIO comes from opening a
// FIFO without a reader for writing with O_NONBLOCK.
OpenFailure FailureOf(int error)
{
    switch (error) {
    case ENOENT: return OPEN_MISSING;
    case EISDIR: return OPEN_FOLDER;
    case EACCES:
    case EPERM: return OPEN_DENIED;
    case EROFS: return OPEN_READ_ONLY;
    case EEXIST: return OPEN_EXISTS;
    case ENAMETOOLONG: return OPEN_PATH_TOO_LONG;
    case ELOOP:
    case ENOTDIR:
    case ENXIO: return OPEN_NOT_FILE;
    default: return OPEN_OTHER_ERROR;
    }
}

// The folder folder/parts[0..levels), opened without following a link
// below folder; -1 (errno set) when a level is missing, a link or no folder.
int OpenLevels(const std::string &folder, const std::vector<std::string> &parts, size_t levels)
{
    // The folder itself is opened without O_NOFOLLOW, so it may be a link; an empty name means the
    // current folder. With levels 0 this descriptor is the result, and the caller closes it.
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < levels && fd >= 0; ++i) {
        const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may change errno, which callers pass to FailureOf after a -1, so the value openat
        // left is put back.
        const int error = errno;
        close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

// LINK can only come out when st was filled without following links, as the AT_SYMLINK_NOFOLLOW
// call in InspectTarget does.
TargetKind KindOf(const struct stat &st)
{
    return S_ISLNK(st.st_mode) ? TargetKind::LINK
           : S_ISDIR(st.st_mode) ? TargetKind::FOLDER
           : S_ISREG(st.st_mode) ? TargetKind::FILE
                                 : TargetKind::OTHER;
}

void Report(OpenFailure *failure, OpenFailure what)
{
    if (failure)
        *failure = what;
}

void TimesOf(int64_t seconds, struct timespec times[2])
{
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
}

} // namespace

// Walks down one level at a time, holding a descriptor only for the level reached. Each name is
// examined relative to that descriptor, so renaming a folder higher up does not divert the walk.
// With no parts the answer is FOLDER once the folder opens.
TargetKind InspectTarget(const std::string &folder, const std::vector<std::string> &parts)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return TargetKind::MISSING;
    TargetKind kind = TargetKind::FOLDER;
    for (size_t i = 0; i < parts.size(); ++i) {
        struct stat st;
        if (fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            kind = TargetKind::MISSING;
            break;
        }
        kind = KindOf(st);
        // The walk ends at the first level that is no folder, so for a/b/c with a regular file at
        // b the answer is FILE, although c was not reached.
        if (kind != TargetKind::FOLDER || i + 1 == parts.size())
            break;
        const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
        // The name was a folder a moment ago but can't be opened as one now, through missing
        // rights or a change in between. The parent descriptor is already closed, so nothing is
        // left to release.
        if (fd < 0)
            return TargetKind::OTHER;
    }
    close(fd);
    return kind;
}

OpenFailure MakeFolder(const std::string &folder)
{
    if (mkdir(folder.c_str(), 0777) == 0)
        return OPEN_OK;
    const int error = errno;
    struct stat st;
    // A folder that is already there counts as success. stat follows links, so a link leading to a
    // folder is accepted for the user's own folder, unlike in MakeFolderIn.
    if (error == EEXIST)
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? OPEN_OK : OPEN_NOT_FILE;
    return FailureOf(error);
}

OpenFailure MakeFolderIn(const std::string &folder, const std::vector<std::string> &parts)
{
    if (parts.empty())
        return MakeFolder(folder);
    // Only the last level is made; the ones above it must exist, so a deep tree is built by
    // calling this for each level from the top down.
    const int fd = OpenLevels(folder, parts, parts.size() - 1);
    if (fd < 0)
        return FailureOf(errno);
    OpenFailure result = OPEN_OK;
    if (mkdirat(fd, parts.back().c_str(), 0777) != 0) {
        struct stat st;
        result = FailureOf(errno);
        // FailureOf only reads its argument, so errno still holds what mkdirat set. A link under
        // that name is not followed and gives OPEN_NOT_FILE, even if it leads to a folder.
        if (errno == EEXIST)
            result = fstatat(fd, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                         ? OPEN_OK
                         : OPEN_NOT_FILE;
    }
    close(fd);
    return result;
}

ImageHandle CreateOutFile(const std::string &folder, const std::vector<std::string> &parts, bool overwrite,
                          OpenFailure *failure)
{
    const int dir = parts.empty() ? -1 : OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0) {
        Report(failure, parts.empty() ? OPEN_MISSING : FailureOf(errno));
        return INVALID_IMAGE_HANDLE;
    }
    // O_NOFOLLOW: a link there is refused, never written through. No
    // O_TRUNC: what is opened is checked to be a regular file first.
    // O_NONBLOCK: a FIFO there must not hold the open.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (overwrite ? 0 : O_EXCL);
    const int fd = openat(dir, parts.back().c_str(), flags, 0666);
    // Kept before close(dir), which could replace the reason openat failed.
    const int error = errno;
    close(dir);
    if (fd < 0) {
        Report(failure, FailureOf(error));
        return INVALID_IMAGE_HANDLE;
    }
    struct stat st;
    // The checks run on the open descriptor, not the name, so what is examined is what gets
    // written. Only after the regular file test is the old content cut, and O_NONBLOCK, needed
    // just for the open, is then cleared.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        Report(failure, OPEN_NOT_FILE);
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return fd;
}

bool WriteOutFile(ImageHandle file, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(static_cast<int>(file), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, as retrying it could loop forever. After a short
        // write, say 4 of 10 bytes, the next round starts 4 bytes on with 6 left.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FinishOutFile(ImageHandle file, int64_t seconds)
{
    struct timespec times[2];
    TimesOf(seconds, times);
    // The time is set after the last write, since a later write would replace it. A failure here
    // still leads to the close below, so the descriptor is released either way.
    const bool timed = seconds == NO_FILE_TIME || futimens(static_cast<int>(file), times) == 0;
    // An interrupted close has still closed the descriptor on Linux.
    return (close(static_cast<int>(file)) == 0 || errno == EINTR) && timed;
}

void DiscardOutFile(ImageHandle file, const std::string &folder, const std::vector<std::string> &parts)
{
    close(static_cast<int>(file));
    const int dir = parts.empty() ? -1 : OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0)
        return;
    // The parent levels are opened afresh because the handle does not carry the name; unlinkat
    // removes the name itself.
    unlinkat(dir, parts.back().c_str(), 0);
    close(dir);
}

// Adding or removing entries changes a folder's modification time, so this belongs after its
// contents are complete.
bool SetFolderTime(const std::string &folder, const std::vector<std::string> &parts, int64_t seconds)
{
    if (seconds == NO_FILE_TIME)
        return true;
    struct timespec times[2];
    TimesOf(seconds, times);
    if (parts.empty())
        return utimensat(AT_FDCWD, folder.c_str(), times, 0) == 0;
    const int dir = OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0)
        return false;
    const bool set = utimensat(dir, parts.back().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    close(dir);
    return set;
}

bool RenameOver(const std::string &from, const std::string &to, bool overwrite)
{
    if (overwrite)
        return rename(from.c_str(), to.c_str()) == 0;
    // A second name that cannot exist already, then the first one gone.
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0;
    if (errno == EEXIST)
        return false;
    // A file system without hard links: look, then rename.
    struct stat st;
    // lstat sees a link that leads nowhere as an existing name. Only ENOENT counts as free; after
    // another error the rename is not tried.
    return lstat(to.c_str(), &st) != 0 && errno == ENOENT && rename(from.c_str(), to.c_str()) == 0;
}

std::string SameNameKey(const std::string &name)
{
    return name;
}

bool IsReservedName(const std::string &)
{
    return false;
}
