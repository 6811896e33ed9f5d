// The sample disc's ISO 9660 volume, built block by block: field offsets
// are those of ECMA-119 (volume descriptors, path tables, directory
// records) and of the CD-ROM XA system use field.
#include "samples/samples.h"

#include <dravonis/codec.h>

#include <cstring>
#include <string>

namespace {

enum {
    BLOCK = 2048,
    FORM2_DATA = 2324,
    // The layout, in logical blocks (sector address - 150).
    PVD_BLOCK = 16,
    TERMINATOR_BLOCK = 17,
    L_PATH_TABLE_BLOCK = 18,
    M_PATH_TABLE_BLOCK = 19,
    ROOT_BLOCK = 22,  // address 172: the first sector a scan examines
    DATA_DIR_BLOCK = 23,
    README_BLOCK = 24,
    LEVEL1_BLOCK = 26,
    LEVEL2_BLOCK = 66,
    STREAM_BLOCK = 78,
    STREAM_SECTORS = 30,
    FILES_END = STREAM_BLOCK + STREAM_SECTORS
};

const uint32_t README_SIZE = 3000, LEVEL1_SIZE = 40 * BLOCK - 500, LEVEL2_SIZE = 12 * BLOCK;

const uint16_t XA_PERMISSIONS = SAMPLE_XA_PERMISSIONS, XA_FORM1 = SAMPLE_XA_FORM1, XA_FORM2 = SAMPLE_XA_FORM2,
               XA_DIRECTORY = SAMPLE_XA_DIRECTORY;

// Submodes: data, end of record and of file on a structure's or file's last
// sector; the stream is real-time audio, Form 2.
const uint8_t SUBMODE_DATA = 0x08, SUBMODE_LAST = 0x89, SUBMODE_STREAM = 0x64, SUBMODE_STREAM_LAST = 0xE5;

void PutLe16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutBe16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void PutLe32(uint8_t *p, uint32_t v)
{
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}
void PutBe32(uint8_t *p, uint32_t v)
{
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}
void PutBoth16(uint8_t *p, uint32_t v)
{
    PutLe16(p, v);
    PutBe16(p + 2, v);
}
void PutBoth32(uint8_t *p, uint32_t v)
{
    PutLe32(p, v);
    PutBe32(p + 4, v);
}
// A string field padded with spaces.
void PutText(uint8_t *p, size_t size, const char *text)
{
    std::memset(p, ' ', size);
    std::memcpy(p, text, std::strlen(text));
}

} // namespace

size_t PutSampleDirectoryRecord(uint8_t *p, const char *id, size_t idLength, uint32_t extent, uint32_t size,
                                bool directory, uint16_t xa, uint8_t fileNumber, bool systemUse)
{
    const size_t pad = idLength % 2 == 0 ? 1 : 0;
    const size_t length = 33 + idLength + pad + (systemUse ? 14 : 0);
    std::memset(p, 0, length);
    p[0] = uint8_t(length);
    PutBoth32(p + 2, extent);
    PutBoth32(p + 10, size);
    const uint8_t date[7] = {126, 12, 22, 4, 0, 0, 0};  // 2026-12-22 04:00:00 UTC
    std::memcpy(p + 18, date, 7);
    p[25] = directory ? 0x02 : 0x00;
    PutBoth16(p + 28, 1);  // volume sequence number
    p[32] = uint8_t(idLength);
    std::memcpy(p + 33, id, idLength);
    if (!systemUse)
        return length;
    uint8_t *su = p + 33 + idLength + pad;
    PutBe16(su + 4, xa);
    su[6] = 'X';
    su[7] = 'A';
    su[8] = fileNumber;
    return length;
}

namespace {

size_t PutRecord(uint8_t *p, const char *id, size_t idLength, uint32_t extent, uint32_t size, bool directory,
                 uint16_t xa, uint8_t fileNumber, bool systemUse = true)
{
    return PutSampleDirectoryRecord(p, id, idLength, extent, size, directory, xa, fileNumber, systemUse);
}

struct Entry {
    const char *id;
    uint32_t extent, size;
    bool directory;
    uint16_t xa;
    uint8_t fileNumber;
};

void PutDirectory(uint8_t *block, uint32_t self, uint32_t parent, const Entry *entries, size_t count)
{
    const uint16_t dirXa = XA_DIRECTORY | XA_FORM1 | XA_PERMISSIONS;
    size_t at = PutRecord(block, "\0", 1, self, BLOCK, true, dirXa, 0);
    at += PutRecord(block + at, "\1", 1, parent, BLOCK, true, dirXa, 0);
    for (size_t i = 0; i < count; ++i)
        at += PutRecord(block + at, entries[i].id, std::strlen(entries[i].id), entries[i].extent, entries[i].size,
                        entries[i].directory, entries[i].xa, entries[i].fileNumber);
}

// Path table records: the root (number 1), then /DATA (parent 1).
void PutPathTable(uint8_t *block, bool bigEndian)
{
    auto put32 = bigEndian ? PutBe32 : PutLe32;
    auto put16 = bigEndian ? PutBe16 : PutLe16;
    block[0] = 1;
    put32(block + 2, ROOT_BLOCK);
    put16(block + 6, 1);
    block[8] = 0;  // the root's identifier, then a padding byte
    block[10] = 4;
    put32(block + 12, DATA_DIR_BLOCK);
    put16(block + 16, 1);
    std::memcpy(block + 18, "DATA", 4);
}
const uint32_t PATH_TABLE_SIZE = 22;

void PutPrimaryDescriptor(uint8_t *block, uint32_t sectors)
{
    block[0] = 1;
    std::memcpy(block + 1, "CD001", 5);
    block[6] = 1;
    PutText(block + 8, 32, "DRAVONIS");
    PutText(block + 40, 32, "DRAVONIS_SAMPLE");
    PutBoth32(block + 80, sectors);
    PutBoth16(block + 120, 1);  // volume set size
    PutBoth16(block + 124, 1);  // volume sequence number
    PutBoth16(block + 128, BLOCK);
    PutBoth32(block + 132, PATH_TABLE_SIZE);
    PutLe32(block + 140, L_PATH_TABLE_BLOCK);
    PutBe32(block + 148, M_PATH_TABLE_BLOCK);
    PutRecord(block + 156, "\0", 1, ROOT_BLOCK, BLOCK, true, 0, 0, false);
    PutText(block + 190, 128, "");
    PutText(block + 318, 128, "");
    PutText(block + 446, 128, "");
    PutText(block + 574, 128, "DRAVONIS-CLI SAMPLE");
    PutText(block + 702, 37 * 3, "");
    for (int date = 0; date < 4; ++date) {
        uint8_t *d = block + 813 + 17 * date;
        std::memcpy(d, date < 2 ? "2026122204000000" : "0000000000000000", 16);
        d[16] = 0;
    }
    block[881] = 1;  // file structure version
    std::memcpy(block + 1024, "CD-XA001", 8);
}

void FlipByte(uint8_t *sector, int at) { sector[at] ^= 0x5A; }

} // namespace

std::vector<uint8_t> MakeSampleIsoImage(uint64_t seed, uint32_t sectors, SampleSummary &summary)
{
    SampleRandom random{seed};
    std::vector<uint8_t> image(size_t(sectors) * CD_SECTOR_SIZE, 0);
    auto sector = [&](uint32_t block) { return image.data() + size_t(block) * CD_SECTOR_SIZE; };
    auto data = [&](uint32_t block) { return sector(block) + 24; };

    PutPrimaryDescriptor(data(PVD_BLOCK), sectors);
    uint8_t *terminator = data(TERMINATOR_BLOCK);
    terminator[0] = 255;
    std::memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;
    PutPathTable(data(L_PATH_TABLE_BLOCK), false);
    PutPathTable(data(M_PATH_TABLE_BLOCK), true);

    const uint16_t fileXa = XA_FORM1 | XA_PERMISSIONS;
    const Entry root[] = {
        {"DATA", DATA_DIR_BLOCK, BLOCK, true, XA_DIRECTORY | XA_FORM1 | XA_PERMISSIONS, 0},
        {"README.TXT;1", README_BLOCK, README_SIZE, false, fileXa, 0},
        {"STREAM.XA;1", STREAM_BLOCK, STREAM_SECTORS * BLOCK, false, XA_FORM2 | XA_PERMISSIONS, 1},
    };
    PutDirectory(data(ROOT_BLOCK), ROOT_BLOCK, ROOT_BLOCK, root, 3);
    const Entry dataDir[] = {
        {"LEVEL1.BIN;1", LEVEL1_BLOCK, LEVEL1_SIZE, false, fileXa, 0},
        {"LEVEL2.BIN;1", LEVEL2_BLOCK, LEVEL2_SIZE, false, fileXa, 0},
    };
    PutDirectory(data(DATA_DIR_BLOCK), DATA_DIR_BLOCK, ROOT_BLOCK, dataDir, 2);

    // File contents: a text, then bytes from the seed.
    const std::string line = "Dravonis sample disc: which file does a damaged sector hurt?\n";
    for (uint32_t i = 0; i < README_SIZE; ++i)
        data(README_BLOCK + i / BLOCK)[i % BLOCK] = uint8_t(line[i % line.size()]);
    for (uint32_t i = 0; i < LEVEL1_SIZE + LEVEL2_SIZE; ++i) {
        const uint32_t block = i < LEVEL1_SIZE ? LEVEL1_BLOCK + i / BLOCK : LEVEL2_BLOCK + (i - LEVEL1_SIZE) / BLOCK;
        const uint32_t at = i < LEVEL1_SIZE ? i % BLOCK : (i - LEVEL1_SIZE) % BLOCK;
        data(block)[at] = uint8_t(random.Next());
    }

    // Subheaders and codes: Form 2 for the stream, Form 1 for the rest.
    const uint32_t lastOf[] = {TERMINATOR_BLOCK, M_PATH_TABLE_BLOCK, ROOT_BLOCK, DATA_DIR_BLOCK, README_BLOCK + 1,
                               LEVEL2_BLOCK - 1, STREAM_BLOCK - 1};
    for (uint32_t b = 0; b < sectors; ++b) {
        uint8_t *s = sector(b);
        const bool stream = b >= STREAM_BLOCK && b < FILES_END;
        uint8_t subheader[4] = {0, 0, SUBMODE_DATA, 0};
        for (uint32_t last : lastOf)
            if (b == last)
                subheader[2] = SUBMODE_LAST;
        if (stream) {
            for (int i = 0; i < FORM2_DATA; ++i)
                s[24 + i] = uint8_t(random.Next());
            subheader[0] = 1;  // file number 1, as the stream's XA record says
            subheader[2] = b + 1 == FILES_END ? SUBMODE_STREAM_LAST : SUBMODE_STREAM;
            subheader[3] = 0x01;  // coding: stereo ADPCM
        }
        std::memcpy(s + 16, subheader, 4);
        std::memcpy(s + 20, subheader, 4);
        BuildSector(s, stream ? SECTOR_MODE2_FORM2 : SECTOR_MODE2_FORM1, int(b + 150));
    }

    // Damage outside the user data, so the file system stays readable.
    FlipByte(sector(ROOT_BLOCK), 2300);           // ECC Q of the root directory
    FlipByte(sector(README_BLOCK), 2073);         // EDC
    FlipByte(sector(LEVEL1_BLOCK + 17), 2100);    // ECC P
    WriteSectorHeader(sector(LEVEL2_BLOCK + 4), SECTOR_MODE2_FORM1, LEVEL2_BLOCK + 4 + 150 + 7);  // address
    FlipByte(sector(FILES_END + 20), 3);          // sync, a sector of no file
    FlipByte(sector(STREAM_BLOCK + 12), 22);      // a Form 2 subheader copy: its EDC confirms the other
    FlipByte(sector(5), 2100);                    // system area, before 172: never listed
    summary.listed = 6;
    summary.ignored = 1;
    return image;
}
