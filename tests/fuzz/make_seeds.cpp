// Writes the binary seed inputs of the fuzz targets into corpus/<target>/
// (the cue sheet seeds are plain text, kept by hand). Run once from the
// fuzz folder when a target's input layout changes:
//   cmake --build build --target fuzz_make_seeds && build/tests/fuzz/fuzz_make_seeds tests/fuzz
#include <dravonis/channel.h>
#include <dravonis/codec.h>
#include "image_builder.h"
#include "samples/samples.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string root;

void Write(const std::string &target, const std::string &name, const std::vector<uint8_t> &bytes)
{
    const std::string folder = root + "/corpus/" + target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}


void Append(std::vector<uint8_t> &bytes, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

void ScanSeeds()
{
    // Just past the first examined sector: all correct.
    Write("scan_image", "clean-24", TestImage::Clean(24).Bytes());

    // Each kind of damage, sectors that are never listed, a partial tail.
    TestImage mixed = TestImage::Clean(30);
    mixed.At(160)[2073] ^= 0x40;                // before 172: never listed
    mixed.At(172)[2073] ^= 0x01;                // EDC
    mixed.At(173)[5] = 0;                       // sync
    mixed.At(174)[14] ^= 0x01;                  // header address
    mixed.At(175)[2100] ^= 0x80;                // ECC P
    mixed.At(176)[2300] ^= 0x80;                // ECC Q
    mixed.At(177) = MakeSector(SECTOR_MODE2_FORM2, 177);
    mixed.At(177)[2349] ^= 1;                   // Form 2: never listed
    mixed.At(178) = MakeSector(SECTOR_MODE1, 178);
    mixed.At(178)[2073] ^= 1;                   // Mode 1: never listed
    mixed.At(179)[19] ^= 1;                     // subheaders differ: never listed
    mixed.tail.assign(1000, 0xA5);
    Write("scan_image", "mixed-30-tail", mixed.Bytes());

    // The same image under each fault of the file layer, at sector 175
    // (byte 1000 of it where the fault may strike inside a sector).
    const std::vector<uint8_t> bytes = mixed.Bytes();
    for (uint8_t kind = 0; kind < 6; ++kind) {
        std::vector<uint8_t> input{kind};
        Append(input, (175u - 150u) << 12 | 1000u);
        input.insert(input.end(), bytes.begin(), bytes.end());
        Write("image_faults", "mixed-fault-" + std::to_string(kind), input);
    }

    // Probe failures: a Mode 1 start, and 15 bytes of a sync and header.
    Write("scan_image", "mode1-start", TestImage::Clean(24, SECTOR_MODE1).Bytes());
    const Sector first = MakeSector(SECTOR_MODE2_FORM1, 150);
    Write("scan_image", "short-15", std::vector<uint8_t>(first.begin(), first.begin() + 15));
}

void BuildSectorSeeds()
{
    const struct {
        const char *name;
        int kind;
        int address;
    } cases[] = {
        {"form1-172", SECTOR_MODE2_FORM1, 172}, {"form2-4500", SECTOR_MODE2_FORM2, 4500},
        {"mode1-150", SECTOR_MODE1, 150},       {"mode0-0", SECTOR_MODE0, 0},
        {"formless-449999", SECTOR_MODE2_FORMLESS, 449999},
        {"bad-kind", 5, 200},                   {"negative", -1, -1},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes;
        Append(bytes, static_cast<uint32_t>(c.kind));
        Append(bytes, static_cast<uint32_t>(c.address));
        const Sector s = MakeSector(SECTOR_MODE2_FORM1, 300);
        bytes.insert(bytes.end(), s.begin(), s.end());
        Append(bytes, 16);    // EDC from byte 16
        Append(bytes, 2071);  // to 2071
        for (uint8_t flip : {0x08, 0x1C, 0x01, 0x0C, 0x00, 0x02})  // damage at 2076 and 12
            bytes.push_back(flip);
        Write("build_sector", c.name, bytes);
    }
}

void ChannelSeeds()
{
    for (uint8_t flags : {0x00, 0x0F, 0x05}) {
        std::vector<uint8_t> bytes{flags};
        std::vector<uint8_t> data(CIRC_FRAMES_PER_CALL * CIRC_DATA_FRAME_SIZE), coded(CIRC_FRAMES_PER_CALL * CIRC_CODED_FRAME_SIZE);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + flags);
        CircEncode(data.data(), coded.data(), flags & 1, flags >> 1 & 1, flags >> 2 & 1, flags >> 3 & 1);
        bytes.insert(bytes.end(), coded.begin(), coded.end());
        bytes.insert(bytes.end(), data.begin(), data.begin() + 500);
        Write("circ_decode", "switches-" + std::to_string(flags), bytes);
    }
    for (uint8_t flags : {0x00, 0x03}) {
        std::vector<uint8_t> bytes{flags};
        uint8_t payloads[SUBCODE_PACKS_PER_CALL * PACK_PAYLOAD_SIZE], packs[SUBCODE_PACKS_PER_CALL * PACK_SIZE];
        for (size_t i = 0; i < sizeof payloads; ++i)
            payloads[i] = static_cast<uint8_t>(i * 13 + flags);
        EncodeSubcodePacks(payloads, packs, flags & 1, flags >> 1 & 1);
        bytes.insert(bytes.end(), packs, packs + sizeof packs);
        bytes.insert(bytes.end(), payloads, payloads + sizeof payloads);
        Write("subcode_decode", "switches-" + std::to_string(flags), bytes);
    }
}

// The sample disc's volume structures (blocks 16..23: descriptors, path
// tables, two directories) as the ISO 9660 target reads them. Kept by hand
// beside them: xorriso-joliet-rock-ridge, blocks 16..30 of an image that
// `xorriso -as mkisofs -J -R` wrote (a Joliet tree, Rock Ridge entries and
// their continuation areas).
void IsoSeeds()
{
    SampleSummary summary;
    const std::vector<uint8_t> image = MakeSampleIsoImage(1, SAMPLE_MIN_SECTORS, summary);
    auto blocks = [&](uint8_t flags, uint32_t extra, uint32_t count) {
        std::vector<uint8_t> bytes{flags};
        Append(bytes, extra);
        for (uint32_t b = 16; b < 16 + count; ++b) {
            const uint8_t *data = image.data() + size_t(b) * CD_SECTOR_SIZE + 24;
            bytes.insert(bytes.end(), data, data + 2048);
        }
        return bytes;
    };
    Write("iso9660", "sample-tree", blocks(0, SAMPLE_MIN_SECTORS - 24, 8));
    Write("iso9660", "descriptors-only", blocks(1, 0, 2));
    // /DATA/LEVEL1.BIN (the third record of /DATA, input block 7) in units
    // of 2 blocks with gaps of 1, as a multi-extent file continued by LEVEL2.
    std::vector<uint8_t> shaped = blocks(0, SAMPLE_MIN_SECTORS - 24, 8);
    uint8_t *level1 = shaped.data() + 5 + 7 * 2048 + 96;
    level1[25] = 0x80;
    level1[26] = 2;
    level1[27] = 1;
    level1[60 + 33 + 5] = '1';
    Write("iso9660", "interleaved-multi-extent", shaped);
    // Names no folder may take: README.TXT as "..\\..\\E.TX", DATA as "D:TA"
    // (in its records and the path tables alike).
    std::vector<uint8_t> hostile = blocks(0, SAMPLE_MIN_SECTORS - 24, 8);
    const auto rename = [&](const std::string &from, const std::string &to) {
        for (auto at = hostile.begin() + 5;
             (at = std::search(at, hostile.end(), from.begin(), from.end())) != hostile.end();)
            at = std::copy(to.begin(), to.end(), at);
    };
    rename("README.TXT;1", "..\\..\\E.TX;1");
    rename("DATA", "D:TA");
    Write("iso9660", "hostile-names", hostile);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FUZZ_FOLDER\n");
        return 2;
    }
    root = argv[1];
    ScanSeeds();
    BuildSectorSeeds();
    ChannelSeeds();
    IsoSeeds();
    return 0;
}
