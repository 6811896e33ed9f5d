// dravonis-cli against other holders of the same image, and on an image of
// more than 4 GiB: the built program in separate processes.
#include "cli_runner.h"
#include "engine/image_file.h"
#include "image_builder.h"
#include "open_image.h"
#include "large_image.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

namespace {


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

// Polls until holds() is true (true), or process pid has ended or a minute
// has gone by (false): a deadline only for a program that never gets there.
bool WaitUntil(int pid, const std::function<bool()> &holds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (holds())
            return true;
        if (kill(pid, 0) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

bool WaitForLock(int pid, const std::string &path, bool shared = false)
{
    return WaitUntil(pid, [&] { return HoldsLock(pid, path, shared); });
}

// True once process pid catches SIGTERM, as /proc/PID/status shows it
// ("SigCgt:\t0000000000004002", a hexadecimal mask, bit N-1 for signal N).
// The program installs its stop handlers before it opens anything, so from
// then on a stop request is answered the documented way, whenever it comes.
bool CatchesStopRequests(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    return false;
}

bool WaitForStopHandlers(int pid)
{
    return WaitUntil(pid, [&] { return CatchesStopRequests(pid); });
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

// A Form 1 image whose headers carry addresses from 1150 on, with damaged
// EDCs at 1180 and 1200: opening it prints the note "its sectors carry
// addresses from ... on" on standard error before the scan begins, a point
// a held standard error keeps the program at.
struct RebasedImage {
    TestImage damaged = TestImage::Clean(60), repaired = damaged;
    RebasedImage()
    {
        for (uint32_t a = 150; a < 210; ++a)
            BuildSector(damaged.At(a).data(), SECTOR_MODE2_FORM1, static_cast<int>(a + 1000));
        repaired = damaged;
        for (uint32_t a : {180u, 200u})
            damaged.At(a)[2073] ^= 1;
    }
};

// SIGTERM (or Ctrl+C) before the repair has begun its scan: it stops, writes
// nothing, and says so. The program is held at its note, ahead of the scan,
// until the request has gone out.
TEST(CliProcess, AStopRequestDuringTheScanWritesNothing)
{
    TempDir dir;
    const std::string path = dir.File("a.bin");
    const RebasedImage image;
    image.damaged.WriteTo(path);
    CliProcess *const process = StartCliHeld({"repair", path}, 2);
    const bool catching = WaitForStopHandlers(CliPid(process));
    if (catching)
        kill(CliPid(process), SIGTERM);
    const CliRun run = FinishCli(process);
    ASSERT_TRUE(catching) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("interrupted during the scan; nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(path), image.damaged.Bytes());
}

// A stop request during a scan of many images ends the scan of the image at
// hand and leaves the rest unscanned, and the total says so.
TEST(CliProcess, AStopRequestEndsAScanOfManyImages)
{
    TempDir dir;
    const std::string path = dir.File("a.bin");
    RebasedImage().damaged.WriteTo(path);
    CliProcess *const process = StartCliHeld({"scan", path, path, path}, 2);
    const bool catching = WaitForStopHandlers(CliPid(process));
    if (catching)
        kill(CliPid(process), SIGINT);
    const CliRun run = FinishCli(process);
    ASSERT_TRUE(catching) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "== " + path + "\n");
    EXPECT_NE(run.err.find(path + ": interrupted: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("total: 1 image, 0 sectors examined, 0 listed, 1 image with errors; interrupted, 2 images "
                           "not scanned\n"),
              std::string::npos)
        << run.err;
}

// A repair held at its report (standard output full) while it holds the
// image, every sector written: others are refused meanwhile, and the first
// one's repair comes out as if it had been alone.
TEST(CliProcess, ASecondProcessIsRefusedWhileTheFirstRepairs)
{
    TempDir dir;
    const std::string path = dir.File("a.bin");
    TestImage image = TestImage::Clean(60), repaired = image;
    for (uint32_t a : {180u, 200u})
        image.At(a)[2073] ^= 1;
    image.WriteTo(path);
    CliProcess *const first = StartCliHeld({"repair", path}, 1);
    const bool held = WaitForLock(CliPid(first), path);
    CliRun second{}, third{};
    if (held) {
        second = RunCli({"scan", path});
        third = RunCli({"repair", path});
    }
    const CliRun run = FinishCli(first);

    ASSERT_TRUE(held) << "the first process never held the image: " << run.err;
    EXPECT_TRUE(IsInUseError(second, path)) << second.status << "\n" << second.out << second.err;
    EXPECT_TRUE(IsInUseError(third, path)) << third.status << "\n" << third.out << third.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "180 00:02:30 edc codes regenerated\n200 00:02:50 edc codes regenerated\n");
    EXPECT_EQ(ReadFileBytes(path), repaired.Bytes());
}

// Another file renamed over the image while the repair holds it: the repair
// wrote to the file it opened, which the path no longer names, so it cannot
// report success for that path.
TEST(CliProcess, AnImageRenamedOverDuringTheRepairIsAnError)
{
    TempDir dir;
    const std::string path = dir.File("a.bin"), other = dir.File("other.bin");
    TestImage image = TestImage::Clean(60);
    image.At(180)[2073] ^= 1;
    image.WriteTo(path);
    TestImage::Clean(40).WriteTo(other);
    CliProcess *const repair = StartCliHeld({"repair", path}, 1);
    const bool held = WaitForLock(CliPid(repair), path);
    if (held)
        std::filesystem::rename(other, path);
    const CliRun run = FinishCli(repair);
    ASSERT_TRUE(held) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(path + ": the file was replaced (renamed or moved over) during the command"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(path), TestImage::Clean(40).Bytes());
}

// A stop request while a replace writes: it finishes the sector in hand,
// says what it wrote, and its backup puts the image back. The program is
// held at its line for the first sector (standard output full, each line
// flushed as its sector is written), and the test asks it to stop once
// that sector holds the new bytes.
TEST(CliProcess, AStopRequestDuringAReplaceEndsItAfterTheSectorInHand)
{
    TempDir dir;
    const std::string path = dir.File("a.bin"), input = dir.File("new.bin"), backup = dir.File("a.dvb");
    ASSERT_EQ(RunCli({"sample", path, "--iso"}).status, 0);
    const std::vector<uint8_t> before = ReadFileBytes(path);
    std::vector<uint8_t> bytes(40 * 2048);  // /DATA/LEVEL1.BIN's room, sectors 176 to 215
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CliProcess *const process = StartCliHeld({"replace", path, "/DATA/LEVEL1.BIN", input, "--backup", backup}, 1);
    const bool written = WaitUntil(CliPid(process), [&] {
        const Sector s = ReadSectorAt(path, 176);
        return std::equal(bytes.begin(), bytes.begin() + 2048, s.begin() + 24);
    });
    if (written)
        kill(CliPid(process), SIGINT);
    const CliRun run = FinishCli(process);
    ASSERT_TRUE(written) << run.err;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "176 00:02:26 data\n");
    EXPECT_EQ(run.err, "dravonis-cli: " + path + ": interrupted: 1 sector rewritten, 40 not written; restore puts the "
                       "image back from " + backup + "\n");
    const std::vector<uint8_t> after = ReadFileBytes(path);
    ASSERT_EQ(after.size(), before.size());
    // Sector 176 alone written: the rest of the file, and its directory at 173, as they were.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 26 * CD_SECTOR_SIZE, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 27 * CD_SECTOR_SIZE, after.end(), before.begin() + 27 * CD_SECTOR_SIZE));
    const CliRun restore = RunCli({"restore", path, backup});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(path), before);
}

// The large image: read through a cue sheet whose audio tracks cover its
// holes (whose zero sectors a bare scan lists as missing, a line each), and
// repaired as a bare image with --sector. Every sector past 2 and 4 GiB is
// read and rewritten at its offset in the file, and no write lands anywhere
// else.
// Its damaged sectors lie past 99:59:74: listed, and never rewritten (no
// header can hold their address).
TEST(CliProcess, ScansAnImagePast4GiBAndWritesNoHeaderThere)
{
    TempDir dir;
    const std::string path = dir.File("large.bin"), cue = dir.File("large.cue");
    LargeImage::Write(path);
    std::ofstream(cue) << LargeImage::CueSheet("large.bin");
    const uint64_t allocated = LargeImage::AllocatedBytes(path);

    const CliRun scan = RunCli({"scan", cue});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.out, "913450 202:59:25 edc codes\n"
                        "1826650 405:55:25 sync codes\n"
                        "1826749 405:56:49 address codes\n");

    const CliRun repair = RunCli({"repair", path, "--sector", "1826650", "--sector", "913450,1826749"});
    EXPECT_EQ(repair.status, 2) << repair.err;
    EXPECT_EQ(repair.out, "913450 202:59:25 edc codes failed\n"
                          "1826650 405:55:25 sync codes failed\n"
                          "1826749 405:56:49 address codes failed\n");
    EXPECT_NE(repair.err.find("3 sectors lie past 99:59:74 (449999)"), std::string::npos) << repair.err;
    LargeImage::ExpectUntouched(path, allocated);
    EXPECT_EQ(RunCli({"scan", cue}).out, scan.out);
}

// ---- Closed standard streams and closed pipes -------------------------------

// A Form 1 image with damaged EDCs at the given addresses, and the same
// image as a repair leaves it.
struct DamagedImage {
    TestImage damaged, repaired;
    DamagedImage(int sectors, const std::vector<uint32_t> &at)
        : damaged(TestImage::Clean(sectors)), repaired(damaged)
    {
        for (uint32_t a : at)
            damaged.At(a)[2073] ^= 1;
    }
};

std::vector<uint32_t> EveryOtherFrom(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> at;
    for (uint32_t i = 0; i < count; ++i)
        at.push_back(first + 2 * i);
    return at;
}

struct ClosedStreamsCase {
    const char *name;
    Stream out, err;
};

const ClosedStreamsCase ClosedStreamsCases[] = {
    {"stdout", Stream::CLOSED, Stream::CAPTURED},
    {"stderr", Stream::CAPTURED, Stream::CLOSED},
    {"both", Stream::CLOSED, Stream::CLOSED},
};

class CliClosedStreams : public testing::TestWithParam<ClosedStreamsCase> {};

// With a standard stream closed, the image would be given its number and
// the report would land inside it. Every command does all it was asked and
// nothing else: the image holds exactly what the command puts there.
TEST_P(CliClosedStreams, NothingPrintedLandsInTheImage)
{
    const ClosedStreamsCase &c = GetParam();
    TempDir dir;
    const DamagedImage image(60, {172, 180, 200});
    const std::string path = dir.File("a.bin"), backup = dir.File("a.dvb");

    image.damaged.WriteTo(path);
    EXPECT_EQ(RunCliWithStreams({"repair", path}, c.out, c.err).status, 0);
    EXPECT_EQ(ReadFileBytes(path), image.repaired.Bytes()) << "repair";

    image.damaged.WriteTo(path);
    EXPECT_EQ(RunCliWithStreams({"repair", path, "--correct", "--backup", backup}, c.out, c.err).status, 0);
    EXPECT_EQ(ReadFileBytes(path), image.repaired.Bytes()) << "repair --correct --backup";

    EXPECT_EQ(RunCliWithStreams({"restore", path, backup}, c.out, c.err).status, 0);
    EXPECT_EQ(ReadFileBytes(path), image.damaged.Bytes()) << "restore";

    // A rebased track prints its note while the image is open.
    const std::string moved = dir.File("moved.bin");
    TestImage rebased = TestImage::Clean(60);
    for (uint32_t a = 150; a < 210; ++a)
        BuildSector(rebased.At(a).data(), SECTOR_MODE2_FORM1, static_cast<int>(a + 1000));
    rebased.At(1180 - 1000)[2073] ^= 1;
    rebased.WriteTo(moved);
    TestImage rebasedRepaired = rebased;
    BuildSector(rebasedRepaired.At(180).data(), SECTOR_MODE2_FORM1, 1180);
    EXPECT_EQ(RunCliWithStreams({"repair", moved}, c.out, c.err).status, 0);
    EXPECT_EQ(ReadFileBytes(moved), rebasedRepaired.Bytes()) << "repair of a rebased image";

    const std::string sample = dir.File("s.bin"), reference = dir.File("reference.bin");
    EXPECT_EQ(RunCliWithStreams({"sample", sample}, c.out, c.err).status, 0);
    EXPECT_EQ(RunCli({"sample", reference}).status, 0);
    EXPECT_EQ(ReadFileBytes(sample), ReadFileBytes(reference)) << "sample";
}

INSTANTIATE_TEST_SUITE_P(Each, CliClosedStreams, testing::ValuesIn(ClosedStreamsCases),
                         [](const testing::TestParamInfo<ClosedStreamsCase> &info) { return info.param.name; });

// Reads "N sectors rewritten, M not written" (or restored) after marker.
bool ReadAccount(const std::string &err, const std::string &marker, unsigned &done, unsigned &notDone)
{
    const size_t at = err.find(marker);
    return at != std::string::npos && std::sscanf(err.c_str() + at + marker.size(), "%u sector%*[s] %*s %u not", &done,
                                                  &notDone) == 2;
}

// Into a pipe nobody reads any more (`| head -1`): the program is not killed
// by SIGPIPE half-way. It stops after the sector in hand, flushes the image,
// says on standard error what was and was not written, and exits 2; the
// image holds exactly that. A second restore finishes the job.
TEST(CliBrokenPipe, EachCommandStopsAndAccountsForWhatItWrote)
{
    TempDir dir;
    // Enough rows that standard output is written (and fails) during the
    // pass, not only at its end.
    const std::vector<uint32_t> damaged = EveryOtherFrom(172, 300);
    DamagedImage image(800, damaged);
    const std::string path = dir.File("a.bin"), backup = dir.File("a.dvb");
    image.damaged.WriteTo(path);

    const CliRun scan = RunCliWithStreams({"scan", path}, Stream::BROKEN_PIPE, Stream::CAPTURED);
    EXPECT_EQ(scan.status, 2);
    EXPECT_NE(scan.err.find("dravonis-cli: Error writing standard output.\n"), std::string::npos) << scan.err;
    EXPECT_EQ(ReadFileBytes(path), image.damaged.Bytes());

    const CliRun repair =
        RunCliWithStreams({"repair", path, "--backup", backup}, Stream::BROKEN_PIPE, Stream::CAPTURED);
    EXPECT_EQ(repair.status, 2);
    EXPECT_NE(repair.err.find("dravonis-cli: Error writing standard output.\n"), std::string::npos) << repair.err;
    unsigned written = 0, left = 0;
    ASSERT_TRUE(ReadAccount(repair.err, "a.bin: stopped: ", written, left)) << repair.err;
    EXPECT_EQ(written + left, damaged.size());
    EXPECT_GT(left, 0u);
    TestImage partly = image.damaged;
    for (unsigned i = 0; i < written; ++i)
        partly.At(damaged[i]) = image.repaired.At(damaged[i]);
    EXPECT_EQ(ReadFileBytes(path), partly.Bytes());

    const CliRun restore = RunCliWithStreams({"restore", path, backup}, Stream::BROKEN_PIPE, Stream::CAPTURED);
    EXPECT_EQ(restore.status, 2);
    unsigned restored = 0, unrestored = 0;
    ASSERT_TRUE(ReadAccount(restore.err, "a.bin: stopped: ", restored, unrestored)) << restore.err;
    EXPECT_EQ(restored + unrestored, damaged.size());  // the backup holds every sector the repair was to write
    EXPECT_GT(unrestored, 0u);

    const CliRun again = RunCli({"restore", path, backup});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFileBytes(path), image.damaged.Bytes());
}

} // namespace
