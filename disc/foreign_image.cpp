// What a file is when it is no raw image of 2352-byte sectors, told by its
// magic bytes or the pattern of its sizes.
#include "disc/disc.h"

#include <dravonis/codec.h>

#include <algorithm>
#include <cstring>

namespace {

// A file begins with one of these.
struct Magic {
    const char *bytes;
    size_t size;
    ForeignImage kind;
};
const Magic Magics[] = {
    {"MComprHD", 8, ForeignImage::CHD},
    {"ECM\0", 4, ForeignImage::ECM},
    {"DRAVBAK1", 8, ForeignImage::DRAVONIS_BACKUP},
    {"DRAVBAK2", 8, ForeignImage::DRAVONIS_BACKUP},
};

// The first keyword of a cdrdao .toc sheet: its disc type, or the catalog
// number that may come before it.
const char *const TocKeywords[] = {"CD_ROM_XA", "CD_ROM", "CD_DA", "CATALOG"};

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

// A cdrdao .toc sheet: its first keyword, after blank lines and "//"
// comment lines, within the first 4096 bytes.
bool IsTocSheet(ImageHandle file, int64_t size)
{
    char text[4096];
    const int count = static_cast<int>(std::min<int64_t>(size, sizeof text));
    if (count <= 0 || !ReadAt(file, 0, text, count))
        return false;
    int at = 0;
    for (;;) {
        while (at < count && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
        if (at + 1 < count && text[at] == '/' && text[at + 1] == '/') {
            while (at < count && text[at] != '\n')
                ++at;
            continue;
        }
        break;
    }
    for (const char *keyword : TocKeywords) {
        const size_t length = std::strlen(keyword);
        if (at + static_cast<int64_t>(length) <= count && std::memcmp(text + at, keyword, length) == 0)
            return true;
    }
    return false;
}

// An XA stream copied off a disc (XA audio or video): a RIFF file of form
// "CDXA", or bare 2336-byte sectors whose two subheader copies agree in each
// of the first sectors, without sync, header or codes.
bool IsXaStream(ImageHandle file, int64_t size)
{
    char riff[12];
    if (size >= 12 && ReadAt(file, 0, riff, 12) && std::memcmp(riff, "RIFF", 4) == 0 &&
        std::memcmp(riff + 8, "CDXA", 4) == 0)
        return true;
    enum { XA_SECTOR = 2336, SECTORS_LOOKED_AT = 8 };
    if (size < SECTORS_LOOKED_AT * XA_SECTOR || size % XA_SECTOR != 0)
        return false;
    for (int64_t s = 0; s < SECTORS_LOOKED_AT; ++s) {
        uint8_t sub[8];
        if (!ReadAt(file, s * XA_SECTOR, sub, 8) || std::memcmp(sub, sub + 4, 4) != 0 || (sub[2] & 0x0E) == 0)
            return false;  // copies that differ, or a submode that says neither audio, video nor data
    }
    return true;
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
    if (IsTocSheet(file, size))
        return ForeignImage::CDRDAO_TOC;
    if (size > 0 && IsNeroImage(file, size))
        return ForeignImage::NERO;
    if (HasSubchannelSectors(file))
        return ForeignImage::SECTORS_2448;
    if (size > 0 && size % 2048 == 0 && HoldsVolumeDescriptor(file, 2048, 0))
        return ForeignImage::ISO_2048;
    // 2336-byte sectors keep the Mode 2 subheader (8 bytes) and drop sync and header.
    if (size > 0 && size % 2336 == 0 && HoldsVolumeDescriptor(file, 2336, 8))
        return ForeignImage::SECTORS_2336;
    if (IsXaStream(file, size))
        return ForeignImage::XA_STREAM;
    if (size >= CD_SECTOR_SIZE && size % CD_SECTOR_SIZE == 0 && !HasSync(file, 0))
        return AnySectorHasSync(file, size / CD_SECTOR_SIZE) ? ForeignImage::AUDIO_FIRST : ForeignImage::AUDIO_ONLY;
    return ForeignImage::UNKNOWN;
}
