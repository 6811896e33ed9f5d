// CRC-32 (zlib), MD5 and SHA-1 (OpenSSL's libcrypto) of a stream of bytes,
// all three in one pass, as preservation datafiles give them.
#ifndef DRAVONIS_DISC_HASHES_H
#define DRAVONIS_DISC_HASHES_H

#include "disc/datafile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(const Hasher &) = delete;
    Hasher &operator=(const Hasher &) = delete;
    void Update(const uint8_t *bytes, size_t size);
    // The hashes of every byte given (the hasher is spent).
    FileHashes Finish();

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    uint64_t size_ = 0;
    uint32_t crc_ = 0;
};

FileHashes HashBytes(std::string_view bytes);

// Whether bytes (every hash known) are what rom gives: its size, and its
// SHA-1, else its MD5, else its CRC-32.
bool SameBytes(const FileHashes &bytes, const FileHashes &rom);

#endif
