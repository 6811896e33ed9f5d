// Win32 side of platform.h.
#include "platform.h"

#include <windows.h>

struct NewFile {
    HANDLE handle;
};

bool StderrIsTerminal()
{
    // A console answers GetConsoleMode; pipes and files do not.
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

NewFile *CreateNewFile(const char *path)
{
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : new NewFile{h};
}

bool WriteNewFile(NewFile *file, const void *bytes, int count)
{
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file->handle, p, static_cast<DWORD>(count), &written, nullptr) || written == 0)
            return false;
        p += written;
        count -= static_cast<int>(written);
    }
    return true;
}

bool SyncAndCloseNewFile(NewFile *file)
{
    const bool synced = FlushFileBuffers(file->handle) != 0;
    const bool closed = CloseHandle(file->handle) != 0;
    delete file;
    return synced && closed;
}

void DiscardNewFile(NewFile *file, const char *path)
{
    CloseHandle(file->handle);
    delete file;
    DeleteFileA(path);
}

bool SyncImageFile(ImageHandle image)
{
    return FlushFileBuffers(static_cast<HANDLE>(image)) != 0;
}
