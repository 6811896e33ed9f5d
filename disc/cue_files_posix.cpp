// POSIX side of cue_files.h.
#include "disc/cue_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

PathKind InspectPath(const std::string &path, uint64_t &size)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return PathKind::MISSING;
    size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return S_ISREG(st.st_mode) ? PathKind::REGULAR : S_ISDIR(st.st_mode) ? PathKind::FOLDER : PathKind::OTHER;
}

bool ListFolder(const std::string &folder, std::vector<std::string> &names)
{
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    names.clear();
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return true;
}

namespace {

// A file opened for reading that is sure to be a regular file, or why not.
// O_NONBLOCK: a FIFO put in its place since a look at the path must not hold
// the open; fstat then refuses it before any read.
SmallFileRead OpenRegular(const std::string &path, int &fd, struct stat &st)
{
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? SmallFileRead::MISSING
               : errno == EACCES || errno == EPERM ? SmallFileRead::DENIED
                                                   : SmallFileRead::CANNOT_OPEN;
    SmallFileRead result = SmallFileRead::OK;
    if (fstat(fd, &st) != 0)
        result = SmallFileRead::READ_ERROR;
    else if (S_ISDIR(st.st_mode))
        result = SmallFileRead::FOLDER;
    else if (!S_ISREG(st.st_mode))
        result = SmallFileRead::NOT_REGULAR;
    if (result != SmallFileRead::OK) {
        close(fd);
        fd = -1;
    }
    return result;
}

} // namespace

SmallFileRead ReadSmallFile(const std::string &path, uint64_t maxSize, std::string &text)
{
    uint64_t size;
    switch (InspectPath(path, size)) {
    case PathKind::MISSING: return SmallFileRead::MISSING;
    case PathKind::FOLDER: return SmallFileRead::FOLDER;
    case PathKind::OTHER: return SmallFileRead::NOT_REGULAR;
    case PathKind::REGULAR: break;
    }
    int fd;
    struct stat st;
    text.clear();
    SmallFileRead result = OpenRegular(path, fd, st);
    if (result != SmallFileRead::OK)
        return result;
    if (static_cast<uint64_t>(st.st_size) > maxSize)
        result = SmallFileRead::TOO_LARGE;
    char buffer[16384];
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
    close(fd);
    return result;
}

SmallFileRead ReadFilePart(const std::string &path, uint64_t offset, size_t size, std::string &bytes)
{
    bytes.clear();
    int fd;
    struct stat st;
    const SmallFileRead opened = OpenRegular(path, fd, st);
    if (opened != SmallFileRead::OK)
        return opened;
    SmallFileRead result = SmallFileRead::OK;
    bytes.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, &bytes[got], size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = SmallFileRead::READ_ERROR;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(result == SmallFileRead::OK ? got : 0);
    close(fd);
    return result;
}

bool IsLink(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    return !folder.empty() && folder.back() != '/' ? folder + "/" + name : folder + name;
}

bool RemoveFile(const std::string &path)
{
    return std::remove(path.c_str()) == 0;
}

namespace {

// bytes converted by iconv from code page 932 to UTF-8; false when they are
// not valid Shift-JIS.
bool Utf8FromCp932(const std::string &bytes, std::string &utf8)
{
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = bytes;
    // Each Shift-JIS character of one or two bytes takes at most three in UTF-8.
    std::string out(bytes.size() * 3 + 4, '\0');
    char *from = in.data(), *to = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const bool converted = iconv(cd, &from, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    if (converted)
        utf8.assign(out.data(), out.size() - outLeft);
    return converted;
}

} // namespace

std::vector<NameReading> ReadingsOfName(const std::string &bytes)
{
    // Names are bytes here, taken as written first. A sheet a Japanese tool
    // wrote names its files in Shift-JIS, and they were most likely copied
    // here under UTF-8 names.
    std::vector<NameReading> readings{{bytes}};
    std::string utf8;
    if (Utf8FromCp932(bytes, utf8))
        readings.push_back({utf8});
    return readings;
}
