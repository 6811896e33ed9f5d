// The passes when the file layer fails: errors that real files do not
// produce on demand.
#include "engine.h"
#include "fake_host.h"
#include "fake_image_file.h"
#include "image_builder.h"

#include <gtest/gtest.h>

namespace {

int64_t Offset(uint32_t address)
{
    return static_cast<int64_t>(SectorOffset(address));
}

// Where a fault strikes: an operation starting at (seek, write) or reaching
// (read) this many bytes into a sector.
struct Fault {
    const char *name;
    int64_t FakeImageFile::*where;
    int64_t intoSector;
};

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
        Fault fault;
        uint32_t sector;
        std::vector<uint32_t> rows;
    } cases[] = {
        {{"read error", &FakeImageFile::failReadAt, 1000}, 190, {180}},
        {{"short read in the middle", &FakeImageFile::shortReadAt, 1000}, 190, {180}},
        {{"short read at a sector's start", &FakeImageFile::shortReadAt, 0}, 190, {180}},
        {{"seek error", &FakeImageFile::failSeekTo, 0}, SCAN_FIRST_ADDRESS, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault.name);
        Reset();
        TheFakeImage.*c.fault.where = Offset(c.sector) + c.fault.intoSector;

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
    const Fault cases[] = {
        {"seek error", &FakeImageFile::failSeekTo, 0},
        {"read error", &FakeImageFile::failReadAt, 1000},
        {"short read", &FakeImageFile::shortReadAt, 1000},
        {"write error", &FakeImageFile::failWriteAt, 0},
        {"short write", &FakeImageFile::shortWriteAt, 0},
        {"disk full inside the sector", &FakeImageFile::diskFullFrom, 1000},
        {"disk full from the sector on", &FakeImageFile::diskFullFrom, 0},
    };
    for (const Fault &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        TheFakeImage.*c.where = Offset(200) + c.intoSector;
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

} // namespace
