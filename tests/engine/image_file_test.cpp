// The image file layer, sector offsets and the format probe, on real files.
#include "engine/image_file.h"
#include "image_builder.h"
#include "open_image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// Checks the image file layer through the files it leaves behind and the values it returns. Most
// tests build an image in memory, write it into a TempDir, open it through the layer and compare
// what comes back with the bytes in memory. Handles carry state between calls: a read or write
// moves the position, and an open handle keeps others out, so the order of seeks, closes and
// reopens is part of what is tested. SectorFileOffset turns an address into the offset to seek to,
// and the probe must leave the position at 0 for whoever reads next.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    TestImage image;
    image.tail = bytes;
    image.WriteTo(path);
}

TEST(SectorFileOffset, MapsAddressesToOffsets)
{
    // Addresses below 150 clamp to offset 0 instead of going negative; from there each address
    // adds 2352 bytes, so 172 gives 22 * 2352 = 51744. The fields are 64 bits wide to hold both -1
    // and the offset for UINT32_MAX.
    const struct {
        int64_t address, offset;
    } cases[] = {
        {-1, 0},
        {0, 0},
        {149, 0},
        {150, 0},
        {151, 2352},
        {172, 51744},
        // Past 2 GiB and 4 GiB, where 32-bit offsets would wrap.
        {150 + 913'101, 913'101LL * 2352},
        {150 + 1'826'203, 1'826'203LL * 2352},
        {UINT32_MAX, (int64_t{UINT32_MAX} - 150) * 2352},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SectorFileOffset(c.address), c.offset);
    }
}

TEST(IsRawMode2Image, ProbesSyncAndModeByteOnlyAndRewinds)
{
    const Sector form1 = MakeSector(SECTOR_MODE2_FORM1, 150);
    // The first n bytes of a sector; n must not exceed CD_SECTOR_SIZE.
    auto head = [](const Sector &s, size_t n) { return std::vector<uint8_t>(s.begin(), s.begin() + n); };
    // Sixteen bytes are the least the probe can decide on: 12 of sync, 3 of address and the mode
    // byte at offset 15.
    std::vector<uint8_t> oddAddress = head(form1, 16);
    oddAddress[12] = oddAddress[13] = oddAddress[14] = 0xFA; // not BCD: not looked at
    std::vector<uint8_t> noSync = head(form1, 2352);
    // Damages the last of the 12 sync bytes, so a comparison that stopped one byte early would
    // wrongly accept this case.
    noSync[11] = 0xFF;
    // Sectors of 2352 bytes and of 2448 (96 bytes of subchannel after each):
    // 51 of the one are as long as 49 of the other.
    const auto sectors = [&](uint32_t count, size_t subchannel) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < count; ++i) {
            const Sector s = MakeSector(SECTOR_MODE2_FORM1, 150 + i);
            bytes.insert(bytes.end(), s.begin(), s.end());
            // A subchannel of 0 inserts nothing, which makes the same lambda build plain 2352-byte
            // images. With 96, sectors(49, 96) and sectors(51, 0) both come to 119952 bytes, so
            // the length alone cannot tell them apart.
            bytes.insert(bytes.end(), subchannel, static_cast<uint8_t>(i));
        }
        return bytes;
    };

    // Audio after one data sector: bytes that look like sync at one place of
    // the 2448-byte spacing prove nothing.
    std::vector<uint8_t> chanceSync = head(form1, 2352);
    // 31 sectors are 72912 bytes, long enough for 29 whole steps of 2448, so the probe has many
    // places to look at and finds sync at just one beyond the start.
    chanceSync.resize(31 * 2352, 0x5A);
    // Offset 9 * 2448 = 22032 lies 864 bytes into a 2352-byte sector, so this sync fits the wrong
    // spacing and not the right one.
    std::copy(SyncPattern, SyncPattern + CD_SYNC_SIZE, chanceSync.begin() + 9 * 2448);
    std::vector<uint8_t> damaged2448 = sectors(20, 96);
    // Sector 0 keeps its sync, so the expected 0 cannot come from a damaged start. Of the first 16
    // sync patterns 11 stay whole, and that must still be enough to recognise the 2448-byte
    // spacing.
    for (int k : {2, 5, 7, 11, 13})
        damaged2448[k * 2448 + 3] ^= 0x10;

    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        int expected;
    } cases[] = {
        {"Form 1 sector", head(form1, 2352), 1},
        {"Form 2 sector", head(MakeSector(SECTOR_MODE2_FORM2, 150), 2352), 1},
        {"formless Mode 2 sector", head(MakeSector(SECTOR_MODE2_FORMLESS, 150), 2352), 1},
        {"sync, any address, mode 2, nothing else", oddAddress, 1},
        {"Mode 1 image", head(MakeSector(SECTOR_MODE1, 150), 2352), 0},
        {"Mode 0 image", head(MakeSector(SECTOR_MODE0, 150), 2352), 0},
        {"sync pattern damaged", noSync, 0},
        {"empty file", {}, 0},
        {"11 bytes of the sync pattern", head(form1, 11), 0},
        {"15 bytes starting with the sync pattern", head(form1, 15), 0},
        {"2448-byte sectors", sectors(3, 96), 0},
        {"2448-byte sectors, as long as 51 of 2352", sectors(49, 96), 0},
        {"2352-byte sectors, as long as 49 of 2448", sectors(51, 0), 1},
        {"a data sector, then audio with one sync pattern by chance 9 x 2448 bytes in", chanceSync, 1},
        {"2448-byte sectors, 5 of the first 16 sync patterns damaged", damaged2448, 0},
    };
    TempDir dir;
    const std::string path = dir.File("probe.bin");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The one path is reused for every case; WriteTo truncates, so a short case keeps no bytes
        // of a longer one before it.
        WriteBytes(path, c.bytes);
        const ImageHandle file = OpenImageFile(path.c_str());
        ASSERT_NE(file, INVALID_IMAGE_HANDLE);
        EXPECT_EQ(IsRawMode2Image(file), c.expected);
        // Whatever the result, the next read starts at offset 0.
        uint8_t again[16] = {};
        // Files shorter than the 16 bytes asked for give their own length: 15 for the 15-byte
        // case, 0 for the empty one.
        const int expectedCount = c.bytes.size() < 16 ? static_cast<int>(c.bytes.size()) : 16;
        ASSERT_EQ(ReadImageFile(file, again, 16), expectedCount);
        EXPECT_TRUE(std::equal(again, again + expectedCount, c.bytes.begin()));
        // Must come before the next case, because an open image refuses a second open of the same
        // path.
        CloseImageFile(file);
    }
}

TEST(OpenImageFile, RefusesWhatIsNoWritableRegularFile)
{
    TempDir dir;
    const struct {
        const char *name;
        // Runs inside the loop, so a case's file is created just before it is opened and not while
        // the table is built.
        std::function<std::string()> make; // returns the path to open
    } cases[] = {
        {"missing file", [&] { return dir.File("missing.bin"); }},
        {"empty path", [] { return std::string(); }},
        {"directory", [&] { return dir.path(); }},
        {"read-only file (refused even for root)",
         [&] {
             const std::string p = dir.File("readonly.bin");
             TestImage::Clean(30).WriteTo(p);
             // The mode changes only after WriteTo, which needs to open the file for writing.
             chmod(p.c_str(), 0444);
             return p;
         }},
        {"FIFO",
         [&] {
             const std::string p = dir.File("fifo");
             mkfifo(p.c_str(), 0666);
             return p;
         }},
        {"character device", [] { return std::string("/dev/null"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        const ImageHandle file = OpenImageFile(path.c_str());
        EXPECT_EQ(file, INVALID_IMAGE_HANDLE);
        if (file != INVALID_IMAGE_HANDLE)
            CloseImageFile(file);
    }
}

TEST(OpenImageFile, IsExclusiveWhileOpen)
{
    TempDir dir;
    const std::string path = dir.File("image.bin");
    const std::string link = dir.File("link.bin");
    TestImage::Clean(30).WriteTo(path);
    // A hard link gives one file two names, so comparing paths would not notice that it is already
    // open.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);

    const ImageHandle held = OpenImageFile(path.c_str());
    ASSERT_NE(held, INVALID_IMAGE_HANDLE);
    // A second open in this process, through another name of the same file,
    // and from another process are all refused.
    EXPECT_EQ(OpenImageFile(path.c_str()), INVALID_IMAGE_HANDLE);
    EXPECT_EQ(OpenImageFile(link.c_str()), INVALID_IMAGE_HANDLE);
    // The child is forked after the refused opens above, so it also shows that those attempts did
    // not release the hold.
    const pid_t child = fork();
    // The child leaves through _exit, which skips destructors; returning from the test instead
    // would run TempDir's and delete the folder under the parent.
    if (child == 0)
        _exit(OpenImageFile(path.c_str()) == INVALID_IMAGE_HANDLE ? 0 : 1);
    // If no child could be waited for, status stays -1, which does not read as a normal exit with
    // code 0.
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened the held image";

    CloseImageFile(held);
    const ImageHandle again = OpenImageFile(path.c_str());
    EXPECT_NE(again, INVALID_IMAGE_HANDLE) << "closing must release the image";
    CloseImageFile(again);
}

TEST(OpenExistingFile, SaysWhyItRefuses)
{
    TempDir dir;
    const std::string image = dir.File("image.bin"), readOnly = dir.File("readonly.bin"), fifo = dir.File("fifo");
    TestImage::Clean(30).WriteTo(image);
    TestImage::Clean(30).WriteTo(readOnly);
    chmod(readOnly.c_str(), 0444);
    // Opening a FIFO for reading normally blocks until a writer appears. No writer ever comes
    // here, so the layer has to refuse it without waiting.
    mkfifo(fifo.c_str(), 0666);
    const struct {
        std::string path;
        FileAccess access;
        OpenFailure failure;
    } cases[] = {
        {dir.File("missing.bin"), FILE_READ_SHARED, OPEN_MISSING},
        {dir.File("none/missing.bin"), FILE_READ_WRITE, OPEN_MISSING},
        {image + "/below", FILE_READ_SHARED, OPEN_MISSING},
        {dir.path(), FILE_READ_SHARED, OPEN_FOLDER},
        {dir.path(), FILE_READ_WRITE, OPEN_FOLDER},
        {fifo, FILE_READ_SHARED, OPEN_NOT_FILE},
        {"/dev/zero", FILE_READ_SHARED, OPEN_NOT_FILE},
        {readOnly, FILE_READ_WRITE, OPEN_READ_ONLY},
        {readOnly, FILE_READ_SHARED, OPEN_OK},
        {image, FILE_READ_WRITE, OPEN_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + (c.access == FILE_READ_WRITE ? " for writing" : " for reading"));
        // Starts from a value that no case expects, so a call that leaves failure unset is caught,
        // on success as well.
        OpenFailure failure = OPEN_OTHER_ERROR;
        const ImageHandle file = OpenExistingFile(c.path.c_str(), c.access, &failure);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(file != INVALID_IMAGE_HANDLE, c.failure == OPEN_OK);
        if (file != INVALID_IMAGE_HANDLE) {
            EXPECT_EQ(CloseImageFile(file), 0);
        }
    }
}

// Readers share an image; a writer has it alone.
TEST(OpenExistingFile, SharedReadersAndTheExclusiveWriterExcludeEachOther)
{
    TempDir dir;
    const std::string path = dir.File("image.bin");
    TestImage::Clean(30).WriteTo(path);
    OpenFailure failure = OPEN_OK;

    const ImageHandle reader = OpenExistingFile(path.c_str(), FILE_READ_SHARED, &failure);
    ASSERT_NE(reader, INVALID_IMAGE_HANDLE);
    const ImageHandle second = OpenExistingFile(path.c_str(), FILE_READ_SHARED, &failure);
    EXPECT_NE(second, INVALID_IMAGE_HANDLE) << "a second reader is let in";
    // Two readers hold the image at this point; both must be closed before the writer below can
    // get in.
    EXPECT_EQ(OpenExistingFile(path.c_str(), FILE_READ_WRITE, &failure), INVALID_IMAGE_HANDLE);
    EXPECT_EQ(failure, OPEN_IN_USE);
    CloseImageFile(second);
    CloseImageFile(reader);

    // A successful open sets failure to OPEN_OK, so the OPEN_IN_USE expected further down cannot
    // be left over from the refusal above.
    const ImageHandle writer = OpenExistingFile(path.c_str(), FILE_READ_WRITE, &failure);
    ASSERT_NE(writer, INVALID_IMAGE_HANDLE);
    EXPECT_EQ(OpenExistingFile(path.c_str(), FILE_READ_SHARED, &failure), INVALID_IMAGE_HANDLE);
    EXPECT_EQ(failure, OPEN_IN_USE);
    CloseImageFile(writer);
}

TEST(CreateNewFile, NeverOverwritesAndIsNoWiderThanItsModel)
{
    TempDir dir;
    const std::string image = dir.File("image.bin"), made = dir.File("new.dvb");
    TestImage::Clean(3).WriteTo(image);
    // Takes all access from group and others, so that a new file made with a common default such
    // as 0644 would show up: 0644 & 0077 is 044, not 0.
    chmod(image.c_str(), 0600);
    const ImageHandle model = OpenExistingFile(image.c_str(), FILE_READ_SHARED, nullptr);
    ASSERT_NE(model, INVALID_IMAGE_HANDLE);

    OpenFailure failure = OPEN_OTHER_ERROR;
    const ImageHandle file = CreateNewFile(made.c_str(), model, &failure);
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    EXPECT_EQ(failure, OPEN_OK);
    EXPECT_EQ(WriteImageFile(file, "abc", 3), 3);
    EXPECT_EQ(SyncImageFile(file), 0);
    EXPECT_EQ(CloseImageFile(file), 0);
    struct stat info {};
    stat(made.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0077, 0u) << "wider than the image's 0600";
    EXPECT_EQ(ReadFileBytes(made), (std::vector<uint8_t>{'a', 'b', 'c'}));

    EXPECT_EQ(CreateNewFile(made.c_str(), model, &failure), INVALID_IMAGE_HANDLE);
    EXPECT_EQ(failure, OPEN_EXISTS);
    // The refused create must not have truncated the file either: its three bytes are still there.
    EXPECT_EQ(ReadFileBytes(made).size(), 3u);
    EXPECT_EQ(CreateNewFile(dir.path().c_str(), model, &failure), INVALID_IMAGE_HANDLE);
    EXPECT_EQ(failure, OPEN_FOLDER);
    EXPECT_EQ(CreateNewFile(dir.File("none/x").c_str(), model, &failure), INVALID_IMAGE_HANDLE);
    EXPECT_EQ(failure, OPEN_MISSING);

    const std::string discarded = dir.File("discarded.dvb");
    // INVALID_IMAGE_HANDLE as the model means there is no file to take permissions from, and a
    // null failure pointer is accepted.
    const ImageHandle half = CreateNewFile(discarded.c_str(), INVALID_IMAGE_HANDLE, nullptr);
    ASSERT_NE(half, INVALID_IMAGE_HANDLE);
    // Takes the handle as well as the path; half is neither used nor closed after this call.
    DiscardNewFile(half, discarded.c_str());
    EXPECT_FALSE(std::filesystem::exists(discarded));
    CloseImageFile(model);
}

TEST(ImageFile, ReadsWholeCountsUntilTheEndAndWritesInPlace)
{
    TempDir dir;
    const std::string path = dir.File("image.bin");
    TestImage image = TestImage::Clean(3);
    image.tail.assign(100, 0x5A);
    image.WriteTo(path);

    const ImageHandle file = OpenImageFile(path.c_str());
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    EXPECT_EQ(ImageFileSize(file), 3 * 2352 + 100);
    Sector s{};
    // Address 152 is the third sector, at offset 4704. The three reads that follow run on from
    // there: a whole sector to 7056, the 100 bytes of the tail to 7156, then 0.
    ASSERT_EQ(SeekImageFile(file, SectorFileOffset(152)), 0);
    EXPECT_EQ(ReadImageFile(file, s.data(), CD_SECTOR_SIZE), CD_SECTOR_SIZE);
    EXPECT_EQ(s, image.At(152));
    EXPECT_EQ(ReadImageFile(file, s.data(), CD_SECTOR_SIZE), 100) << "trailing partial sector";
    EXPECT_EQ(ReadImageFile(file, s.data(), CD_SECTOR_SIZE), 0) << "end of the file";
    EXPECT_EQ(SeekImageFile(file, -1), -1);

    const Sector replacement = MakeSector(SECTOR_MODE2_FORM2, 151);
    // The reads above left the position at the end of the file, where a write would make it
    // longer; the seek puts it back on the middle sector.
    ASSERT_EQ(SeekImageFile(file, SectorFileOffset(151)), 0);
    EXPECT_EQ(WriteImageFile(file, replacement.data(), CD_SECTOR_SIZE), CD_SECTOR_SIZE);
    EXPECT_EQ(ImageFileSize(file), 3 * 2352 + 100);
    CloseImageFile(file);
    image.At(151) = replacement;
    // Comparing the whole file shows that the neighbouring sectors and the tail were left alone,
    // not just that the new sector arrived.
    EXPECT_EQ(ReadFileBytes(path), image.Bytes());
}

TEST(ImageFile, ServesOffsetsPast4GiB)
{
    TempDir dir;
    const std::string path = dir.File("big.bin");
    const uint32_t last = 150 + 1'900'000; // about 4.5 GB
    const Sector s = MakeSector(SECTOR_MODE2_FORM1, last);
    // Only the last sector holds data. Its offset is 4468800000, which cut to 32 bits would be
    // 173832704, inside the zero bytes, so a wrapped seek could not read back s.
    WriteSparseImage(path, last - 150 + 1, {{last, s}});

    const ImageHandle file = OpenImageFile(path.c_str());
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    // Widened before multiplying, since 1900001 * 2352 does not fit in 32 bits.
    EXPECT_EQ(ImageFileSize(file), int64_t{last - 150 + 1} * 2352);
    Sector read{};
    ASSERT_EQ(SeekImageFile(file, SectorFileOffset(last)), 0);
    ASSERT_EQ(ReadImageFile(file, read.data(), CD_SECTOR_SIZE), CD_SECTOR_SIZE);
    EXPECT_EQ(read, s);
    CloseImageFile(file);
}

} // namespace

// Positioned reads: what a seek and a read there give, the file position
// left alone (POSIX), a short count at the end, and threads reading one handle.
TEST(ReadImageFileAt, ReadsWhereToldAndLeavesThePositionAlone)
{
    TempDir dir;
    const std::string path = dir.File("at.bin");
    std::vector<uint8_t> bytes(100000);
    // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so a read that is
    // off by 256 bytes does not match by chance.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    {
        // The enclosing block closes the stream, which flushes the bytes to disk before the file
        // is opened for reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const ImageHandle file = OpenExistingFile(path.c_str(), FILE_READ_SHARED, nullptr);
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    // Sets a position that none of the positioned reads below would leave behind, so any movement
    // shows in the sequential read after them.
    ASSERT_EQ(SeekImageFile(file, 10), 0);
    std::vector<uint8_t> got(5000);
    EXPECT_EQ(ReadImageFileAt(file, 60000, got.data(), 5000), 5000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 60000));
    // Only 2000 bytes remain after 98000. Reads at or past the end give 0 and are no error, while
    // a negative offset gives -1.
    EXPECT_EQ(ReadImageFileAt(file, 98000, got.data(), 5000), 2000);  // the end of the file
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2000, bytes.begin() + 98000));
    EXPECT_EQ(ReadImageFileAt(file, 100000, got.data(), 5000), 0);
    EXPECT_EQ(ReadImageFileAt(file, 200000, got.data(), 5000), 0);
    EXPECT_EQ(ReadImageFileAt(file, -1, got.data(), 5000), -1);
#ifndef _WIN32
    // pread leaves the position at 10 (ReadFile moves it: Windows callers
    // seek before a sequential read).
    uint8_t first[4];
    EXPECT_EQ(ReadImageFile(file, first, 4), 4);
    EXPECT_TRUE(std::equal(first, first + 4, bytes.begin() + 10));
#endif

    std::vector<std::thread> readers;
    // Each thread counts in its own element, so the counters need no lock.
    std::vector<int> wrong(4, 0);
    // t is captured by value because the loop changes it while the threads already run.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            std::vector<uint8_t> buffer(3000);
            // The threads start 1000 bytes apart and step by 3988, so their 3000-byte reads
            // overlap and interleave. The bound keeps each read inside the file, which makes a
            // short count an error here.
            for (int64_t offset = t * 1000; offset + 3000 <= 100000; offset += 4 * 997) {
                if (ReadImageFileAt(file, offset, buffer.data(), 3000) != 3000 ||
                    !std::equal(buffer.begin(), buffer.end(), bytes.begin() + offset))
                    ++wrong[static_cast<size_t>(t)];
            }
        });
    // Joining comes before the counters are read and before the handle is closed, since the
    // threads use both.
    for (std::thread &r : readers)
        r.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    CloseImageFile(file);
}
