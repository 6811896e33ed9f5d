// The whole-image benchmark's helper (bench/scan_image.sh):
//   scan_tool make FILE SECTORS DAMAGED_PER_MILLE SEED
//       writes an image of Form 1 sectors from address 150 (the test
//       suites' sectors), every code field
//       correct except in about DAMAGED_PER_MILLE of every 1000 sectors past
//       171 (one changed byte in sync, header, EDC, parity or data);
//   scan_tool scan FILE [JOBS]
//       runs the engine's Scan command (the dialog's, one thread) and prints
//       the listed addresses; with JOBS, the engine's parallel walk on JOBS
//       threads (0: every core) instead;
//   scan_tool info
//       prints the CPU model, the codec kernels selected on it and the
//       sector check kernel alone (three lines);
//   scan_tool reference FILE
//       the scan as the plain loop: one seek and one read per sector, the
//       reference rebuild and a 2352-byte compare; prints the same list;
//   scan_tool regenerate FILE N
//       scans, ticks the first N rows, runs the Regenerate command and
//       prints how long it took.
#include <dravonis/codec.h>
#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "engine/image_file.h"
#include "engine/scan.h"
#include "fake_host.h"
#include "machine_info.h"
#include "reference_scan.h"
#include "test_sectors.h"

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
    for (uint32_t i = 0; i < sectors; ++i) {
        const uint32_t address = 150 + i;
        Sector sector = MakeSector(SECTOR_MODE2_FORM1, address);
        if (address >= SCAN_FIRST_ADDRESS && random() % 1000 < perMille) {
            const int fields[][2] = {{CD_SYNC_OFFSET, CD_SYNC_SIZE},
                                     {CD_HEADER_OFFSET, CD_ADDRESS_SIZE},
                                     {CD_FORM1_DATA_OFFSET, CD_FORM1_DATA_SIZE},
                                     {CD_FORM1_EDC_OFFSET, CD_EDC_SIZE},
                                     {CD_ECC_P_OFFSET, CD_ECC_P_SIZE},
                                     {CD_ECC_Q_OFFSET, CD_ECC_Q_SIZE}};  // offset, size
            const auto &f = fields[random() % 6];
            sector[static_cast<size_t>(f[0]) + random() % static_cast<uint64_t>(f[1])] ^=
                static_cast<uint8_t>(1 + random() % 255);
        }
        if (std::fwrite(sector.data(), 1, CD_SECTOR_SIZE, out) != CD_SECTOR_SIZE) {
            std::fclose(out);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

int Scan(const char *path)
{
    FakeHost host(path);
    ScanImage(host);
    for (const ListRow &row : host.rows)
        std::printf("%u\n", row.address);
    for (const Message &m : host.messages)
        if (m.caption != CAPTION_APP)
            std::fprintf(stderr, "%s: %s\n", m.caption.c_str(), m.text.c_str());
    return 0;
}

// Prints each row's address as it comes, as Scan does.
class PrintingObserver final : public ScanObserver {
public:
    void OnRow(const SectorRow &row) override { std::printf("%u\n", row.address); }
};

int ScanParallel(const char *path, int jobs)
{
    const ImageHandle file = OpenExistingFile(path, FILE_READ_SHARED, nullptr);
    if (file == INVALID_IMAGE_HANDLE || !IsRawMode2Image(file)) {
        std::fprintf(stderr, "%s: cannot open, or not a raw Mode 2 image\n", path);
        return 1;
    }
    PrintingObserver observer;
    const ScanResult result =
        ScanImageFileParallel(file, DefaultImageLayout(), observer, jobs == 0 ? DefaultScanJobs() : jobs);
    CloseImageFile(file);
    if (result.status != PASS_COMPLETED)
        std::fprintf(stderr, "%s: the scan ended with status %d\n", path, static_cast<int>(result.status));
    return result.status == PASS_COMPLETED ? 0 : 1;
}

int Regenerate(const char *path, int count)
{
    FakeHost host(path);
    ScanImage(host);
    const int ticked = count < static_cast<int>(host.rows.size()) ? count : static_cast<int>(host.rows.size());
    for (int i = 0; i < ticked; ++i)
        host.rows[static_cast<size_t>(i)].checked = true;
    const auto start = std::chrono::steady_clock::now();
    RegenerateSectors(host);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%d rows regenerated in %.2f ms\n", ticked, took.count());
    return 0;
}

// One seek and one read per sector, and the reference scan's test.
int Reference(const char *path)
{
    FILE *in = std::fopen(path, "rb");
    if (!in)
        return 1;
    uint8_t stored[CD_SECTOR_SIZE];
    for (uint32_t address = SCAN_FIRST_ADDRESS;; ++address) {
        if (std::fseek(in, static_cast<long>(SectorFileOffset(address)), SEEK_SET) != 0 ||
            std::fread(stored, 1, CD_SECTOR_SIZE, in) != CD_SECTOR_SIZE)
            break;
        if (ReferenceListsSector(stored, address))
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
    if (command == "scan" && argc == 3)
        return Scan(argv[2]);
    if (command == "scan" && argc == 4)
        return ScanParallel(argv[2], std::atoi(argv[3]));
    if (command == "info" && argc == 2) {
        std::printf("%s\n%s\n%s\n", CpuModel().c_str(), SelectedKernels().c_str(), SelectedSectorVerifier().name);
        return 0;
    }
    if (command == "reference" && argc == 3)
        return Reference(argv[2]);
    if (command == "regenerate" && argc == 4)
        return Regenerate(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: scan_tool make FILE SECTORS DAMAGED_PER_MILLE SEED | scan FILE [JOBS] | info"
                         " | reference FILE | regenerate FILE N\n");
    return 2;
}
