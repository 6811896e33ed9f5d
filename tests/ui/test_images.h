// Raw images for the dialog tests, built with the codec and written with the
// Win32 file functions into a fresh temporary folder.
#pragma once

#include <string>
#include <vector>

#include "test_sectors.h"

// 70 sectors from address 150 and a partial one. Damaged Form 1 sectors at
// 180 (EDC), 200 (sync), 205 (Q parity) and 210 (header address); damage
// that is never listed at 160 (before 172), 190 (a Form 2 sector) and 195
// (a Mode 1 sector).
TestImage DamagedImage();

// A temporary folder removed with its files at the end.
class TempFolder {
public:
    TempFolder();
    // Exactly this folder, which must not exist yet.
    explicit TempFolder(const std::string &path);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // Full path of a file in the folder.
    std::string File(const std::string &name) const { return path_ + "\\" + name; }

private:
    std::string path_;
    std::vector<std::string> files_;
    friend void WriteFileBytes(TempFolder &, const std::string &, const std::vector<uint8_t> &);
};

// Writes the bytes to the named file of the folder; returns its full path.
std::string WriteImage(TempFolder &folder, const std::string &name, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadFileBytes(const std::string &path);
