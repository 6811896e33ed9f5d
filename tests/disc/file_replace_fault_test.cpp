// ReplaceFile on the sample disc over the engine's in-memory file layer that
// fails on demand: a write that fails keeps its sector's bytes and ends the
// replace there, the backup is on the disk before the first write, and a
// stop ends it after the sector in hand.
#include "disc/disc.h"
#include "disc/file_replace.h"
#include "fake_image_file.h"
#include "samples/samples.h"
#include "words/words.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The replaced file's data starts at sector 176, so a fault at 178 hits its third sector, after
// 176 and 177 are written.
enum { LEVEL1 = 176, FAULT_AT = 178 };

int64_t Offset(uint32_t address)
{
    // The subtraction is unsigned, so an address below 150 would wrap to a huge offset. Sector 176
    // gives 26 * 2352 = 61152.
    return static_cast<int64_t>(address - 150) * CD_SECTOR_SIZE;
}

// The reader keeps a reference to the vector, which must outlive the result and keep its size. A
// read reaching past the end fails whole instead of being shortened.
ReplacementBytes FromMemory(const std::vector<uint8_t> &bytes)
{
    ReplacementBytes r;
    r.size = bytes.size();
    r.read = [&bytes](uint64_t offset, uint8_t *data, size_t count) {
        if (offset + count > bytes.size())
            return false;
        std::memcpy(data, bytes.data() + offset, count);
        return true;
    };
    return r;
}

// Stops once `after` sectors are written, or (after 0) before the first
// is read.
class StopAfter final : public ReplaceObserver {
public:
    explicit StopAfter(uint64_t after) : after_(after) {}
    bool StopRequested() override { return after_ == 0; }
    // With 3, the calls return true, true, then false, so the third sector is the last one
    // written.
    bool OnWritten(const ReplacedSector &) override { return ++seen_ < after_; }

private:
    uint64_t after_, seen_ = 0;
};

class ReplaceFaultTest : public testing::Test {
protected:
    void SetUp() override
    {
        SampleSummary summary;
        original = MakeSampleIsoImage(1, SAMPLE_ISO_DEFAULT_SECTORS, summary);
        // A new object clears the faults, logs and callbacks of an earlier run, which is why tests
        // call SetUp again between runs.
        TheFakeImage = FakeImageFile();
        TheFakeImage.bytes = original;
        // 9000 bytes fill four sectors of 2048 and 808 bytes of a fifth, so the new file does not
        // end on a sector boundary.
        bytes.resize(9000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    }

    ReplaceResult Replace(ReplaceObserver &observer, const ReplaceOptions &options = {},
                          const ReplacementBytes *input = nullptr)
    {
        Disc disc;
        EXPECT_EQ(OpenDisc(TheFakeImage.path, {}, FILE_READ_WRITE, disc).refusal, DiscRefusal::NONE);
        const ReplaceResult r =
            ReplaceFile(disc, "/DATA/LEVEL1.BIN", input ? *input : FromMemory(bytes), options, observer);
        disc.files.front()->Finish(r.written > 0);
        return r;
    }

    // The image's bytes from sector `from` on are the original's.
    bool OriginalFrom(uint32_t from) const
    {
        // The length compared is that of the current image, so it must not have grown beyond the
        // original.
        return std::equal(TheFakeImage.bytes.begin() + Offset(from), TheFakeImage.bytes.end(),
                          original.begin() + Offset(from));
    }

    std::vector<uint8_t> original, bytes;
};

TEST_F(ReplaceFaultTest, AWriteThatFailsKeepsItsSectorAndEndsTheReplace)
{
    const FileFault faults[] = {
        {"write error", &FakeImageFile::failWriteAt, 0, FAULT_AT},
        {"short write", &FakeImageFile::shortWriteAt, 0, FAULT_AT},
        {"disk full inside the sector", &FakeImageFile::diskFullFrom, 1000, FAULT_AT},
    };
    for (const FileFault &f : faults) {
        SCOPED_TRACE(f.name);
        SetUp();
        f.Inject();
        ReplaceObserver observer;
        const ReplaceResult r = Replace(observer);
        EXPECT_EQ(r.refusal, ReplaceRefusal::NONE);
        EXPECT_EQ(r.end, ReplaceEnd::WRITE_FAILED);
        EXPECT_EQ(r.address, uint64_t{FAULT_AT});
        // The directory sector, 173, is not among these two: it must not be written ahead of the
        // file's data.
        EXPECT_EQ(r.written, 2u);
        // The short write and the full disk store part of their bytes before failing, so this
        // holds only if those bytes are put back.
        EXPECT_TRUE(OriginalFrom(FAULT_AT));
        // User data starts 24 bytes into the sector, after 12 of sync, 4 of header and 8 of
        // subheader.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 2048, TheFakeImage.bytes.begin() + Offset(LEVEL1) + 24));
        EXPECT_FALSE(TheFakeImage.isOpen);
    }
}

// Once the writes began, a sector of the image or of the new bytes that
// cannot be read again ends the replace there, said as the read error it is.
TEST_F(ReplaceFaultTest, AReadThatFailsInTheWritesIsAReadError)
{
    // The image's sector 178, after the first write.
    TheFakeImage.afterWrite = [] { TheFakeImage.failReadAt = Offset(FAULT_AT) + 1000; };
    ReplaceObserver observer;
    ReplaceResult r = Replace(observer);
    EXPECT_EQ(r.refusal, ReplaceRefusal::NONE);
    EXPECT_EQ(r.end, ReplaceEnd::READ_FAILED);
    EXPECT_EQ(r.address, uint64_t{FAULT_AT});
    EXPECT_EQ(r.written, 2u);
    EXPECT_TRUE(OriginalFrom(FAULT_AT));
    EXPECT_EQ(ReplaceEndText(r, "", false), "Error reading file at sector 178: 2 sectors rewritten, 39 not written");

    // The new bytes, after the first write.
    SetUp();
    bool written = false;
    TheFakeImage.afterWrite = [&] { written = true; };
    ReplacementBytes input = FromMemory(bytes);
    const auto read = input.read;
    input.read = [&](uint64_t offset, uint8_t *data, size_t count) { return !written && read(offset, data, count); };
    r = Replace(observer, {}, &input);
    EXPECT_EQ(r.end, ReplaceEnd::INPUT_READ_FAILED);
    EXPECT_EQ(r.address, uint64_t{LEVEL1 + 1});
    EXPECT_EQ(r.written, 1u);
    EXPECT_TRUE(OriginalFrom(LEVEL1 + 1));
    EXPECT_EQ(ReplaceEndText(r, "b.dvb", false), "Error reading the new bytes for sector 177: 1 sector rewritten, 40 "
                                                 "not written; restore puts the image back from b.dvb");
}

TEST_F(ReplaceFaultTest, TheBackupIsOnTheDiskBeforeTheFirstWrite)
{
    bool seen = false, backupDone = false;
    TheFakeImage.afterWrite = [&] {
        // Only the state at the first write counts; a backup finished later must not turn the
        // result true.
        if (seen)
            return;
        seen = true;
        backupDone = TheFakeImage.created.size() == 1 && !TheFakeImage.created[0].open &&
                     TheFakeImage.folderSyncs == 1;
    };
    ReplaceObserver observer;
    ReplaceOptions options;
    options.backupPath = "fake.dvb";
    const ReplaceResult r = Replace(observer, options);
    ASSERT_EQ(r.refusal, ReplaceRefusal::NONE);
    EXPECT_EQ(r.end, ReplaceEnd::COMPLETED);
    EXPECT_TRUE(backupDone);
    ASSERT_EQ(TheFakeImage.created.size(), 1u);
    // Records in address order, the directory first: each the sector as it
    // was and the CRC of what the replace wrote there.
    const std::vector<uint8_t> &backup = TheFakeImage.created[0].bytes;
    // One directory sector and 40 file sectors follow a 24-byte header. Each record has 8 bytes of
    // address and CRC, the 2352 old bytes, and 4 more not compared here.
    ASSERT_EQ(backup.size(), 24u + 41u * 2364u);
    for (uint32_t i = 0; i < 41; ++i) {
        const uint8_t *record = backup.data() + 24 + i * 2364;
        // Record 0 is sector 173, record 1 is 176 and record 40 is 215.
        const uint32_t address = i == 0 ? 173 : LEVEL1 + i - 1;
        SCOPED_TRACE(address);
        EXPECT_EQ(record[0] | record[1] << 8, int(address));
        EXPECT_TRUE(std::equal(record + 8, record + 8 + CD_SECTOR_SIZE, original.begin() + Offset(address)));
        // The top byte is widened first because shifting a value of 0x80 or more by 24 would
        // overflow int.
        const uint32_t crc = record[4] | record[5] << 8 | record[6] << 16 | uint32_t{record[7]} << 24;
        EXPECT_EQ(crc, Crc32(TheFakeImage.bytes.data() + Offset(address), CD_SECTOR_SIZE));
    }
}

TEST_F(ReplaceFaultTest, ABackupThatCannotBeMadeWritesNothing)
{
    TheFakeImage.existingPath = "fake.dvb";
    ReplaceObserver observer;
    ReplaceOptions options;
    options.backupPath = "fake.dvb";
    const ReplaceResult r = Replace(observer, options);
    EXPECT_EQ(r.refusal, ReplaceRefusal::BACKUP);
    EXPECT_EQ(r.backup.problem, BackupProblem::CREATE_FAILED);
    // The log also holds writes that failed, so an empty one means none was even tried.
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
    EXPECT_EQ(TheFakeImage.bytes, original);
}

TEST_F(ReplaceFaultTest, AStopEndsItAfterTheSectorInHandOrBeforeAnyWrite)
{
    StopAfter three(3);
    const ReplaceResult r = Replace(three);
    EXPECT_EQ(r.end, ReplaceEnd::STOPPED);
    EXPECT_EQ(r.written, 3u);
    EXPECT_EQ(r.Planned(), 41u);
    EXPECT_TRUE(OriginalFrom(LEVEL1 + 3));

    SetUp();
    StopAfter none(0);
    const ReplaceResult before = Replace(none);
    // A stop before the first write counts as a refusal, whereas one after some sectors is
    // reported in `end`.
    EXPECT_EQ(before.refusal, ReplaceRefusal::STOPPED);
    EXPECT_EQ(before.written, 0u);
    EXPECT_TRUE(TheFakeImage.writeLog.empty());
}

} // namespace
