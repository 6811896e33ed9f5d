// The extract benchmark's helper (bench/extract_image.sh):
//   extract_tool make FILE SECTORS DAMAGED_PER_MILLE SEED
//       writes a raw Mode 2 Form 1 image of SECTORS sectors from address
//       150 that holds one ISO 9660 volume: a root directory of files of
//       1024 sectors each (some ending part-way through their last sector)
//       filling the disc, every code field correct except in about
//       DAMAGED_PER_MILLE of every 1000 file sectors, whose data has one
//       wrong byte (which the parity restores).
#include <dravonis/codec.h>
#include "samples/samples.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a synthetic disc image in two stages. Plan works out the volume for a given sector count
// and keeps the first 64 blocks in memory: descriptors, path tables and root directory. Make then
// walks the blocks in order, taking those 64 from the plan and filling the file blocks with random
// data, encodes each sector and writes it at once. Damage goes in only after encoding and only to
// file blocks, so the directory always stays readable.
enum { FIRST_FILE_BLOCK = 64, FILE_SECTORS = 1024 };

// Little-endian copy first, then big-endian, as ISO 9660 stores numbers: 0x01020304 becomes 04 03
// 02 01 01 02 03 04.
void Both32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
        p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void Both16(uint8_t *p, uint16_t v)
{
    p[0] = p[3] = static_cast<uint8_t>(v);
    p[1] = p[2] = static_cast<uint8_t>(v >> 8);
}

// File contents are not held here, only their sizes, so memory does not grow with the file data.
struct Layout {
    uint32_t files = 0;
    std::vector<uint32_t> sizes;
    uint32_t rootBlocks = 0;
    std::vector<std::vector<uint8_t>> blocks;  // user data of blocks 0..FIRST_FILE_BLOCK-1
};

// Needs more than FIRST_FILE_BLOCK sectors, or the unsigned subtractions wrap; Make checks this
// first.
Layout Plan(uint32_t sectors)
{
    Layout l;
    // Rounds up so a short last file takes the rest: 2000 sectors give 2 files, the second with
    // 912 sectors and a size of 912 * 2048 - 700 = 1867076 bytes.
    l.files = (sectors - FIRST_FILE_BLOCK + FILE_SECTORS - 1) / FILE_SECTORS;
    for (uint32_t i = 0; i < l.files; ++i) {
        const uint32_t room = std::min<uint32_t>(FILE_SECTORS, sectors - FIRST_FILE_BLOCK - i * FILE_SECTORS);
        l.sizes.push_back(room * 2048 - (i % 3) * 700);
    }
    l.blocks.assign(FIRST_FILE_BLOCK, std::vector<uint8_t>(2048, 0));
    // The root's records, none across a block's end.
    std::vector<uint8_t> root(size_t{40} * 2048, 0);
    size_t at = 0;
    const auto put = [&](const char *id, size_t length, uint32_t extent, uint32_t size, bool dir, uint16_t xa) {
        uint8_t record[256];
        const size_t n = PutSampleDirectoryRecord(record, id, length, extent, size, dir, xa, dir ? 0 : 1);
        // A record of 60 bytes at 2000 would end in the next block, so it moves to 2048 and the
        // gap stays zero.
        if (at / 2048 != (at + n - 1) / 2048)
            at = (at / 2048 + 1) * 2048;
        std::memcpy(root.data() + at, record, n);
        at += n;
    };
    const uint16_t dirXa = SAMPLE_XA_PERMISSIONS | SAMPLE_XA_DIRECTORY;
    l.rootBlocks = 0;
    // The first two records hold the directory's own size, known only once all records are placed.
    // The first pass finds it, the second writes it; the size value does not move any record.
    for (int pass = 0; pass < 2; ++pass) {
        std::fill(root.begin(), root.end(), 0);
        at = 0;
        put("\0", 1, 20, l.rootBlocks * 2048, true, dirXa);
        put("\1", 1, 20, l.rootBlocks * 2048, true, dirXa);
        for (uint32_t i = 0; i < l.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "F%05u.BIN;1", i);
            put(name, std::strlen(name), FIRST_FILE_BLOCK + i * FILE_SECTORS, l.sizes[i], false,
                SAMPLE_XA_PERMISSIONS | SAMPLE_XA_FORM1);
        }
        l.rootBlocks = static_cast<uint32_t>((at + 2047) / 2048);
    }
    for (uint32_t b = 0; b < l.rootBlocks; ++b)
        std::memcpy(l.blocks[20 + b].data(), root.data() + size_t{b} * 2048, 2048);
    uint8_t *pvd = l.blocks[16].data();
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    Both32(pvd + 80, sectors);
    Both16(pvd + 120, 1);
    Both16(pvd + 124, 1);
    Both16(pvd + 128, 2048);
    // Path table size: one root entry of 8 fixed bytes, a one-byte name and a pad byte.
    Both32(pvd + 132, 10);
    pvd[140] = 18;  // type L path table
    pvd[151] = 19;  // type M path table (big-endian)
    PutSampleDirectoryRecord(pvd + 156, "\0", 1, 20, l.rootBlocks * 2048, true, 0, 0, false);
    uint8_t *term = l.blocks[17].data();
    term[0] = 255;
    std::memcpy(term + 1, "CD001", 5);
    term[6] = 1;
    // The two tables differ only in byte order, so the low byte of the extent and of the parent
    // number sits at opposite ends of its field.
    for (uint8_t *table : {l.blocks[18].data(), l.blocks[19].data()}) {
        table[0] = 1;
        table[table == l.blocks[18].data() ? 2 : 5] = 20;
        table[table == l.blocks[18].data() ? 6 : 7] = 1;
    }
    return l;
}

int Make(const char *path, uint32_t sectors, uint32_t perMille, uint64_t seed)
{
    if (sectors < FIRST_FILE_BLOCK + 1)
        return 1;
    const Layout layout = Plan(sectors);
    FILE *out = std::fopen(path, "wb");
    if (!out)
        return 1;
    SampleRandom random{seed};
    uint8_t sector[CD_SECTOR_SIZE];
    for (uint32_t b = 0; b < sectors; ++b) {
        std::memset(sector, 0, sizeof sector);
        sector[18] = sector[22] = 0x08;  // a data sector
        if (b < FIRST_FILE_BLOCK) {
            std::memcpy(sector + CD_FORM1_DATA_OFFSET, layout.blocks[b].data(), 2048);
        } else {
            for (int i = 0; i < 2048; i += 8) {
                const uint64_t v = random.Next();
                std::memcpy(sector + CD_FORM1_DATA_OFFSET + i, &v, 8);
            }
        }
        // Must follow the subheader and data, which the codes cover, and precede the damage, which
        // has to leave them stale.
        BuildSector(sector, SECTOR_MODE2_FORM1, static_cast<int>(150 + b));
        // The XOR value is never zero, so a chosen sector really changes; 0 per mille damages
        // none, 1000 every file sector.
        if (b >= FIRST_FILE_BLOCK && random.Below(1000) < perMille)
            sector[CD_FORM1_DATA_OFFSET + random.Below(2048)] ^= random.NonZeroByte();
        if (std::fwrite(sector, 1, CD_SECTOR_SIZE, out) != CD_SECTOR_SIZE) {
            std::fclose(out);
            return 1;
        }
    }
    // Buffered data may fail to reach the disk only at close, so that result counts too.
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && std::string(argv[1]) == "make")
        return Make(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                    static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)), std::strtoull(argv[5], nullptr, 10));
    std::fprintf(stderr, "usage: extract_tool make FILE SECTORS DAMAGED_PER_MILLE SEED\n");
    return 2;
}
