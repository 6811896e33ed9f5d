/*
 * Builds the damaged sample image in memory and moves raw bytes to and from disk for the tests. A
 * TempFolder creates its directory when constructed; WriteImage forms a path inside it and passes
 * it to WriteFileBytes, which records the written file in the folder. The destructor deletes the
 * recorded files and then the directory, so the folder object must outlive every use of its files.
 * Failing to create, write or open something throws std::runtime_error.
 */
#include "test_images.h"

#include <windows.h>

#include <stdexcept>

TempFolder::TempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // CreateDirectoryA fails on an existing name, so success also claims it; otherwise the next
    // number is tried, up to 100 times.
    for (unsigned n = GetTickCount(), tries = 0; tries < 100; ++n, ++tries) {
        std::string candidate = std::string(base) + "dravonis-ui-" + std::to_string(GetCurrentProcessId()) +
                                "-" + std::to_string(n);
        if (CreateDirectoryA(candidate.c_str(), NULL)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::TempFolder(const std::string &path) : path_(path)
{
    if (!CreateDirectoryA(path.c_str(), NULL))
        throw std::runtime_error("cannot create " + path);
}

TempFolder::~TempFolder()
{
    for (const std::string &file : files_) {
        // DeleteFileA refuses read-only files, so a test that set that attribute would otherwise
        // leave the file, and with it the folder, behind.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file.c_str());
    }
    RemoveDirectoryA(path_.c_str());
}

void WriteFileBytes(TempFolder &folder, const std::string &path, const std::vector<uint8_t> &bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + path);
    DWORD written = 0;
    // Empty input skips the write; written then stays 0 and matches the size check below.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    CloseHandle(file);
    if (!ok || written != bytes.size())
        throw std::runtime_error("cannot write " + path);
    folder.files_.push_back(path);
}

std::string WriteImage(TempFolder &folder, const std::string &name, const std::vector<uint8_t> &bytes)
{
    const std::string path = folder.File(name);
    WriteFileBytes(folder, path, bytes);
    return path;
}

std::vector<uint8_t> ReadFileBytes(const std::string &path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    uint8_t chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, NULL) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return bytes;
}

// The damaged sample image (see test_images.h).
TestImage DamagedImage()
{
    TestImage image = TestImage::Clean(70);
    image.At(160)[CD_FORM1_EDC_OFFSET] ^= 0x01;
    image.At(180)[2073] ^= 0x80;
    image.At(200)[5] = 0x00;
    image.At(210)[14] ^= 0x01;
    image.At(205)[2300] ^= 0xFF;
    // Replaces the whole sector, so it must come before the damage to byte 2350, which it would
    // otherwise overwrite.
    image.At(190) = MakeSector(SECTOR_MODE2_FORM2, 190);
    image.At(190)[2350] ^= 0xFF;
    image.At(195) = MakeSector(SECTOR_MODE1, 195);
    image.At(195)[2100] ^= 0xFF;
    image.tail.assign(1000, 0x5A);
    return image;
}
