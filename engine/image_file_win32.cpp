// The image file on Windows: share mode 0 keeps every other open away while
// a pass runs, and a file with the read-only attribute fails the open for
// writing.
#include "engine.h"

#include <windows.h>

const ImageHandle INVALID_IMAGE_HANDLE = INVALID_HANDLE_VALUE;

ImageHandle OpenImageFile(const char *path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return INVALID_IMAGE_HANDLE;
    // Devices such as CON, NUL or a COM port open too; only files are images.
    // Windows already refuses a read-only file for writing, but Wine running
    // as root does not, so the attribute is checked here as well.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(file);
        return INVALID_IMAGE_HANDLE;
    }
    return file;
}

int SeekImageFile(ImageHandle file, int64_t offset)
{
    if (offset < 0)
        return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(static_cast<HANDLE>(file), distance, NULL, FILE_BEGIN) ? 0 : -1;
}

int ReadImageFile(ImageHandle file, void *buffer, int count)
{
    char *at = static_cast<char *>(buffer);
    int done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!ReadFile(static_cast<HANDLE>(file), at + done, static_cast<DWORD>(count - done), &n, NULL))
            return -1;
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

void CloseImageFile(ImageHandle file)
{
    CloseHandle(static_cast<HANDLE>(file));
}
