// The whole-image benchmark's helper (bench/scan_image.sh):
//   scan_tool make FILE SECTORS DAMAGED_PER_MILLE SEED
//       writes an image of Form 1 sectors from address 150, every code field
//       correct except in about DAMAGED_PER_MILLE of every 1000 sectors past
//       171 (one changed byte in sync, header, EDC, parity or data);
//   scan_tool scan FILE
//       runs the engine's Scan command and prints the listed addresses;
//   scan_tool reference FILE
//       the scan as the plain loop: one seek and one read per sector, the
//       reference rebuild and a 2352-byte compare; prints the same list.
#include "codec.h"
#include "codec_reference.h"
#include "engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Random {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

int Make(const char *path, uint32_t sectors, uint32_t perMille, uint64_t seed)
{
    FILE *out = std::fopen(path, "wb");
    if (!out)
        return 1;
    Random random{seed};
    uint8_t sector[CD_SECTOR_SIZE];
    for (uint32_t i = 0; i < sectors; ++i) {
        const uint32_t address = 150 + i;
        for (int at = 16; at < CD_SECTOR_SIZE; at += 8) {
            const uint64_t v = random.Next();
            std::memcpy(sector + at, &v, 8);
        }
        const uint8_t subheader[4] = {1, 0, 0x08, 0};
        std::memcpy(sector + 16, subheader, 4);
        std::memcpy(sector + 20, subheader, 4);
        RebuildForm1Sector(sector, static_cast<int>(address));
        if (address >= SCAN_FIRST_ADDRESS && random.Next() % 1000 < perMille) {
            const int fields[][2] = {{0, 11}, {12, 14}, {24, 2071}, {2072, 2075}, {2076, 2247}, {2248, 2351}};
            const auto &f = fields[random.Next() % 6];
            sector[f[0] + static_cast<int>(random.Next() % static_cast<uint64_t>(f[1] - f[0] + 1))] ^=
                static_cast<uint8_t>(1 + random.Next() % 255);
        }
        if (std::fwrite(sector, 1, CD_SECTOR_SIZE, out) != CD_SECTOR_SIZE) {
            std::fclose(out);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

// Prints each listed address; takes the path from the command line.
class PrintingHost : public EngineHost {
public:
    explicit PrintingHost(const char *path) : path_(path) {}
    int GetPathText(char *buffer, int size) override
    {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", path_.c_str());
        return static_cast<int>(path_.size());
    }
    void ClearSectorList() override { rows_ = 0; }
    void AddSectorListItem(uint32_t address, const char *) override
    {
        std::printf("%u\n", address);
        ++rows_;
    }
    void RefreshSectorList() override {}
    int GetSectorListCount() override { return rows_; }
    int IsSectorListItemChecked(int) override { return 0; }
    uint32_t GetSectorListItemAddress(int) override { return 0; }
    void SetSectorListItemInfo(int, const char *) override {}
    void ShowMessage(const char *text, const char *caption, MessageKind) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

private:
    std::string path_;
    int rows_ = 0;
};

int Reference(const char *path)
{
    FILE *in = std::fopen(path, "rb");
    if (!in)
        return 1;
    uint8_t stored[CD_SECTOR_SIZE], rebuilt[CD_SECTOR_SIZE];
    for (uint32_t address = SCAN_FIRST_ADDRESS;; ++address) {
        if (std::fseek(in, static_cast<long>(SectorFileOffset(address)), SEEK_SET) != 0 ||
            std::fread(stored, 1, CD_SECTOR_SIZE, in) != CD_SECTOR_SIZE)
            break;
        std::memcpy(rebuilt, stored, CD_SECTOR_SIZE);
        RebuildForm1SectorReference(rebuilt, static_cast<int>(address));
        if (IsForm1Sector(stored) && std::memcmp(stored, rebuilt, CD_SECTOR_SIZE) != 0)
            std::printf("%u\n", address);
    }
    std::fclose(in);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 6)
        return Make(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                    static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)), std::strtoull(argv[5], nullptr, 10));
    if (command == "scan" && argc == 3) {
        PrintingHost host(argv[2]);
        ScanImage(host);
        return 0;
    }
    if (command == "reference" && argc == 3)
        return Reference(argv[2]);
    std::fprintf(stderr, "usage: scan_tool make FILE SECTORS DAMAGED_PER_MILLE SEED | scan FILE | reference FILE\n");
    return 2;
}
