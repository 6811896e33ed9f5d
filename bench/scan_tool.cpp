// The whole-image benchmark's helper (bench/scan_image.sh):
//   scan_tool make FILE SECTORS DAMAGED_PER_MILLE SEED
//       writes an image of Form 1 sectors from address 150, every code field
//       correct except in about DAMAGED_PER_MILLE of every 1000 sectors past
//       171 (one changed byte in sync, header, EDC, parity or data);
//   scan_tool scan FILE
//       runs the engine's Scan command and prints the listed addresses;
//   scan_tool reference FILE
//       the scan as the plain loop: one seek and one read per sector, the
//       reference rebuild and a 2352-byte compare; prints the same list;
//   scan_tool regenerate FILE N
//       scans, ticks the first N rows, runs the Regenerate command and
//       prints how long it took.
#include "codec.h"
#include "codec_reference.h"
#include "engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

int Make(const char *path, uint32_t sectors, uint32_t perMille, uint64_t seed)
{
    FILE *out = std::fopen(path, "wb");
    if (!out)
        return 1;
    std::mt19937_64 random(seed);
    uint8_t sector[CD_SECTOR_SIZE];
    for (uint32_t i = 0; i < sectors; ++i) {
        const uint32_t address = 150 + i;
        for (int at = 16; at < CD_SECTOR_SIZE; at += 8) {
            const uint64_t v = random();
            std::memcpy(sector + at, &v, 8);
        }
        const uint8_t subheader[4] = {1, 0, 0x08, 0};
        std::memcpy(sector + CD_SUBHEADER_OFFSET, subheader, 4);
        std::memcpy(sector + CD_SUBHEADER_OFFSET + 4, subheader, 4);
        RebuildForm1Sector(sector, static_cast<int>(address));
        if (address >= SCAN_FIRST_ADDRESS && random() % 1000 < perMille) {
            const int fields[][2] = {{CD_SYNC_OFFSET, CD_SYNC_SIZE},
                                     {CD_HEADER_OFFSET, CD_ADDRESS_SIZE},
                                     {CD_FORM1_DATA_OFFSET, CD_FORM1_DATA_SIZE},
                                     {CD_FORM1_EDC_OFFSET, CD_EDC_SIZE},
                                     {CD_ECC_P_OFFSET, CD_ECC_P_SIZE},
                                     {CD_ECC_Q_OFFSET, CD_ECC_Q_SIZE}};  // offset, size
            const auto &f = fields[random() % 6];
            sector[f[0] + static_cast<int>(random() % static_cast<uint64_t>(f[1]))] ^=
                static_cast<uint8_t>(1 + random() % 255);
        }
        if (std::fwrite(sector, 1, CD_SECTOR_SIZE, out) != CD_SECTOR_SIZE) {
            std::fclose(out);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

// Prints each listed address (unless quiet); takes the path from the
// command line; the first `ticked` rows are ticked.
class PrintingHost : public EngineHost {
public:
    explicit PrintingHost(const char *path, bool quiet = false) : path_(path), quiet_(quiet) {}
    int ticked = 0;
    int GetPathText(char *buffer, int size) override
    {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", path_.c_str());
        return static_cast<int>(path_.size());
    }
    void ClearSectorList() override { rows_.clear(); }
    void AddSectorListItem(uint32_t address, const char *info) override
    {
        if (!quiet_)
            std::printf("%u\n", address);
        rows_.push_back({address, info});
    }
    void RefreshSectorList() override {}
    int GetSectorListCount() override { return static_cast<int>(rows_.size()); }
    int IsSectorListItemChecked(int index) override { return index < ticked; }
    uint32_t GetSectorListItemAddress(int index) override { return rows_[static_cast<size_t>(index)].address; }
    void SetSectorListItemInfo(int index, const char *info) override { rows_[static_cast<size_t>(index)].info = info; }
    void ShowMessage(const char *text, const char *caption, MessageKind) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

private:
    struct Row {
        uint32_t address;
        std::string info;
    };
    std::string path_;
    bool quiet_;
    std::vector<Row> rows_;
};

int Regenerate(const char *path, int count)
{
    PrintingHost host(path, true);
    ScanImage(host);
    host.ticked = count < host.GetSectorListCount() ? count : host.GetSectorListCount();
    const auto start = std::chrono::steady_clock::now();
    RegenerateSectors(host);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%d rows regenerated in %.2f ms\n", host.ticked, took.count());
    return 0;
}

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
    if (command == "regenerate" && argc == 4)
        return Regenerate(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: scan_tool make FILE SECTORS DAMAGED_PER_MILLE SEED | scan FILE | reference FILE"
                         " | regenerate FILE N\n");
    return 2;
}
