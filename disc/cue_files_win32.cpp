// Win32 side of cue_files.h.
#include "cue_files.h"

#include <windows.h>

namespace {

// What an open handle is: only FILE_TYPE_DISK is a file (pipes and
// character devices such as CON or NUL are not).
bool IsDiskFile(HANDLE h)
{
    return GetFileType(h) == FILE_TYPE_DISK;
}

} // namespace

PathKind InspectPath(const std::string &path, uint64_t &size)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::MISSING;
    size = 0;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::FOLDER;
    // No access asked: this only looks at the file, it reads nothing.
    const HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return PathKind::REGULAR;  // there, but not to be opened: the open that needs it says so
    PathKind kind = PathKind::OTHER;
    LARGE_INTEGER length;
    if (IsDiskFile(h) && GetFileSizeEx(h, &length)) {
        kind = PathKind::REGULAR;
        size = static_cast<uint64_t>(length.QuadPart);
    }
    CloseHandle(h);
    return kind;
}

bool ListFolder(const std::string &folder, std::vector<std::string> &names)
{
    WIN32_FIND_DATAA found;
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "\\*";
    const HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    names.clear();
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return true;
}

namespace {

// A file opened for reading that is sure to be a disk file, or why not
// (the handle is then closed).
SmallFileRead OpenDiskFile(const std::string &path, HANDLE &h)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return SmallFileRead::FOLDER;
    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return SmallFileRead::CANNOT_OPEN;
    if (IsDiskFile(h))
        return SmallFileRead::OK;
    CloseHandle(h);
    return SmallFileRead::NOT_REGULAR;
}

} // namespace

SmallFileRead ReadSmallFile(const std::string &path, uint64_t maxSize, std::string &text)
{
    text.clear();
    HANDLE h;
    SmallFileRead result = OpenDiskFile(path, h);
    if (result != SmallFileRead::OK)
        return result;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(h, &length))
        result = SmallFileRead::READ_ERROR;
    else if (static_cast<uint64_t>(length.QuadPart) > maxSize)
        result = SmallFileRead::TOO_LARGE;
    char buffer[16384];
    while (result == SmallFileRead::OK) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr))
            result = SmallFileRead::READ_ERROR;
        else if (n == 0)
            break;
        else if (text.size() + n > maxSize)
            result = SmallFileRead::TOO_LARGE;
        else
            text.append(buffer, n);
    }
    CloseHandle(h);
    return result;
}

SmallFileRead ReadFilePart(const std::string &path, uint64_t offset, size_t size, std::string &bytes)
{
    bytes.clear();
    HANDLE h;
    SmallFileRead result = OpenDiskFile(path, h);
    if (result != SmallFileRead::OK)
        return result;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN))
        result = SmallFileRead::READ_ERROR;
    bytes.resize(result == SmallFileRead::OK ? size : 0);
    size_t got = 0;
    while (result == SmallFileRead::OK && got < size) {
        DWORD n = 0;
        if (!ReadFile(h, &bytes[got], static_cast<DWORD>(size - got), &n, nullptr))
            result = SmallFileRead::READ_ERROR;
        else if (n == 0)
            break;
        got += n;
    }
    bytes.resize(result == SmallFileRead::OK ? got : 0);
    CloseHandle(h);
    return result;
}
