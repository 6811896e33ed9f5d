// Win32 side of cue_files.h, through the wide calls in the \\?\ form
// (wide_path.h): names arrive and leave as UTF-8.
#include "disc/cue_files.h"
#include "engine/wide_path.h"

#include <windows.h>

namespace {

// What an open handle is: only FILE_TYPE_DISK is a file (pipes and
// character devices such as CON or NUL are not).
bool IsDiskFile(HANDLE h)
{
    return GetFileType(h) == FILE_TYPE_DISK;
}

// The UTF-8 of bytes read in code page, or false when they are not valid
// text there.
bool Utf8From(UINT codePage, const std::string &bytes, std::string &utf8)
{
    const int length = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), n);
    utf8 = Utf8OfWide(wide);
    return true;
}

} // namespace

PathKind InspectPath(const std::string &path, uint64_t &size)
{
    const std::wstring name = LongPathOf(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::MISSING;
    size = 0;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::FOLDER;
    // No access asked: this only looks at the file, it reads nothing.
    const HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    WIN32_FIND_DATAW found;
    std::wstring pattern = LongPathOf(folder.empty() ? std::string(".") : folder);
    // The \\?\ form takes a doubled backslash as it is, not as one.
    pattern += pattern.empty() || pattern.back() == L'\\' ? L"*" : L"\\*";
    const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    names.clear();
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8OfWide(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

namespace {

// A file opened for reading that is sure to be a disk file, or why not
// (the handle is then closed).
SmallFileRead OpenDiskFile(const std::string &path, HANDLE &h)
{
    const std::wstring name = LongPathOf(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return SmallFileRead::FOLDER;
    h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SmallFileRead::MISSING
               : error == ERROR_ACCESS_DENIED                                 ? SmallFileRead::DENIED
                                                                              : SmallFileRead::CANNOT_OPEN;
    }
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

bool IsLink(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(LongPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    const char last = folder.empty() ? '\\' : folder.back();
    return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

bool RemoveFile(const std::string &path)
{
    return DeleteFileW(LongPathOf(path).c_str()) != 0;
}

std::vector<NameReading> ReadingsOfName(const std::string &bytes)
{
    // UTF-8 first: what cue sheets are written in now; then the code page
    // of this machine, and Shift-JIS, in which Japanese tools write them
    // wherever the sheet travels.
    static const UINT CodePages[] = {CP_UTF8, CP_ACP, 932};
    std::vector<NameReading> readings;
    for (const UINT codePage : CodePages) {
        std::string utf8;
        if (Utf8From(codePage, bytes, utf8))
            readings.push_back({utf8});
    }
    return readings;
}
