// What a file is when it is no raw image of 2352-byte sectors, told by its
// magic bytes or the pattern of its sizes.
#include "disc/disc.h"

#include <dravonis/codec.h>

#include <cstring>

namespace {

// A file begins with one of these.
struct Magic {
    const char *bytes;
    size_t size;
    ForeignImage kind;
};
const Magic Magics[] = {
    {"MComprHD", 8, ForeignImage::CHD},        {"ECM\0", 4, ForeignImage::ECM},
    {"CD_ROM_XA", 9, ForeignImage::CDRDAO_TOC}, {"CD_ROM", 6, ForeignImage::CDRDAO_TOC},
    {"CD_DA", 5, ForeignImage::CDRDAO_TOC},     {"DRAVBAK1", 8, ForeignImage::DRAVONIS_BACKUP},
    {"DRAVBAK2", 8, ForeignImage::DRAVONIS_BACKUP},
};

bool ReadAt(ImageHandle file, int64_t offset, void *buffer, int count)
{
    return offset >= 0 && ReadImageFileAt(file, offset, buffer, count) == count;
}

// The ISO 9660 volume descriptor signature, "CD001", at byte 1 of logical
// block 16 of a file of sectorSize-byte sectors whose user data starts at
// dataOffset.
bool HoldsVolumeDescriptor(ImageHandle file, int64_t sectorSize, int64_t dataOffset)
{
    char id[5];
    return ReadAt(file, 16 * sectorSize + dataOffset + 1, id, 5) && std::memcmp(id, "CD001", 5) == 0;
}

// A Nero image ends with "NER5" and an 8-byte offset, or "NERO" and a 4-byte one.
bool IsNeroImage(ImageHandle file, int64_t size)
{
    char tail[12];
    return size >= 12 && ReadAt(file, size - 12, tail, 12) &&
           (std::memcmp(tail, "NER5", 4) == 0 || std::memcmp(tail + 4, "NERO", 4) == 0);
}

bool HasSync(ImageHandle file, int64_t sector)
{
    uint8_t head[CD_SYNC_SIZE];
    return ReadAt(file, sector * CD_SECTOR_SIZE, head, CD_SYNC_SIZE) && std::memcmp(head, SyncPattern, CD_SYNC_SIZE) == 0;
}

// Whether any sector of a file of whole 2352-byte sectors has the sync
// pattern: the first 64 sectors, then one a second of play (75 sectors),
// which finds a data track of any length.
bool AnySectorHasSync(ImageHandle file, int64_t sectors)
{
    for (int64_t s = 0; s < sectors; s += s < 64 ? 1 : CD_SECTORS_PER_SECOND)
        if (HasSync(file, s))
            return true;
    return false;
}

} // namespace

ForeignImage WhatFileIs(ImageHandle file)
{
    const int64_t size = ImageFileSize(file);
    char head[16] = {};
    const bool headRead = size >= static_cast<int64_t>(sizeof head) && ReadAt(file, 0, head, sizeof head);
    for (const Magic &m : Magics)
        if (headRead && std::memcmp(head, m.bytes, m.size) == 0)
            return m.kind;
    if (size > 0 && IsNeroImage(file, size))
        return ForeignImage::NERO;
    if (HasSubchannelSectors(file))
        return ForeignImage::SECTORS_2448;
    if (size > 0 && size % 2048 == 0 && HoldsVolumeDescriptor(file, 2048, 0))
        return ForeignImage::ISO_2048;
    // 2336-byte sectors keep the Mode 2 subheader (8 bytes) and drop sync and header.
    if (size > 0 && size % 2336 == 0 && HoldsVolumeDescriptor(file, 2336, 8))
        return ForeignImage::SECTORS_2336;
    if (size >= CD_SECTOR_SIZE && size % CD_SECTOR_SIZE == 0 && !HasSync(file, 0))
        return AnySectorHasSync(file, size / CD_SECTOR_SIZE) ? ForeignImage::AUDIO_FIRST : ForeignImage::AUDIO_ONLY;
    return ForeignImage::UNKNOWN;
}
