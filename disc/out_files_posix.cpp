// POSIX side of out_files.h: every level below the folder is reached with
// openat(O_NOFOLLOW), so a link planted in the tree, even while it is
// written, leads nowhere.
#include "disc/out_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an errno value into the caller's failure. A link or a non-folder at a level makes openat
// fail with ELOOP or ENOTDIR, hence one answer for both. It leaves errno itself alone.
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
    // No O_NOFOLLOW here: the folder itself may be a link, only the levels below it may not. With
    // parts {a, b, c} and levels 2 the result is the descriptor of folder/a/b; with levels 0 it is
    // the folder's own.
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < levels && fd >= 0; ++i) {
        const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may change errno, and the callers pass errno to FailureOf: the error of openat is
        // kept over the close. Closing each parent here also means that one descriptor at most is
        // left open, the one returned.
        const int error = errno;
        close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

// st must come from a call that does not follow links, or LINK could not come out of it.
TargetKind KindOf(const struct stat &st)
{
    return S_ISLNK(st.st_mode) ? TargetKind::LINK
           : S_ISDIR(st.st_mode) ? TargetKind::FOLDER
           : S_ISREG(st.st_mode) ? TargetKind::FILE
                                 : TargetKind::OTHER;
}

// The callers' failure pointer is optional; null means that the reason is not wanted.
void Report(OpenFailure *failure, OpenFailure what)
{
    if (failure)
        *failure = what;
}

// Fills access and modification time alike, in the order futimens and utimensat take them, with
// whole seconds.
void TimesOf(int64_t seconds, struct timespec times[2])
{
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
}

} // namespace

// Walks down one level at a time, looking at each name relative to the descriptor of the folder
// above it, so that a folder renamed or swapped meanwhile cannot redirect the levels already
// passed.
TargetFound InspectTarget(const std::string &folder, const std::vector<std::string> &parts)
{
    TargetFound found;
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is answered with the default, MISSING.
    if (fd < 0)
        return found;
    found.kind = TargetKind::FOLDER;
    for (size_t i = 0; i < parts.size(); ++i) {
        struct stat st;
        if (fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            found.kind = TargetKind::MISSING;
            break;
        }
        found.kind = KindOf(st);
        found.links = static_cast<uint64_t>(st.st_nlink);
        found.identified = true;
        found.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        // Anything but a folder ends the walk, and so does the last level. For parts {a, b} where
        // a is a link, the answer is LINK and b is never looked at.
        if (found.kind != TargetKind::FOLDER || i + 1 == parts.size())
            break;
        const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
        // The level was a folder at fstatat but could not be opened as one. What was noted of it
        // is dropped, and the return is direct since no descriptor is left to close.
        if (fd < 0) {
            found = TargetFound{};
            found.kind = TargetKind::OTHER;
            return found;
        }
    }
    close(fd);
    return found;
}

OpenFailure MakeFolder(const std::string &folder)
{
    if (mkdir(folder.c_str(), 0777) == 0)
        return OPEN_OK;
    // Kept before stat below, which may change errno.
    const int error = errno;
    struct stat st;
    // stat follows links, so a user's link to a folder is accepted here; MakeFolderIn looks with
    // AT_SYMLINK_NOFOLLOW and refuses one.
    if (error == EEXIST)
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? OPEN_OK : OPEN_NOT_FILE;
    return FailureOf(error);
}

// Makes the last level only; those above it must be there already. For {a, b}, a call with {a} has
// to come first.
OpenFailure MakeFolderIn(const std::string &folder, const std::vector<std::string> &parts)
{
    if (parts.empty())
        return MakeFolder(folder);
    const int fd = OpenLevels(folder, parts, parts.size() - 1);
    if (fd < 0)
        return FailureOf(errno);
    OpenFailure result = OPEN_OK;
    if (mkdirat(fd, parts.back().c_str(), 0777) != 0) {
        struct stat st;
        // FailureOf does not touch errno, so the test after it still sees the error of mkdirat.
        result = FailureOf(errno);
        if (errno == EEXIST)
            result = fstatat(fd, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                         ? OPEN_OK
                         : OPEN_NOT_FILE;
    }
    close(fd);
    return result;
}

ImageHandle CreateOutFile(const std::string &folder, const std::vector<std::string> &parts, OpenFailure *failure)
{
    // With no parts there is no name to create, and parts.size() - 1 would wrap around: the empty
    // case is settled before OpenLevels.
    const int dir = parts.empty() ? -1 : OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0) {
        Report(failure, parts.empty() ? OPEN_MISSING : FailureOf(errno));
        return INVALID_IMAGE_HANDLE;
    }
    // O_EXCL with O_CREAT: nothing there is ever opened, not even a link.
    const int fd = openat(dir, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // Taken before close(dir), which may overwrite it. The folder's descriptor is not needed once
    // the file is open.
    const int error = errno;
    close(dir);
    if (fd < 0) {
        Report(failure, FailureOf(error));
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return fd;
}

// A size of 0 succeeds without a write.
bool WriteOutFile(ImageHandle file, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(static_cast<int>(file), data, size);
        // A signal arrived before anything was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure too, as the loop might otherwise never end.
        if (n <= 0)
            return false;
        // Goes on after what was taken: of 10 bytes with 4 written, the next write starts at byte
        // 4 with 6 left.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FinishOutFile(ImageHandle file, int64_t seconds, bool &timeSet)
{
    struct timespec times[2];
    TimesOf(seconds, times);
    // NO_FILE_TIME is tested first, so the times filled from it are never used, and timeSet is
    // then true. The time is set after the caller's last write, since a later write would change
    // it again.
    timeSet = seconds == NO_FILE_TIME || futimens(static_cast<int>(file), times) == 0;
    // An interrupted close has still closed the descriptor on Linux, and
    // said nothing of the data: it counts as a failed one.
    return close(static_cast<int>(file)) == 0;
}

OpenFailure PlaceOutFile(const std::string &folder, const std::vector<std::string> &parts, const std::string &from,
                         bool overwrite)
{
    // One descriptor serves both names, so the look, the rename and the link all happen in the
    // same folder even if its path changes meanwhile.
    const int dir = parts.empty() ? -1 : OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0)
        return parts.empty() ? OPEN_MISSING : FailureOf(errno);
    const char *to = parts.back().c_str();
    OpenFailure result = OPEN_OK;
    struct stat st;
    // st is filled only when there is true; the tests below check there before they read it.
    const bool there = fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && !overwrite) {
        result = OPEN_EXISTS;
    } else if (there && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) {
        // Checked before a byte was written; looked at again, for what may
        // have been put there since.
        result = OPEN_NOT_FILE;
    } else if (overwrite) {
        // renameat swaps the name in one step: whoever opens it gets the old file or the whole new
        // one. It works as well when nothing is there yet.
        if (renameat(dir, from.c_str(), dir, to) != 0)
            result = FailureOf(errno);
    } else {
#ifdef RENAME_NOREPLACE
        // EINVAL and ENOSYS mean that the file system or the kernel does not know the flag.
        // OPEN_OTHER_ERROR then doubles as the signal for the way below; a name already taken
        // gives OPEN_EXISTS and skips it.
        if (renameat2(dir, from.c_str(), dir, to, RENAME_NOREPLACE) != 0)
            result = errno == EINVAL || errno == ENOSYS ? OPEN_OTHER_ERROR : FailureOf(errno);
#else
        // Built without the flag: straight to the way below.
        result = OPEN_OTHER_ERROR;
#endif
        // A file system without RENAME_NOREPLACE: a second name that cannot
        // exist already, then the first one gone.
        if (result == OPEN_OTHER_ERROR) {
            // linkat fails with EEXIST when the name is taken, which gives the same promise as
            // RENAME_NOREPLACE without a separate look.
            if (linkat(dir, from.c_str(), dir, to, 0) == 0) {
                result = OPEN_OK;
                unlinkat(dir, from.c_str(), 0);
            } else if (errno == EEXIST) {
                result = OPEN_EXISTS;
            } else {
                // Nor hard links (FAT): look, then rename.
                result = fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0 ? OPEN_EXISTS
                         : renameat(dir, from.c_str(), dir, to) == 0   ? OPEN_OK
                                                                        : FailureOf(errno);
            }
        }
    }
    close(dir);
    return result;
}

void RemoveOutFile(const std::string &folder, const std::vector<std::string> &parts)
{
    const int dir = parts.empty() ? -1 : OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0)
        return;
    // Without AT_REMOVEDIR this is for files and links. Nothing is reported, not even a name
    // already gone.
    unlinkat(dir, parts.back().c_str(), 0);
    close(dir);
}

void DiscardOutFile(ImageHandle file, const std::string &folder, const std::vector<std::string> &parts)
{
    // The descriptor is closed whatever follows, even when the folder can no longer be reached and
    // the name has to stay.
    close(static_cast<int>(file));
    const int dir = parts.empty() ? -1 : OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0)
        return;
    unlinkat(dir, parts.back().c_str(), 0);
    close(dir);
}

// To be called once the folder's contents are complete: creating, renaming or deleting an entry in
// it sets its modification time anew. NO_FILE_TIME counts as success.
bool SetFolderTime(const std::string &folder, const std::vector<std::string> &parts, int64_t seconds)
{
    if (seconds == NO_FILE_TIME)
        return true;
    struct timespec times[2];
    TimesOf(seconds, times);
    // Flags 0 follow a link, as the folder itself may be one; the last of the parts is set with
    // AT_SYMLINK_NOFOLLOW instead.
    if (parts.empty())
        return utimensat(AT_FDCWD, folder.c_str(), times, 0) == 0;
    const int dir = OpenLevels(folder, parts, parts.size() - 1);
    if (dir < 0)
        return false;
    const bool set = utimensat(dir, parts.back().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    close(dir);
    return set;
}

std::string SameNameKey(const std::string &name)
{
    return name;
}

bool IsReservedName(const std::string &)
{
    return false;
}
