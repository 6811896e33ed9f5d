// A sparse image of just over 4 GiB with damaged Form 1 sectors past 2 GiB,
// past 4 GiB and at its very end: where 32-bit offsets would wrap to some
// other place in the file. Costs a few hundred KiB of disk; the rest is
// holes, and any write that lands in a hole shows as newly allocated blocks.
#pragma once

#include "image_builder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

struct LargeImage {
    static constexpr uint32_t PAST_2GIB = 150 + 913'300;    // offset 2148081600 > 2^31
    static constexpr uint32_t PAST_4GIB = 150 + 1'826'500;  // offset 4295928000 > 2^32
    static constexpr uint32_t LAST = PAST_4GIB + 99;        // the last whole sector
    static constexpr uint64_t WHOLE_SECTORS = LAST - 150 + 1;
    static constexpr uint64_t TAIL = 1000;                  // a trailing partial sector
    static constexpr uint64_t SIZE = WHOLE_SECTORS * CD_SECTOR_SIZE + TAIL;
    static constexpr int HEAD = 30;                         // correct sectors 150..179
    // Correct sectors just before each damaged one, so that a track of a
    // cue sheet that starts there has headers to confirm its address.
    static constexpr uint32_t LEAD = 8;

    // The listed sectors, in the order a scan lists them.
    static std::vector<uint32_t> Damaged() { return {PAST_2GIB, PAST_4GIB, LAST}; }

    static Sector Correct(uint32_t address) { return MakeSector(SECTOR_MODE2_FORM1, address); }

    // EDC, sync and header address damage, one each.
    static Sector DamagedSector(uint32_t address)
    {
        Sector s = Correct(address);
        if (address == PAST_2GIB)
            s[2073] ^= 0x01;
        else if (address == PAST_4GIB)
            s[3] = 0x00;
        else
            WriteSectorHeader(s.data(), SECTOR_MODE2_FORM1, address + 1);
        return s;
    }

    static void Write(const std::string &path)
    {
        std::vector<std::pair<uint32_t, Sector>> sectors;
        for (uint32_t a = 150; a < 150 + HEAD; ++a)
            sectors.emplace_back(a, Correct(a));
        for (uint32_t a : Damaged()) {
            for (uint32_t b = a - LEAD; b < a; ++b)
                sectors.emplace_back(b, Correct(b));
            sectors.emplace_back(a, DamagedSector(a));
        }
        WriteSparseImage(path, WHOLE_SECTORS, sectors);
        std::filesystem::resize_file(path, SIZE);
    }

    // A cue sheet for the image at imageName (beside it) whose holes are
    // audio tracks: the data tracks hold only written sectors, so the holes'
    // zero sectors (missing data, inside a data track) are never examined.
    static std::string CueSheet(const std::string &imageName)
    {
        std::string text = "FILE \"" + imageName + "\" BINARY\n";
        int track = 1;
        const auto add = [&](const char *type, uint32_t address) {
            const uint32_t at = address - 150;
            char line[96];
            std::snprintf(line, sizeof line, "  TRACK %02d %s\n    INDEX 01 %02u:%02u:%02u\n", track++, type,
                          at / 4500, at / 75 % 60, at % 75);
            text += line;
        };
        add("MODE2/2352", 150);
        add("AUDIO", 150 + HEAD);
        for (uint32_t a : Damaged()) {
            add("MODE2/2352", a - LEAD);
            if (a != LAST)
                add("AUDIO", a + 1);
        }
        return text;
    }

    static uint64_t AllocatedBytes(const std::string &path)
    {
        struct stat info {};
        stat(path.c_str(), &info);
        return static_cast<uint64_t>(info.st_blocks) * 512;
    }

    // After a repair that wrote nothing: every sector as Write left it.
    // (Each damaged one lies past 99:59:74, where no header is written.)
    static void ExpectUntouched(const std::string &path, uint64_t allocatedBefore)
    {
        EXPECT_EQ(std::filesystem::file_size(path), SIZE);
        for (uint32_t a : Damaged())
            EXPECT_EQ(ReadSectorAt(path, a), DamagedSector(a)) << "sector " << a;
        EXPECT_EQ(AllocatedBytes(path), allocatedBefore);
    }

    // After a repair of every listed sector: each holds its correct bytes,
    // the head is untouched, the length is the same, and no write landed in
    // a hole (where a wrapped offset would have put it).
    static void ExpectRepaired(const std::string &path, uint64_t allocatedBefore)
    {
        EXPECT_EQ(std::filesystem::file_size(path), SIZE);
        for (uint32_t a : Damaged())
            EXPECT_EQ(ReadSectorAt(path, a), Correct(a)) << "sector " << a;
        for (uint32_t a = 150; a < 150 + HEAD; ++a)
            EXPECT_EQ(ReadSectorAt(path, a), Correct(a)) << "sector " << a;
        for (uint32_t a : Damaged())
            for (uint32_t b = a - LEAD; b < a; ++b)
                EXPECT_EQ(ReadSectorAt(path, b), Correct(b)) << "sector " << b;
        EXPECT_LE(AllocatedBytes(path), allocatedBefore + 64 * 1024);
    }
};
