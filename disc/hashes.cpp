/*
 * Feeds a byte stream to MD5, SHA-1 and CRC-32 side by side and matches the results against a
 * datafile entry. The constructor starts the digests, Update adds pieces in stream order, and one
 * Finish ends them, after which the contexts take no more bytes. HashBytes runs that sequence for
 * bytes already in memory.
 */
#include "disc/hashes.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>

struct Hasher::Contexts {
    EVP_MD_CTX *md5 = EVP_MD_CTX_new();
    EVP_MD_CTX *sha1 = EVP_MD_CTX_new();
    ~Contexts()
    {
        EVP_MD_CTX_free(md5);
        EVP_MD_CTX_free(sha1);
    }
};

Hasher::Hasher() : contexts_(std::make_unique<Contexts>())
{
    EVP_DigestInit_ex(contexts_->md5, EVP_md5(), nullptr);
    EVP_DigestInit_ex(contexts_->sha1, EVP_sha1(), nullptr);
    crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
}

Hasher::~Hasher() = default;

void Hasher::Update(const uint8_t *bytes, size_t size)
{
    EVP_DigestUpdate(contexts_->md5, bytes, size);
    EVP_DigestUpdate(contexts_->sha1, bytes, size);
    // zlib takes at most a uInt at a time.
    for (size_t done = 0; done < size;) {
        // A 5 GiB piece goes in as five parts of 1 GiB; cast whole to a 32-bit uInt, its size
        // would be cut to 1 GiB.
        const uInt part = static_cast<uInt>(std::min<size_t>(size - done, 1u << 30));
        crc_ = static_cast<uint32_t>(crc32(crc_, bytes + done, part));
        done += part;
    }
    size_ += size;
}

FileHashes Hasher::Finish()
{
    FileHashes h;
    h.size = size_;
    h.crc = crc_;
    EVP_DigestFinal_ex(contexts_->md5, h.md5.data(), nullptr);
    EVP_DigestFinal_ex(contexts_->sha1, h.sha1.data(), nullptr);
    h.hasSize = h.hasCrc = h.hasMd5 = h.hasSha1 = true;
    return h;
}

FileHashes HashBytes(std::string_view bytes)
{
    Hasher hasher;
    hasher.Update(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return hasher.Finish();
}

bool SameBytes(const FileHashes &bytes, const FileHashes &rom)
{
    if (!rom.hasSize || rom.size != bytes.size)
        return false;
    // The first hash rom has decides alone, so a differing SHA-1 is final even if the MD5 matches.
    if (rom.hasSha1)
        return rom.sha1 == bytes.sha1;
    if (rom.hasMd5)
        return rom.md5 == bytes.md5;
    return rom.hasCrc && rom.crc == bytes.crc;
}
