// The scan on a pool of threads against the single-threaded walk: for any
// number of threads, the same rows, the same result and the same questions
// to the observer, in the same order, over images with damage, partial
// tails, read faults anywhere and stop requests.
#include "engine/image_file.h"
#include "engine/scan.h"
#include "fake_image_file.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every call of the walk, as text, and the thread it came on.
class RecordingObserver final : public ScanObserver {
public:
    // Asks for a stop once this many rows arrived (0: never).
    explicit RecordingObserver(uint64_t stopAfterRows = 0) : stopAfter_(stopAfterRows) {}

    void OnRow(const SectorRow &row) override
    {
        Note("row " + std::to_string(row.address) + " " + std::to_string(row.damage) + " " +
             std::to_string(row.outcome));
        ++rows_;
    }
    void OnProgress(uint64_t examined, uint64_t total) override
    {
        Note("progress " + std::to_string(examined) + "/" + std::to_string(total));
    }
    bool StopRequested() override
    {
        const bool stop = stopAfter_ != 0 && rows_ >= stopAfter_;
        Note(stop ? "stop" : "go on");
        return stop;
    }

    std::vector<std::string> calls;
    bool otherThread = false;

private:
    void Note(const std::string &call)
    {
        otherThread = otherThread || std::this_thread::get_id() != caller_;
        calls.push_back(call);
    }
    const std::thread::id caller_ = std::this_thread::get_id();
    uint64_t stopAfter_;
    uint64_t rows_ = 0;
};

std::string Describe(const ScanResult &r)
{
    return std::to_string(r.status) + " open " + std::to_string(r.openFailure) + " error at " +
           std::to_string(r.errorAddress) + ", " + std::to_string(r.examined) + " of " + std::to_string(r.total) +
           ", " + std::to_string(r.counts.listed) + " listed";
}

// count sectors from address 150, one in four damaged, some of another
// kind, and tail bytes of a partial sector.
std::vector<uint8_t> DamagedImage(std::mt19937 &rng, int count, int tail)
{
    TestImage image;
    for (int i = 0; i < count; ++i) {
        const uint32_t address = FIRST_ADDRESS + static_cast<uint32_t>(i);
        Sector s = MakeSector(rng() % 8 == 0 ? SECTOR_MODE2_FORM2 : SECTOR_MODE2_FORM1, address);
        if (rng() % 4 == 0)
            s[rng() % CD_SECTOR_SIZE] ^= static_cast<uint8_t>(1 + rng() % 255);
        image.sectors.push_back(s);
    }
    image.tail.assign(static_cast<size_t>(tail), 0x33);
    return image.Bytes();
}

struct Walk {
    std::string result;
    std::vector<std::string> calls;
};

// One walk over the fake file as it is set up, with a fault (or none).
Walk RunWalk(const std::vector<uint8_t> &bytes, const FileFault *fault, int64_t at, int jobs, uint64_t stopAfter,
             const ImageLayout &layout)
{
    TheFakeImage = FakeImageFile();
    TheFakeImage.bytes = bytes;
    if (fault)
        fault->InjectAt(at);
    const ImageHandle file = OpenExistingFile(TheFakeImage.path.c_str(), FILE_READ_SHARED, nullptr);
    RecordingObserver observer(stopAfter);
    const ScanResult result = jobs == 0 ? ScanImageFile(file, layout, observer)
                                        : ScanImageFileParallel(file, layout, observer, jobs);
    CloseImageFile(file);
    EXPECT_FALSE(observer.otherThread) << "the observer was called on another thread";
    return {Describe(result), observer.calls};
}

const int JobCounts[] = {1, 2, 7};

} // namespace

TEST(ScanImageFileParallel, WalksAsTheSingleThreadedScanForAnyNumberOfThreads)
{
    std::mt19937 rng(21);
    const ImageLayout layout = DefaultImageLayout();
    // No block, part of one, a few, and many more than the slots.
    for (int count : {10, 23, 70, 71, 500, 3000}) {
        for (int tail : {0, 1000}) {
            const std::vector<uint8_t> bytes = DamagedImage(rng, count, tail);
            const int64_t size = static_cast<int64_t>(bytes.size());
            const int64_t first = static_cast<int64_t>(SectorOffset(SCAN_FIRST_ADDRESS));
            // No fault, then each kind of read fault at random spots (the
            // first sector, a block's first and last byte, the tail).
            std::vector<std::pair<const FileFault *, int64_t>> faults = {{nullptr, -1}};
            for (const FileFault &f : FileFaultKinds) {
                if (f.where != &FakeImageFile::failReadAt && f.where != &FakeImageFile::shortReadAt &&
                    f.where != &FakeImageFile::failSeekTo)
                    continue;
                if (size <= first)
                    continue;
                const std::vector<int64_t> spots = {first,
                                                    first + 48 * CD_SECTOR_SIZE,
                                                    first + 48 * CD_SECTOR_SIZE - 1,
                                                    first + static_cast<int64_t>(rng() % static_cast<uint64_t>(size - first)),
                                                    size - 1};
                for (const int64_t spot : spots)
                    faults.push_back({&f, f.where == &FakeImageFile::failSeekTo ? spot - spot % CD_SECTOR_SIZE : spot});
            }
            for (const auto &[fault, at] : faults) {
                SCOPED_TRACE(testing::Message() << count << " sectors, tail " << tail << ", "
                                                << (fault ? fault->name : "no fault") << " at " << at);
                const Walk serial = RunWalk(bytes, fault, at, 0, 0, layout);
                for (const int jobs : JobCounts) {
                    SCOPED_TRACE(jobs);
                    const Walk parallel = RunWalk(bytes, fault, at, jobs, 0, layout);
                    EXPECT_EQ(parallel.result, serial.result);
                    EXPECT_EQ(parallel.calls, serial.calls);
                }
            }
        }
    }
}

TEST(ScanImageFileParallel, StopsWhereTheSingleThreadedScanStops)
{
    std::mt19937 rng(22);
    const std::vector<uint8_t> bytes = DamagedImage(rng, 2000, 0);
    for (const uint64_t stopAfter : {1, 30, 200}) {
        SCOPED_TRACE(stopAfter);
        const Walk serial = RunWalk(bytes, nullptr, -1, 0, stopAfter, DefaultImageLayout());
        ASSERT_EQ(serial.calls.back().substr(0, 9), "progress ");
        EXPECT_NE(serial.result.find(std::to_string(PASS_STOPPED) + " "), std::string::npos);
        for (const int jobs : JobCounts) {
            SCOPED_TRACE(jobs);
            const Walk parallel = RunWalk(bytes, nullptr, -1, jobs, stopAfter, DefaultImageLayout());
            EXPECT_EQ(parallel.result, serial.result);
            EXPECT_EQ(parallel.calls, serial.calls);
        }
    }
}

// A range inside the file (a cue sheet's track), and a file whose first
// sector is not address 150.
TEST(ScanImageFileParallel, KeepsToTheLayoutsRange)
{
    std::mt19937 rng(23);
    const std::vector<uint8_t> bytes = DamagedImage(rng, 1500, 0);
    const ImageLayout layouts[] = {{150, 400, 1234, SECTOR_MODE2_FORM1}, {150, 172, 173, SECTOR_MODE2_FORM1},
                                   {150, 2000, 3000, SECTOR_MODE2_FORM1}};
    for (const ImageLayout &layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.examineFrom << ".." << layout.endAddress);
        const Walk serial = RunWalk(bytes, nullptr, -1, 0, 0, layout);
        for (const int jobs : JobCounts)
            EXPECT_EQ(RunWalk(bytes, nullptr, -1, jobs, 0, layout).calls, serial.calls) << jobs;
    }
}

// The cores the system reports online, as the system counts them, within
// the limit.
TEST(ScanImageFileParallel, DefaultJobsAreTheCoresWithinTheLimit)
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    ASSERT_GT(online, 0);
    EXPECT_EQ(DefaultScanJobs(), static_cast<int>(std::min<long>(online, MAX_SCAN_JOBS)));
}
