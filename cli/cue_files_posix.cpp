// POSIX side of cue_files.h.
#include "cue_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PathKind InspectPath(const std::string &path, uint64_t &size)
{
    struct stat st;
    // stat follows symbolic links, so a link is judged by its target. Any failure, a dangling link
    // included, counts as MISSING and leaves size unset.
    if (stat(path.c_str(), &st) != 0)
        return PathKind::MISSING;
    size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return S_ISREG(st.st_mode) ? PathKind::REGULAR : S_ISDIR(st.st_mode) ? PathKind::FOLDER : PathKind::OTHER;
}

bool ListFolder(const std::string &folder, std::vector<std::string> &names)
{
    // An empty folder, as left by a bare file name, means the current directory.
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    // Cleared only once the folder is open, so a failed open leaves the caller's list alone.
    names.clear();
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return true;
}

SmallFileRead ReadSmallFile(const std::string &path, uint64_t maxSize, std::string &text)
{
    uint64_t size;
    switch (InspectPath(path, size)) {
    case PathKind::MISSING: return SmallFileRead::CANNOT_OPEN;
    case PathKind::FOLDER: return SmallFileRead::FOLDER;
    case PathKind::OTHER: return SmallFileRead::NOT_REGULAR;
    case PathKind::REGULAR: break;
    }
    // O_NONBLOCK: a FIFO put in its place since the look above must not
    // hold the open; fstat then refuses it before any read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return SmallFileRead::CANNOT_OPEN;
    struct stat st;
    SmallFileRead result = SmallFileRead::OK;
    // Asks the open descriptor rather than the path, so kind and size belong to the file that will
    // be read.
    if (fstat(fd, &st) != 0)
        result = SmallFileRead::READ_ERROR;
    else if (S_ISDIR(st.st_mode))
        result = SmallFileRead::FOLDER;
    else if (!S_ISREG(st.st_mode))
        result = SmallFileRead::NOT_REGULAR;
    else if (static_cast<uint64_t>(st.st_size) > maxSize)
        result = SmallFileRead::TOO_LARGE;
    text.clear();
    char buffer[16384];
    // Only OK means that text is complete. With maxSize 20000, a block of 16384 bytes is kept,
    // then one of 4000 would make 20384, so the result is TOO_LARGE and text holds the first
    // block.
    while (result == SmallFileRead::OK) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0)
            result = SmallFileRead::READ_ERROR;
        else if (n == 0)
            break;
        else if (text.size() + static_cast<size_t>(n) > maxSize)
            result = SmallFileRead::TOO_LARGE;  // it grew while being read
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    // Reached on every outcome after the open, because failures set result instead of returning.
    close(fd);
    return result;
}
