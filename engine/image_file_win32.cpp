// The image file on Windows: share mode 0 keeps every other open away while
// a pass writes, FILE_SHARE_READ lets readers share a file that no one
// writes, and a file with the read-only attribute fails the open for
// writing. Every name goes through the wide calls in the \\?\ form
// (wide_path.h), so any name and any length the system allows opens.
#include "engine/image_file.h"
#include "engine/wide_path.h"

#include <windows.h>

const ImageHandle INVALID_IMAGE_HANDLE = INVALID_HANDLE_VALUE;

namespace {

void Report(OpenFailure *failure, OpenFailure what)
{
    if (failure)
        *failure = what;
}

// The reason behind a failed CreateFileW. A folder and a read-only file
// both answer "access denied"; their attributes tell them apart.
OpenFailure FailureOfLastError(const std::wstring &path, bool forWriting)
{
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return OPEN_MISSING;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return OPEN_IN_USE;
    case ERROR_WRITE_PROTECT:
        return OPEN_READ_ONLY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? OPEN_FOLDER
                                                                                               : OPEN_EXISTS;
    }
    case ERROR_FILENAME_EXCED_RANGE:
        return OPEN_PATH_TOO_LONG;
    case ERROR_ACCESS_DENIED: {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return OPEN_FOLDER;
        if (forWriting && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return OPEN_READ_ONLY;
        return OPEN_DENIED;
    }
    default:
        return OPEN_OTHER_ERROR;
    }
}

} // namespace

ImageHandle OpenExistingFile(const char *path, FileAccess access, OpenFailure *failure)
{
    const bool writing = access == FILE_READ_WRITE;
    const std::wstring name = LongPathOf(path);
    HANDLE file = CreateFileW(name.c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, writing ? 0 : FILE_SHARE_READ,
                              NULL, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        Report(failure, FailureOfLastError(name, writing));
        return INVALID_IMAGE_HANDLE;
    }
    // Devices such as CON, NUL or a COM port open too; only files are images.
    // Windows already refuses a read-only file for writing, but Wine running
    // as root does not, so the attribute is checked here as well.
    BY_HANDLE_FILE_INFORMATION info;
    OpenFailure why = OPEN_OK;
    if (GetFileType(file) != FILE_TYPE_DISK)
        why = OPEN_NOT_FILE;
    else if (!GetFileInformationByHandle(file, &info))
        why = OPEN_OTHER_ERROR;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        why = OPEN_FOLDER;
    else if (writing && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        why = OPEN_READ_ONLY;
    if (why != OPEN_OK) {
        CloseHandle(file);
        Report(failure, why);
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return file;
}

ImageHandle CreateNewFile(const char *path, ImageHandle, OpenFailure *failure)
{
    // Windows files carry no permission bits to copy: a new file inherits
    // the access rules of its folder.
    const std::wstring name = LongPathOf(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        Report(failure, FailureOfLastError(name, true));
        return INVALID_IMAGE_HANDLE;
    }
    Report(failure, OPEN_OK);
    return file;
}

void DiscardNewFile(ImageHandle file, const char *path)
{
    CloseHandle(static_cast<HANDLE>(file));
    DeleteFileW(LongPathOf(path).c_str());
}

RenameResult RenameNewFile(const char *from, const char *to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any name there.
    if (MoveFileExW(LongPathOf(from).c_str(), LongPathOf(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return RENAMED;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? RENAME_EXISTS : RENAME_FAILED;
}

int SeekImageFile(ImageHandle file, int64_t offset)
{
    if (offset < 0)
        return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(static_cast<HANDLE>(file), distance, NULL, FILE_BEGIN) ? 0 : -1;
}

namespace {

// Up to count bytes from ReadFile, at the handle's position (where is null)
// or from offset on: retries short reads. The end of the file is a short
// count, not an error.
int ReadFully(HANDLE file, void *buffer, int count, const int64_t *offset)
{
    char *at = static_cast<char *>(buffer);
    int done = 0;
    while (done < count) {
        // With an OVERLAPPED on a handle opened without FILE_FLAG_OVERLAPPED
        // the read is still synchronous, from the OVERLAPPED's offset, not
        // from the handle's position, which other threads may be using
        // (the position is still moved past what was read).
        OVERLAPPED where = {};
        if (offset) {
            const uint64_t position = static_cast<uint64_t>(*offset) + static_cast<uint64_t>(done);
            where.Offset = static_cast<DWORD>(position);
            where.OffsetHigh = static_cast<DWORD>(position >> 32);
        }
        DWORD n = 0;
        if (!ReadFile(file, at + done, static_cast<DWORD>(count - done), &n, offset ? &where : NULL)) {
            if (offset && GetLastError() == ERROR_HANDLE_EOF)
                break;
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
    return ReadFully(static_cast<HANDLE>(file), buffer, count, nullptr);
}

int ReadImageFileAt(ImageHandle file, int64_t offset, void *buffer, int count)
{
    if (offset < 0)
        return -1;
    return ReadFully(static_cast<HANDLE>(file), buffer, count, &offset);
}

int WriteImageFile(ImageHandle file, const void *buffer, int count)
{
    const char *at = static_cast<const char *>(buffer);
    int done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!WriteFile(static_cast<HANDLE>(file), at + done, static_cast<DWORD>(count - done), &n, NULL) || n == 0)
            return -1;
        done += static_cast<int>(n);
    }
    return done;
}

int64_t ImageFileSize(ImageHandle file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<HANDLE>(file), &size))
        return -1;
    return size.QuadPart;
}

int SyncImageFile(ImageHandle file)
{
    return FlushFileBuffers(static_cast<HANDLE>(file)) ? 0 : -1;
}

int CloseImageFile(ImageHandle file)
{
    return CloseHandle(static_cast<HANDLE>(file)) ? 0 : -1;
}

namespace {

int IdentityOfHandle(HANDLE file, FileIdentity *identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return -1;
    identity->volume = info.dwVolumeSerialNumber;
    identity->file = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return 0;
}

} // namespace

int ImageFileIdentity(ImageHandle file, FileIdentity *identity)
{
    return IdentityOfHandle(static_cast<HANDLE>(file), identity);
}

int PathFileIdentity(const char *path, FileIdentity *identity)
{
    // No access asked and every sharing allowed: this open is refused by
    // no other holder of the file, and takes nothing from it.
    HANDLE file = CreateFileW(LongPathOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    const int result = IdentityOfHandle(file, identity);
    CloseHandle(file);
    return result;
}

int SyncFolderOf(const char *)
{
    return 0;
}
