// `scan` and `repair` run in-process over the engine's in-memory file layer
// that fails on demand: what the user sees of each fault, and that the image
// keeps its length and every sector is its old or its new self.
#include "commands.h"
#include "engine.h"
#include "fake_image_file.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// main.cpp's; the commands call it only for bad option values.
int UsageError(const std::string &) { return EXIT_ERROR; }

namespace {

int64_t Offset(uint32_t address)
{
    return static_cast<int64_t>(SectorOffset(address));
}

struct Outcome {
    int status;
    std::string out, err;
};

Outcome RunInProcess(int (*command)(const Arguments &))
{
    Arguments args;
    args.positional = {TheFakeImage.path};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = command(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

struct Fault {
    const char *name;
    int64_t FakeImageFile::*where;
    uint32_t sector;
    int64_t intoSector;
};

// Faults while the scan walks the image (sector 190, or the first seek).
const Fault ScanFaults[] = {
    {"read error", &FakeImageFile::failReadAt, 190, 1000},
    {"short read", &FakeImageFile::shortReadAt, 190, 1000},
    {"seek error", &FakeImageFile::failSeekTo, SCAN_FIRST_ADDRESS, 0},
};

// Faults while the repair rewrites sector 200.
const Fault WriteFaults[] = {
    {"write error", &FakeImageFile::failWriteAt, 200, 0},
    {"short write", &FakeImageFile::shortWriteAt, 200, 0},
    {"disk full inside the sector", &FakeImageFile::diskFullFrom, 200, 1000},
    {"disk full from the sector on", &FakeImageFile::diskFullFrom, 200, 0},
};

class CliFaultTest : public testing::Test {
protected:
    TestImage image;

    // 60 sectors, 180 and 200 with a damaged EDC.
    void SetUp() override
    {
        image = TestImage::Clean(60);
        for (uint32_t a : {180u, 200u})
            image.At(a)[2073] ^= 1;
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = image.Bytes();
    }
    void Inject(const Fault &f) { TheFakeImage.*f.where = Offset(f.sector) + f.intoSector; }
};

TEST_F(CliFaultTest, ScanAndRepairStopAtAReadFaultAndWriteNothing)
{
    for (const Fault &f : ScanFaults) {
        SCOPED_TRACE(f.name);
        for (auto command : {ScanCommand, RepairCommand}) {
            SetUp();
            Inject(f);
            const Outcome run = RunInProcess(command);
            EXPECT_EQ(run.status, EXIT_ERROR);
            const std::string text = "Error reading file at sector " + std::to_string(f.sector) + ".";
            EXPECT_NE(run.err.find("dravonis-cli: fake.bin: " + text), std::string::npos) << run.err;
            EXPECT_TRUE(TheFakeImage.writeLog.empty());
            EXPECT_EQ(TheFakeImage.bytes, image.Bytes());
            EXPECT_FALSE(TheFakeImage.isOpen);
        }
    }
}

TEST_F(CliFaultTest, RepairReportsTheSectorItCouldNotWriteAndKeepsItsOldBytes)
{
    for (const Fault &f : WriteFaults) {
        SCOPED_TRACE(f.name);
        SetUp();
        Inject(f);

        const Outcome run = RunInProcess(RepairCommand);

        EXPECT_EQ(run.status, EXIT_ERROR);
        EXPECT_EQ(run.out, "180 00:02:30 edc regenerated\n200 00:02:50 edc failed\n");
        EXPECT_NE(run.err.find("1 sector could not be regenerated."), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("1 sectors rewritten, 1 failed"), std::string::npos) << run.err;
        EXPECT_TRUE(TheFakeImage.WroteOnlySectorsAt({Offset(180), Offset(200)}));
        TestImage expected = image;
        RebuildForm1Sector(expected.At(180).data(), 180);
        EXPECT_EQ(TheFakeImage.bytes, expected.Bytes());
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
}

} // namespace
