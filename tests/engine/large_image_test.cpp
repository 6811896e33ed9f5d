// Scan and Regenerate on a real sparse image of just over 4 GiB.
#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "engine/image_file.h"
#include "fake_host.h"
#include "large_image.h"
#include "open_image.h"

#include <gtest/gtest.h>

namespace {

// Every sector past 2 GiB lies past 99:59:74, whose header no rewrite
// writes: Regenerate leaves them as they are. The one write path puts a
// sector at the right 64-bit offset all the same.
TEST(LargeImage, ScansPast2And4GiBAtTheRightOffsetsAndWritesThere)
{
    TempDir dir;
    const std::string path = dir.File("large.bin");
    LargeImage::Write(path);
    const uint64_t allocated = LargeImage::AllocatedBytes(path);
    FakeHost host(path);

    const ScanResult scan = ScanImage(host);
    ASSERT_EQ(host.Addresses(), LargeImage::Damaged());
    EXPECT_EQ(host.messages, std::vector<Message>{CompletedMessage});
    EXPECT_EQ(scan.examined, LargeImage::WHOLE_SECTORS - 22);
    EXPECT_EQ(scan.total, LargeImage::WHOLE_SECTORS - 22);

    host.TickAll();
    host.messages.clear();
    RegenerateSectors(host);
    for (const ListRow &row : host.rows)
        EXPECT_EQ(row.info, TEXT_REGENERATION_FAILED) << row.address;
    EXPECT_EQ(host.messages.size(), 1u);
    LargeImage::ExpectUntouched(path, allocated);

    const ImageHandle file = OpenImageFile(path.c_str());
    ASSERT_NE(file, INVALID_IMAGE_HANDLE);
    for (uint32_t a : LargeImage::Damaged()) {
        const Sector damaged = LargeImage::DamagedSector(a), correct = LargeImage::Correct(a);
        EXPECT_TRUE(WriteSectorInPlace(file, SectorFileOffset(a), correct.data(), damaged.data())) << a;
    }
    EXPECT_EQ(CloseImageFile(file), 0);
    LargeImage::ExpectRepaired(path, allocated);
    ScanImage(host);
    EXPECT_TRUE(host.rows.empty());
}

} // namespace
