// The passes when the file layer fails: errors that real files do not
// produce on demand.
#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "engine/image_file.h"
#include "engine/scan.h"
#include "fake_host.h"
#include "fake_image_file.h"
#include "image_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

int64_t Offset(uint32_t address)
{
    return static_cast<int64_t>(SectorOffset(address));
}

class PassFaultTest : public ::testing::Test {
protected:
    FakeHost host;
    TestImage image;

    // 60 sectors, 180 and 200 with a damaged EDC, and a fresh host.
    void Reset()
    {
        image = TestImage::Clean(60);
        for (uint32_t a : {180u, 200u})
            image.At(a)[2073] ^= 1;
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = image.Bytes();
        host = FakeHost(TheFakeImage.path);
    }
};

TEST_F(PassFaultTest, ScanReportsAReadErrorAndKeepsTheRowsFound)
{
    // The walk may read several sectors at once, so a seek can only be
    // failed where one surely happens: at the first sector examined.
    const struct {
        FileFault fault;
        std::vector<uint32_t> rows;
    } cases[] = {
        {{"read error", &FakeImageFile::failReadAt, 1000, 190}, {180}},
        {{"short read in the middle", &FakeImageFile::shortReadAt, 1000, 190}, {180}},
        {{"short read at a sector's start", &FakeImageFile::shortReadAt, 0, 190}, {180}},
        {{"seek error", &FakeImageFile::failSeekTo, 0, SCAN_FIRST_ADDRESS}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault.name);
        Reset();
        c.fault.Inject();

        ScanImage(host);

        EXPECT_EQ(host.Addresses(), c.rows);
        EXPECT_EQ(host.messages, (std::vector<Message>{ReadErrorMessage, CompletedMessage}));
        EXPECT_EQ(host.log.back(), std::string("message ") + TEXT_SCAN_COMPLETED);
        EXPECT_FALSE(host.cursorWaiting);
        EXPECT_FALSE(TheFakeImage.isOpen);
        EXPECT_EQ(TheFakeImage.writes, 0);
        EXPECT_EQ(TheFakeImage.bytes, image.Bytes());
    }
}

TEST_F(PassFaultTest, RegenerateMarksEveryFailedStepAsFailed)
{
    const FileFault cases[] = {
        {"seek error", &FakeImageFile::failSeekTo, 0},
        {"read error", &FakeImageFile::failReadAt, 1000},
        {"short read", &FakeImageFile::shortReadAt, 1000},
        {"write error", &FakeImageFile::failWriteAt, 0},
        {"short write", &FakeImageFile::shortWriteAt, 0},
        {"disk full inside the sector", &FakeImageFile::diskFullFrom, 1000},
        {"disk full from the sector on", &FakeImageFile::diskFullFrom, 0},
    };
    for (const FileFault &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.Inject(200);
        host.AddRow(180);
        host.AddRow(190, false);
        host.AddRow(200);

        RegenerateSectors(host);

        EXPECT_EQ(host.rows[0].info, TEXT_REGENERATED);
        EXPECT_EQ(host.rows[1].info, TEXT_NEEDS_REGENERATION);
        EXPECT_EQ(host.rows[2].info, TEXT_REGENERATION_FAILED);
        EXPECT_EQ(host.messages,
                  (std::vector<Message>{{"1 sector could not be regenerated.", CAPTION_ERROR, MESSAGE_STOP}}));
        EXPECT_FALSE(TheFakeImage.isOpen);

        // Only whole sectors of ticked rows were written, and the file kept
        // its length. The repaired sector holds its new bytes; the failed
        // one its old bytes (a torn write is undone); nothing else changed.
        EXPECT_TRUE(TheFakeImage.WroteOnlySectorsAt({Offset(180), Offset(200)}));
        TestImage expected = image;
        RebuildForm1Sector(expected.At(180).data(), 180);
        EXPECT_EQ(TheFakeImage.bytes, expected.Bytes());
    }
}

// The functions beneath the dialog's commands, as the command line calls
// them: each failure comes back as a value.
TEST_F(PassFaultTest, ProbeTellsAReadErrorFromAnotherFormat)
{
    const struct {
        const char *name;
        std::function<void()> set;
        ProbeResult result;
    } cases[] = {
        {"raw Mode 2 image", [] {}, PROBE_RAW_MODE2},
        {"read error in the first bytes", [] { TheFakeImage.failReadAt = 13; }, PROBE_READ_ERROR},
        {"short read of a longer file", [] { TheFakeImage.shortReadAt = 10; }, PROBE_READ_ERROR},
        {"a file of 15 bytes", [] { TheFakeImage.bytes.resize(15); }, PROBE_NOT_RAW_MODE2},
        {"Mode 1 image", [] { TheFakeImage.bytes[15] = 1; }, PROBE_NOT_RAW_MODE2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.set();
        const ImageHandle file = OpenExistingFile(TheFakeImage.path.c_str(), FILE_READ_SHARED, nullptr);
        EXPECT_EQ(ProbeImageFile(file), c.result);
        EXPECT_EQ(TheFakeImage.position, 0);
        CloseImageFile(file);
    }
}

TEST_F(PassFaultTest, ScanOfAnOpenImageGivesRowsAndWhereItStopped)
{
    Reset();
    TheFakeImage.failReadAt = Offset(190) + 5;
    RecordingObserver observer;
    ScanResult result = ScanFile(TheFakeImage.path, observer);
    EXPECT_EQ(result.status, PASS_READ_ERROR);
    EXPECT_EQ(result.errorAddress, 190u);
    EXPECT_EQ(result.examined, 190u - SCAN_FIRST_ADDRESS);
    EXPECT_EQ(observer.rows, (std::vector<std::pair<uint32_t, unsigned>>{{180, DAMAGE_EDC}}));

    // Cut short under the walk: a read error at the first missing sector.
    Reset();
    TheFakeImage.shortReadAt = Offset(195);
    observer = RecordingObserver();
    result = ScanFile(TheFakeImage.path, observer);
    EXPECT_EQ(result.status, PASS_READ_ERROR);
    EXPECT_EQ(result.errorAddress, 195u);

    // A stop request ends the walk between blocks, with the rows so far.
    Reset();
    TestImage longer = TestImage::Clean(300);
    longer.At(180)[2073] ^= 1;
    longer.At(290)[2073] ^= 1;
    TheFakeImage.bytes = longer.Bytes();
    observer = RecordingObserver();
    int asked = 0;
    observer.stop = [&] { return ++asked > 1; };
    result = ScanFile(TheFakeImage.path, observer);
    EXPECT_EQ(result.status, PASS_STOPPED);
    EXPECT_EQ(result.examined, static_cast<uint64_t>(SCAN_BLOCK_SECTORS));
    EXPECT_EQ(result.counts.listed, 1u);
    EXPECT_EQ(observer.rows, (std::vector<std::pair<uint32_t, unsigned>>{{180, DAMAGE_EDC}}));
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
}

TEST_F(PassFaultTest, RegenerateSectorNeverWritesPastTheEndAsItIsAtTheWrite)
{
    Reset();
    const std::vector<uint8_t> before = TheFakeImage.bytes;
    // Another program cuts the file short between the read and the write.
    TheFakeImage.truncateAfterReadTo = Offset(200);
    const ImageHandle file = OpenExistingFile(TheFakeImage.path.c_str(), FILE_READ_WRITE, nullptr);
    EXPECT_EQ(RegenerateSector(file, DefaultImageLayout(), 200), WRITE_FAILED);
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
    EXPECT_EQ(TheFakeImage.bytes.size(), static_cast<size_t>(Offset(200)));
    EXPECT_EQ(RegenerateSector(file, DefaultImageLayout(), 180), WRITE_REGENERATED);
    CloseImageFile(file);
    EXPECT_TRUE(std::equal(TheFakeImage.bytes.begin(), TheFakeImage.bytes.begin() + Offset(180), before.begin()));
}

// Correcting writes through the same path as regenerating: the same
// refusals and the same undoing of a torn write, and never a sector its
// parity cannot restore.
TEST_F(PassFaultTest, CorrectSectorKeepsEveryGuaranteeOfTheWrite)
{
    TestImage clean = TestImage::Clean(60);
    TestImage damaged = clean;
    damaged.At(180)[1000] ^= 0x01;                // one data byte: correctable
    for (int i = 0; i < 400; ++i)                 // beyond the code
        damaged.At(200)[24 + i * 5] ^= 0x5A;
    damaged.At(190) = MakeSector(SECTOR_MODE2_FORM2, 190);
    damaged.At(190)[1000] ^= 0x01;
    const auto fresh = [&] {
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = damaged.Bytes();
        return OpenExistingFile(TheFakeImage.path.c_str(), FILE_READ_WRITE, nullptr);
    };

    ImageHandle file = fresh();
    EXPECT_EQ(CorrectSector(file, DefaultImageLayout(), 200), WRITE_FAILED);
    EXPECT_EQ(CorrectSector(file, DefaultImageLayout(), 190), WRITE_FAILED);
    EXPECT_EQ(CorrectSector(file, DefaultImageLayout(), 150 + 60), WRITE_FAILED);
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
    EXPECT_EQ(CorrectSector(file, DefaultImageLayout(), 180), WRITE_CORRECTED);
    CloseImageFile(file);
    TestImage expected = damaged;
    expected.At(180) = clean.At(180);
    EXPECT_EQ(TheFakeImage.bytes, expected.Bytes());

    const FileFault faults[] = {
        {"write error", &FakeImageFile::failWriteAt, 0},
        {"short write", &FakeImageFile::shortWriteAt, 0},
        {"disk full inside the sector", &FakeImageFile::diskFullFrom, 1000},
    };
    for (const FileFault &f : faults) {
        SCOPED_TRACE(f.name);
        file = fresh();
        f.Inject(180);
        EXPECT_EQ(CorrectSector(file, DefaultImageLayout(), 180), WRITE_FAILED);
        CloseImageFile(file);
        EXPECT_EQ(TheFakeImage.bytes, damaged.Bytes());
    }

    // Cut short between the read and the write: nothing written.
    file = fresh();
    TheFakeImage.truncateAfterReadTo = Offset(180);
    EXPECT_EQ(CorrectSector(file, DefaultImageLayout(), 180), WRITE_FAILED);
    CloseImageFile(file);
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
}

} // namespace
