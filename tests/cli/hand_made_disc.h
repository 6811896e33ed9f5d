// A small Mode 2 disc made by hand for the command-line suites: an ISO 9660
// volume whose root holds the records a test asks for.
#pragma once

#include "image_builder.h"
#include "samples/samples.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A Mode 2 image whose root holds the given records (files of one sector
// each, at blocks 30 on, each holding its own name), with an XA system use
// field on each.
struct HandMadeDisc {
    static constexpr uint32_t ROOT_BLOCK = 20, FIRST_FILE_BLOCK = 30;
    struct File {
        std::string id;  // as recorded, version included
        uint16_t xa = SAMPLE_XA_PERMISSIONS | SAMPLE_XA_FORM1;
        uint32_t size = 0;  // 0: the id's length
        std::vector<Sector> sectors = {};  // its sectors, else one Form 1 sector holding its id
    };

    static TestImage Make(const std::vector<File> &files)
    {
        uint32_t count = FIRST_FILE_BLOCK;  // the volume descriptors, the path table and the root before the files
        for (const File &f : files)
            count += f.sectors.empty() ? 1 : static_cast<uint32_t>(f.sectors.size());
        count = std::max(count, 60u);
        TestImage image = TestImage::Clean(static_cast<int>(count));
        const auto userData = [&](uint32_t block) { return image.At(FIRST_ADDRESS + block).data() + 24; };
        for (uint32_t b = 0; b < count; ++b)
            std::memset(userData(b), 0, 2048);
        uint8_t *pvd = userData(16);
        pvd[0] = 1;
        std::memcpy(pvd + 1, "CD001", 5);
        pvd[6] = 1;
        const auto both32 = [](uint8_t *p, uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                p[i] = static_cast<uint8_t>(v >> (8 * i));
                p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
            }
        };
        const auto both16 = [](uint8_t *p, uint16_t v) {
            p[0] = p[3] = static_cast<uint8_t>(v);
            p[1] = p[2] = static_cast<uint8_t>(v >> 8);
        };
        both32(pvd + 80, count);
        both16(pvd + 120, 1);
        both16(pvd + 124, 1);
        both16(pvd + 128, 2048);
        both32(pvd + 132, 10);
        pvd[140] = 19;  // type L path table at block 19
        PutSampleDirectoryRecord(pvd + 156, "\0", 1, 20, 2048, true, 0, 0, false);
        uint8_t *term = userData(17);
        term[0] = 255;
        std::memcpy(term + 1, "CD001", 5);
        term[6] = 1;
        uint8_t *table = userData(19);
        table[0] = 1;
        table[2] = 20;
        table[6] = 1;
        uint8_t *root = userData(20);
        size_t at = PutSampleDirectoryRecord(root, "\0", 1, 20, 2048, true, SAMPLE_XA_PERMISSIONS | SAMPLE_XA_DIRECTORY, 0);
        at += PutSampleDirectoryRecord(root + at, "\1", 1, 20, 2048, true, SAMPLE_XA_PERMISSIONS | SAMPLE_XA_DIRECTORY, 0);
        uint32_t block = FIRST_FILE_BLOCK;
        for (const File &f : files) {
            const uint32_t size = f.size ? f.size : static_cast<uint32_t>(f.id.size());
            at += PutSampleDirectoryRecord(root + at, f.id.data(), f.id.size(), block, size, false, f.xa, 1);
            if (f.sectors.empty()) {
                std::memcpy(userData(block), f.id.data(), f.id.size());
                ++block;
            }
            for (const Sector &s : f.sectors)
                image.At(FIRST_ADDRESS + block++) = s;
        }
        for (uint32_t b = 0; b < count; ++b) {
            Sector &s = image.At(FIRST_ADDRESS + b);
            if (IsForm1Sector(s.data()))
                BuildSector(s.data(), SECTOR_MODE2_FORM1, static_cast<int>(FIRST_ADDRESS + b));
        }
        return image;
    }
};

// The root's record named id (as recorded) in image, to change by hand;
// the caller rebuilds the sector's codes.
inline uint8_t *HandMadeRecord(TestImage &image, const std::string &id)
{
    uint8_t *root = image.At(FIRST_ADDRESS + HandMadeDisc::ROOT_BLOCK).data() + 24;
    for (size_t at = 0; at < 2048 && root[at] != 0; at += root[at])
        if (root[at + 32] == id.size() && std::memcmp(root + at + 33, id.data(), id.size()) == 0)
            return root + at;
    return nullptr;
}
