// An in-memory stand-in for the image file layer that fails on demand, for
// linking with `engine_passes` in place of the platform's file layer.
#pragma once

#include "engine.h"

#include <cstdint>
#include <string>
#include <vector>

struct FakeImageFile {
    std::string path = "fake.bin"; // the only path that opens
    std::vector<uint8_t> bytes;
    bool isOpen = false;
    int64_t position = 0;
    // Offsets at which an operation fails: a seek to it, a read or a write
    // starting at it (-1: never).
    int64_t failSeekTo = -1;
    int64_t failReadAt = -1;
    int64_t failWriteAt = -1;
    // A write starting here stores only half its bytes and reports so.
    int64_t shortWriteAt = -1;
    int writes = 0;
};

// The file every operation of the fake works on; tests set it up freely.
extern FakeImageFile TheFakeImage;
