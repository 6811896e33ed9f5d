// Scan and Regenerate over arbitrary image bytes while the file layer fails
// in one way at one place, both chosen by the input. Whatever the fault:
// the scan lists a leading part of what it lists without the fault, and
// when it lists less it says "Error reading file." (or, for a fault in the
// first 16 bytes, that the file is no raw Mode 2 image); it writes nothing. The
// repair writes only whole sectors of its rows, keeps the file's length,
// and leaves each sector either new (its row succeeded) or exactly as it
// was (its row failed, and the user is told how many).
//
// Input: fault kind (1 byte), where (4 bytes: sector in the high bits,
// byte within it in the low 12), then the image.
#include <dravonis/codec.h>
#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "fake_host.h"
#include "fake_image_file.h"
#include "fuzz_target.h"
#include "reference_scan.h"

#include <cstring>
#include <vector>

namespace {

bool IsPrefix(const std::vector<uint32_t> &part, const std::vector<uint32_t> &whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

FUZZ_TARGET(FuzzImageFaults)
{
    FuzzInput in{data, size};
    const FileFault &fault = FileFaultKinds[in.Byte() % (sizeof FileFaultKinds / sizeof FileFaultKinds[0])];
    const uint32_t where = in.Word();
    const std::vector<uint8_t> original(in.data, in.data + in.size);
    const uint64_t sectors = original.size() / CD_SECTOR_SIZE;
    const int64_t offset = static_cast<int64_t>((where >> 12) % (sectors + 1) * CD_SECTOR_SIZE +
                                                (fault.StrikesInsideSector() ? (where & 0xFFF) % CD_SECTOR_SIZE : 0));

    TheFakeImage = FakeImageFile();
    TheFakeImage.bytes = original;
    fault.InjectAt(offset);
    FakeHost host(TheFakeImage.path);

    ScanImage(host);
    const std::vector<uint32_t> expected = ReferenceRows(original, -1, true);
    const std::vector<uint32_t> listed = host.Addresses();
    FUZZ_CHECK(IsPrefix(listed, expected));
    // A fault within the first 16 bytes fails the format probe: the user is
    // told the file is no raw Mode 2 image, and the scan stops there.
    const auto shown = [&](const Message &m) {
        return std::find(host.messages.begin(), host.messages.end(), m) != host.messages.end();
    };
    FUZZ_CHECK(listed == expected || shown(ReadErrorMessage) || (listed.empty() && shown(NotRawMode2Message)));
    FUZZ_CHECK(!host.messages.empty() && host.messages.back() == CompletedMessage);
    FUZZ_CHECK(TheFakeImage.writeLog.empty() && TheFakeImage.bytes == original);
    FUZZ_CHECK(!TheFakeImage.isOpen && !host.cursorWaiting);

    host.TickAll();
    host.messages.clear();
    RegenerateSectors(host);
    FUZZ_CHECK(!TheFakeImage.isOpen);
    FUZZ_CHECK(TheFakeImage.bytes.size() == original.size());
    for (const auto &[at, count] : TheFakeImage.writeLog) {
        FUZZ_CHECK(count == CD_SECTOR_SIZE && at % CD_SECTOR_SIZE == 0);
        FUZZ_CHECK(std::binary_search(listed.begin(), listed.end(), static_cast<uint32_t>(150 + at / CD_SECTOR_SIZE)));
    }
    int failed = 0;
    size_t row = 0;
    for (uint64_t at = 0; at < original.size(); at += CD_SECTOR_SIZE) {
        const uint32_t address = static_cast<uint32_t>(150 + at / CD_SECTOR_SIZE);
        const size_t length = std::min<uint64_t>(CD_SECTOR_SIZE, original.size() - at);
        const uint8_t *now = TheFakeImage.bytes.data() + at;
        if (row < listed.size() && listed[row] == address && host.rows[row].info == TEXT_REGENERATED) {
            FUZZ_CHECK(memcmp(now, RebuiltSector(original, address).data(), CD_SECTOR_SIZE) == 0);
        } else {
            FUZZ_CHECK(memcmp(now, original.data() + at, length) == 0);
        }
        if (row < listed.size() && listed[row] == address) {
            if (host.rows[row].info != TEXT_REGENERATED) {
                FUZZ_CHECK(host.rows[row].info == TEXT_REGENERATION_FAILED);
                ++failed;
            }
            ++row;
        }
    }
    FUZZ_CHECK(host.messages.size() == (failed > 0 ? 1u : 0u));
    return 0;
}
