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
    const struct {
        const char *name;
        int64_t FakeImageFile::*fault;
    } cases[] = {
        {"read error", &FakeImageFile::failReadAt},
        {"seek error", &FakeImageFile::failSeekTo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        TheFakeImage.*c.fault = Offset(190);

        ScanImage(host);

        EXPECT_EQ(host.Addresses(), std::vector<uint32_t>{180});
        EXPECT_EQ(host.messages, (std::vector<Message>{ReadErrorMessage, CompletedMessage}));
        EXPECT_EQ(host.log.back(), std::string("message ") + TEXT_SCAN_COMPLETED);
        EXPECT_FALSE(host.cursorWaiting);
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
}

TEST_F(PassFaultTest, RegenerateMarksEveryFailedStepAsFailed)
{
    const struct {
        const char *name;
        int64_t FakeImageFile::*fault;
    } cases[] = {
        {"seek error", &FakeImageFile::failSeekTo},
        {"read error", &FakeImageFile::failReadAt},
        {"write error", &FakeImageFile::failWriteAt},
        {"short write", &FakeImageFile::shortWriteAt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        TheFakeImage.*c.fault = Offset(200);
        host.AddRow(180);
        host.AddRow(200);

        RegenerateSectors(host);

        EXPECT_EQ(host.rows[0].info, TEXT_REGENERATED);
        EXPECT_EQ(host.rows[1].info, TEXT_REGENERATION_FAILED);
        EXPECT_EQ(host.messages,
                  (std::vector<Message>{{"1 sector could not be regenerated.", CAPTION_ERROR, MESSAGE_STOP}}));
        EXPECT_EQ(TheFakeImage.bytes.size(), image.Bytes().size());
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
}

} // namespace
