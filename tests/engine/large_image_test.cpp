// Scan and Regenerate on a real sparse image of just over 4 GiB.
#include "engine.h"
#include "fake_host.h"
#include "large_image.h"

#include <gtest/gtest.h>

namespace {

// Scans an image with damage at known addresses, repairs the listed rows and scans again. A wrong
// offset shows as a wrong address list, a failed row or damage left for the last scan.
TEST(LargeImage, ScansAndRepairsPast2And4GiBAtTheRightOffsets)
{
    TempDir dir;
    const std::string path = dir.File("large.bin");
    LargeImage::Write(path);
    // Taken before the repair, because ExpectRepaired needs the allocation as it was beforehand.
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
        EXPECT_EQ(row.info, TEXT_REGENERATED) << row.address;
    EXPECT_TRUE(host.messages.empty());
    LargeImage::ExpectRepaired(path, allocated);

    ScanImage(host);
    EXPECT_TRUE(host.rows.empty());
}

} // namespace
