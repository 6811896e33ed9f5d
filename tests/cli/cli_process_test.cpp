// dravonis-cli against other holders of the same image, and on an image of
// more than 4 GiB: the built program in separate processes.
#include "cli_runner.h"
#include "engine.h"
#include "image_builder.h"
#include "large_image.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

const char LargeImageLines[] = "913450 202:59:25 edc codes\n"
                               "1826650 405:55:25 sync codes\n"
                               "1826749 405:56:49 address codes\n";

// True once process pid holds the exclusive lock of the file at path, as
// /proc/locks shows it ("1: FLOCK  ADVISORY  WRITE 4242 fd:01:123456 0 EOF"),
// or with shared true its shared lock (READ).
// Looking, rather than trying to open the file, keeps the test from taking
// the lock itself.
bool HoldsLock(int pid, const std::string &path, bool shared)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
    // "literal" + std::to_string(...) here.
    std::string holder = shared ? " READ " : " WRITE ";
    holder += std::to_string(pid);
    holder += ' ';
    std::string inode = ":";
    inode += std::to_string(info.st_ino);
    inode += ' ';
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find(" FLOCK ") != std::string::npos && line.find(holder) != std::string::npos &&
            line.find(inode) != std::string::npos)
            return true;
    return false;
}

bool WaitForLock(int pid, const std::string &path, bool shared = false)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (HoldsLock(pid, path, shared))
            return true;
        if (kill(pid, 0) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Refused because another Dravonis holds the image, and said so.
bool IsInUseError(const CliRun &run, const std::string &path)
{
    return run.status == 2 && run.out.empty() &&
           run.err == "dravonis-cli: " + path + ": Error opening file: it is in use by another Dravonis.\n";
}

TEST(CliProcess, AnImageHeldElsewhereIsRefusedAndLeftAlone)
{
    TempDir dir;
    const std::string path = dir.File("held.bin"), backup = dir.File("held.dvb");
    TestImage image = TestImage::Clean(40);
    image.At(180)[2073] ^= 1;
    image.WriteTo(path);

    const ImageHandle held = OpenImageFile(path.c_str());
    ASSERT_NE(held, INVALID_IMAGE_HANDLE);
    const std::vector<std::vector<std::string>> commands = {
        {"scan", path}, {"repair", path}, {"repair", path, "--backup", backup}, {"scan", path, "--json"}};
    for (const auto &args : commands) {
        SCOPED_TRACE(args[0] + " " + std::to_string(args.size()));
        const CliRun run = RunCli(args);
        EXPECT_TRUE(IsInUseError(run, path)) << run.status << "\n" << run.out << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(ReadFileBytes(path), image.Bytes());
    CloseImageFile(held);

    // Released, it serves again.
    EXPECT_EQ(RunCli({"scan", path}).out, "180 00:02:30 edc codes\n");

    // Another reader lets scans in, but no repair.
    const ImageHandle reader = OpenExistingFile(path.c_str(), FILE_READ_SHARED, nullptr);
    ASSERT_NE(reader, INVALID_IMAGE_HANDLE);
    EXPECT_EQ(RunCli({"scan", path}).out, "180 00:02:30 edc codes\n");
    const CliRun repair = RunCli({"repair", path});
    EXPECT_TRUE(IsInUseError(repair, path)) << repair.status << "\n" << repair.out << repair.err;
    CloseImageFile(reader);
    EXPECT_EQ(ReadFileBytes(path), image.Bytes());
}

// A repair of the large image (its scan takes a moment), started, once it
// holds the image (held says whether it came to that).
struct LargeImageRepair {
    TempDir dir;
    const std::string path = dir.File("large.bin");
    const uint64_t allocated = (LargeImage::Write(path), LargeImage::AllocatedBytes(path));
    CliProcess *const process = StartCli({"repair", path});
    const bool held = WaitForLock(CliPid(process), path);
};

// SIGTERM (or Ctrl+C) while the repair is still scanning: it stops, writes
// nothing, and says so.
TEST(CliProcess, AStopRequestDuringTheScanWritesNothing)
{
    LargeImageRepair repair;
    const std::string &path = repair.path;
    if (repair.held)
        kill(CliPid(repair.process), SIGTERM);
    const CliRun run = FinishCli(repair.process);
    ASSERT_TRUE(repair.held) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("interrupted during the scan; nothing was written"), std::string::npos) << run.err;
    for (uint32_t a : LargeImage::Damaged())
        EXPECT_EQ(ReadSectorAt(path, a), LargeImage::DamagedSector(a)) << a;
    EXPECT_LE(LargeImage::AllocatedBytes(path), repair.allocated);
}

// A stop request during a scan of many images ends the scan of the image at
// hand and leaves the rest unscanned, and the total says so.
TEST(CliProcess, AStopRequestEndsAScanOfManyImages)
{
    TempDir dir;
    const std::string path = dir.File("large.bin");
    LargeImage::Write(path);
    CliProcess *const process = StartCli({"scan", path, path, path});
    const bool held = WaitForLock(CliPid(process), path, true);
    if (held)
        kill(CliPid(process), SIGINT);
    const CliRun run = FinishCli(process);
    ASSERT_TRUE(held) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out.substr(0, path.size() + 4), "== " + path + "\n");
    // The image at hand says "interrupted: ..." unless the request came
    // between two images; the total says so either way.
    EXPECT_NE(run.err.find(" not scanned\n"), std::string::npos) << run.err;
}

// The first process repairs a large image (its scan takes a moment); a
// second one, started while the first holds the image, is refused, and the
// first one's repair comes out as if it had been alone.
TEST(CliProcess, ASecondProcessIsRefusedWhileTheFirstRepairs)
{
    LargeImageRepair first;
    const std::string &path = first.path;
    const bool held = first.held;
    CliRun second{}, third{};
    if (held) {
        second = RunCli({"scan", path});
        third = RunCli({"repair", path});
    }
    const CliRun run = FinishCli(first.process);

    ASSERT_TRUE(held) << "the first process never held the image: " << run.err;
    EXPECT_TRUE(IsInUseError(second, path)) << second.status << "\n" << second.out << second.err;
    EXPECT_TRUE(IsInUseError(third, path)) << third.status << "\n" << third.out << third.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "913450 202:59:25 edc codes regenerated\n"
                       "1826650 405:55:25 sync codes regenerated\n"
                       "1826749 405:56:49 address codes regenerated\n");
    LargeImage::ExpectRepaired(path, first.allocated);
}

TEST(CliProcess, ScansAndRepairsAnImagePast4GiB)
{
    TempDir dir;
    const std::string path = dir.File("large.bin");
    LargeImage::Write(path);
    const uint64_t allocated = LargeImage::AllocatedBytes(path);

    const CliRun scan = RunCli({"scan", path});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, LargeImageLines);
    EXPECT_NE(scan.err.find(std::to_string(LargeImage::WHOLE_SECTORS - 22) + " sectors examined, 3 listed"),
              std::string::npos)
        << scan.err;

    const CliRun repair = RunCli({"repair", path, "--sector", "1826650", "--sector", "913450,1826749"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    LargeImage::ExpectRepaired(path, allocated);
    EXPECT_EQ(RunCli({"scan", path}).status, 0);
}

} // namespace
