// An in-memory stand-in for the image file layer that fails on demand, for
// linking with `engine_passes` in place of the platform's file layer.
#pragma once

#include <dravonis/codec.h>
#include "engine/image_file.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct FakeImageFile {
    std::string path = "fake.bin"; // the only path that opens
    std::vector<uint8_t> bytes;
    bool isOpen = false;
    int64_t position = 0;
    // Offsets at which an operation fails: a seek to it, a read that
    // covers it, a write starting at it (-1: never).
    int64_t failSeekTo = -1;
    int64_t failReadAt = -1;
    int64_t failWriteAt = -1;
    // A write starting here stores only half its bytes and reports so.
    int64_t shortWriteAt = -1;
    // A read that reaches this offset stops there, as if the file ended,
    // though its size says it goes on (a failing medium, or the file cut
    // short under the pass).
    int64_t shortReadAt = -1;
    // The disk is full from this offset on (a sparse file's holes): a write
    // stores the bytes before it, then fails as the file layer does (-1).
    int64_t diskFullFrom = -1;
    // After the next read, the file is cut to this length (another program
    // truncating it under the pass).
    int64_t truncateAfterReadTo = -1;
    // Runs after each write to the image (a signal arriving meanwhile).
    std::function<void()> afterWrite;
    // The image refuses opens for writing as a read-only file does.
    bool readOnly = false;
    // Flushing, or closing after a write, fails (a write that never reached
    // the disk).
    bool failSync = false;
    bool failClose = false;
    int syncs = 0;
    int writes = 0;
    // Offset and byte count of every write asked for, in order.
    std::vector<std::pair<int64_t, int>> writeLog;

    // Files made with CreateNewFile (a backup): their names and bytes.
    struct NewFile {
        std::string path;
        std::vector<uint8_t> bytes;
        bool open = false;
        bool discarded = false;
    };
    std::vector<NewFile> created;
    // CreateNewFile fails with OPEN_EXISTS for this path, as for an old file.
    std::string existingPath;
    // A created file, once closed, opens again for reading (a backup read
    // back by restore); a read of it that covers this offset fails.
    int64_t failNewFileReadAt = -1;
    // Runs after each write to a created file.
    std::function<void()> afterNewFileWrite;
    int folderSyncs = 0;  // SyncFolderOf calls

    // True when every write was of one whole sector at one of these offsets.
    bool WroteOnlySectorsAt(const std::vector<int64_t> &offsets) const
    {
        for (const auto &[offset, count] : writeLog)
            if (count != CD_SECTOR_SIZE || std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
                return false;
        return true;
    }
};

// The file every operation of the fake works on; tests set it up freely.
extern FakeImageFile TheFakeImage;

// One fault of the fake: the field of FakeImageFile it sets, and where it
// strikes, intoSector bytes into a sector (of address sector, unless the
// test says which).
struct FileFault {
    const char *name;
    int64_t FakeImageFile::*where;
    int64_t intoSector;
    uint32_t sector = 0;

    // Reads and a full disk strike anywhere; seeks and writes only where an
    // operation starts.
    bool StrikesInsideSector() const
    {
        return where == &FakeImageFile::failReadAt || where == &FakeImageFile::shortReadAt ||
               where == &FakeImageFile::diskFullFrom;
    }
    void InjectAt(int64_t offset) const { TheFakeImage.*where = offset; }
    void Inject(uint32_t at) const { InjectAt(static_cast<int64_t>(at - 150) * CD_SECTOR_SIZE + intoSector); }
    void Inject() const { Inject(sector); }
};

// Every kind of fault, once each.
inline const FileFault FileFaultKinds[] = {
    {"seek error", &FakeImageFile::failSeekTo, 0},    {"read error", &FakeImageFile::failReadAt, 1000},
    {"short read", &FakeImageFile::shortReadAt, 1000}, {"write error", &FakeImageFile::failWriteAt, 0},
    {"short write", &FakeImageFile::shortWriteAt, 0},  {"disk full", &FakeImageFile::diskFullFrom, 1000},
};
