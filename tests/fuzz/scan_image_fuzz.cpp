// The Scan and Regenerate commands over arbitrary image bytes, through an
// in-memory image file. The scan must list exactly the whole Form 1 sectors
// from address 172 that differ from their rebuilt copies and write nothing;
// regenerating every row must rewrite exactly those sectors, keep the file's
// length, and leave a file that scans clean.
#include <dravonis/codec.h>
#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "fake_host.h"
#include "fake_image_file.h"
#include "fuzz_target.h"
#include "reference_scan.h"

#include <cstring>
#include <vector>

FUZZ_TARGET(FuzzScanImage)
{
    const std::vector<uint8_t> original(data, data + size);
    TheFakeImage = FakeImageFile();
    TheFakeImage.bytes = original;
    FakeHost host(TheFakeImage.path);

    ScanImage(host);
    const std::vector<uint32_t> expected = ReferenceRows(original, -1, true);
    FUZZ_CHECK(host.Addresses() == expected);
    FUZZ_CHECK(!host.messages.empty() && host.messages.back() == CompletedMessage);
    FUZZ_CHECK(TheFakeImage.writes == 0 && TheFakeImage.bytes == original);
    FUZZ_CHECK(!TheFakeImage.isOpen && !host.cursorWaiting);

    host.TickAll();
    host.messages.clear();
    RegenerateSectors(host);
    FUZZ_CHECK(host.messages.empty());
    FUZZ_CHECK(TheFakeImage.bytes.size() == original.size());
    FUZZ_CHECK(TheFakeImage.writes == static_cast<int>(expected.size()));
    size_t next = 0;
    for (uint64_t at = 0; at < original.size(); at += CD_SECTOR_SIZE) {
        const uint64_t address = 150 + at / CD_SECTOR_SIZE;
        const size_t length = std::min<uint64_t>(CD_SECTOR_SIZE, original.size() - at);
        const bool listed = next < expected.size() && expected[next] == address;
        if (listed) {
            FUZZ_CHECK(host.rows[next].info == TEXT_REGENERATED);
            ++next;
        } else {
            FUZZ_CHECK(memcmp(TheFakeImage.bytes.data() + at, original.data() + at, length) == 0);
        }
    }

    // Whatever the scan listed is now correct.
    host.messages.clear();
    ScanImage(host);
    FUZZ_CHECK(host.rows.empty());
    return 0;
}
