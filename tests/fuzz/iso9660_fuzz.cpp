// The ISO 9660 walker over arbitrary volume structures. Input: a flags byte,
// a word for the image size, then the user data of logical blocks 16, 17, ...
// (2048 bytes each, the last one zero-padded). Blocks 0..15 read as zeros;
// blocks past the input but inside the image read as zeros (flags bit 0) or
// fail. The image is the input's blocks plus up to 65535 more.
//
// Invariants: no read at or past the image's end, no block read twice, and a
// map that is either empty or a tree whose every path and location holds
// together. Then the tree is extracted (the blocks as Form 1 sectors of an
// image in the in-memory file layer) into a scratch folder: nothing may
// land outside it, and nothing in it may be a link.
#include "disc/disc.h"
#include "disc/workflows.h"
#include "fake_image_file.h"
#include "fuzz_target.h"
#include "fs/iso9660.h"

#include <dravonis/codec.h>

#include <stdlib.h>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A tree whose every entry hangs from a directory met before it, with a
// name that is one path step and a path that ends in it (and its version,
// where that tells two records of the name apart). The Joliet tree
// may be empty (none, or a damaged one left out).
template <typename PathOf> void CheckTree(const std::vector<IsoEntry> &entries, PathOf pathOf, bool mayBeEmpty)
{
    if (mayBeEmpty && entries.empty())
        return;
    FUZZ_CHECK(!entries.empty() && entries[0].directory && entries[0].name.empty());
    for (uint32_t i = 1; i < entries.size(); ++i) {
        const IsoEntry &e = entries[i];
        FUZZ_CHECK(e.parent < i && entries[e.parent].directory);
        FUZZ_CHECK(!e.name.empty() && e.name != "." && e.name != "..");
        for (unsigned char c : e.name)
            FUZZ_CHECK(c >= 0x20 && c != 0x7F && c != '/');
        FUZZ_CHECK(!e.extents.empty());
        const std::string path = pathOf(i);
        FUZZ_CHECK(path.size() > 1 && path[0] == '/' && path.find("//") == std::string::npos);
        // Ends in its name, and its version where its directory holds others of that name.
        const std::string last = e.versioned ? e.name + ";" + std::to_string(e.version) : e.name;
        FUZZ_CHECK(!e.versioned || !e.directory);
        FUZZ_CHECK(path.size() >= last.size() + 1 && path.compare(path.size() - last.size(), last.size(), last) == 0);
    }
    FUZZ_CHECK(pathOf(0) == "/");
}

// The input's blocks as raw Mode 2 Form 1 sectors from address 150, the
// image of the fake file layer.
void MakeFakeImage(const uint8_t *blocks, size_t bytes, uint32_t count)
{
    TheFakeImage = FakeImageFile{};
    TheFakeImage.bytes.assign(size_t{count} * CD_SECTOR_SIZE, 0);
    for (uint32_t b = 0; b < count; ++b) {
        uint8_t *s = TheFakeImage.bytes.data() + size_t{b} * CD_SECTOR_SIZE;
        s[18] = s[22] = 0x08;
        const size_t at = size_t(b - 16) * ISO_BLOCK_SIZE;
        if (b >= 16 && at < bytes)
            std::memcpy(s + CD_FORM1_DATA_OFFSET, blocks + at, std::min<size_t>(ISO_BLOCK_SIZE, bytes - at));
        BuildSector(s, SECTOR_MODE2_FORM1, static_cast<int>(150 + b));
    }
}

struct NoStop : ExtractObserver {
    void OnItem(const ExtractPlan &, const ExtractedItem &) override {}
};

// Extracts map into a folder inside a fresh scratch folder and checks that
// the scratch folder holds that folder alone, and it only files and folders.
void CheckExtraction(const IsoMap &map, const uint8_t *blocks, size_t bytes, uint32_t count)
{
    namespace fs = std::filesystem;
    if (map.Entries().size() + map.JolietEntries().size() > 4000)
        return;  // a fuzz run's time goes to the walker, not the disk
    MakeFakeImage(blocks, bytes, count);
    OpenFailure why;
    const ImageHandle image = OpenExistingFile(TheFakeImage.path.c_str(), FILE_READ_SHARED, &why);
    FUZZ_CHECK(image != INVALID_IMAGE_HANDLE);
    std::string scratch = (fs::temp_directory_path() / "dravonis-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(scratch.data()) != nullptr);
    const std::string out = (fs::path(scratch) / "out").string();
    const ExtractPlan plan = PlanExtraction(map, {});
    FUZZ_CHECK(CheckTargets(out, plan, false, {}).empty());
    SectorSource source;
    source.file = image;
    source.end = 150 + count;
    NoStop observer;
    WriteExtraction(out, plan, source, FileForm::USER_DATA, false, observer);
    CloseImageFile(image);
    size_t entries = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(scratch)) {
        FUZZ_CHECK(e.path().filename() == "out");
        ++entries;
    }
    FUZZ_CHECK(entries == 1);
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it)
        FUZZ_CHECK(!it->is_symlink() && (it->is_regular_file() || it->is_directory()));
    fs::remove_all(scratch);
}

} // namespace

FUZZ_TARGET(FuzzIso9660)
{
    FuzzInput in{data, size};
    const bool zerosPastInput = in.Byte() & 1;
    const uint32_t extra = in.Word() % 65536;
    const uint8_t *blocks = in.data;
    const size_t bytes = in.size;
    const uint32_t inputBlocks = static_cast<uint32_t>((bytes + ISO_BLOCK_SIZE - 1) / ISO_BLOCK_SIZE);
    const uint32_t imageBlocks = 16 + inputBlocks + extra;

    std::map<uint32_t, int> reads;
    const IsoMap map = ReadIsoMap(
        [&](uint32_t block, uint8_t *out) {
            FUZZ_CHECK(block < imageBlocks);
            FUZZ_CHECK(++reads[block] == 1);
            std::memset(out, 0, ISO_BLOCK_SIZE);
            if (block < 16)
                return true;
            const size_t at = size_t(block - 16) * ISO_BLOCK_SIZE;
            if (at >= bytes)
                return zerosPastInput;
            std::memcpy(out, blocks + at, std::min<size_t>(ISO_BLOCK_SIZE, bytes - at));
            return true;
        },
        imageBlocks);

    if (!map.Found()) {
        FUZZ_CHECK(map.Why() != IsoProblem::NONE);
        FUZZ_CHECK(map.Why() != IsoProblem::NONE && map.Unreadable().empty());
        FUZZ_CHECK(map.Entries().empty());
        FUZZ_CHECK(map.Locate(150 + 16).area == IsoArea::NONE);
        return 0;
    }
    FUZZ_CHECK(map.Why() == IsoProblem::NONE);
    // A directory that could not be read is listed, with nothing below it.
    for (const IsoUnreadableDirectory &u : map.Unreadable()) {
        FUZZ_CHECK(u.entry > 0 && u.entry < map.Entries().size() && map.Entries()[u.entry].directory);
        FUZZ_CHECK(u.why != IsoProblem::NONE);
        for (const IsoEntry &e : map.Entries())
            FUZZ_CHECK(e.parent != u.entry);
    }
    CheckTree(map.Entries(), [&](uint32_t i) { return map.PathOf(i); }, false);
    CheckTree(map.JolietEntries(), [&](uint32_t i) { return map.JolietPathOf(i); }, true);

    FUZZ_CHECK(map.Locate(149).area == IsoArea::NONE);
    FUZZ_CHECK(map.Locate(150 + imageBlocks).area == IsoArea::NONE);
    const uint32_t checked = std::min<uint32_t>(imageBlocks, 16 + inputBlocks + 256);
    for (uint32_t b = 0; b < checked; ++b) {
        const IsoLocation at = map.Locate(150 + b);
        FUZZ_CHECK(IsoAreaHasPath(at.area) == !at.path.empty());
        if (map.JolietEntries().empty())
            FUZZ_CHECK(at.area != IsoArea::JOLIET_DIRECTORY && at.area != IsoArea::JOLIET_PATH_TABLE);
        FUZZ_CHECK(at.path.empty() || at.path[0] == '/');
        if (at.area == IsoArea::FILE)
            FUZZ_CHECK(at.interleaved == (at.fileOffset == ISO_NO_OFFSET));
        else
            FUZZ_CHECK(at.fileOffset == ISO_NO_OFFSET);
        if (b < 16)
            FUZZ_CHECK(at.area == IsoArea::SYSTEM_AREA);
        if (at.area == IsoArea::NONE)
            FUZZ_CHECK(!at.shared);
    }
    CheckExtraction(map, blocks, bytes, std::min<uint32_t>(imageBlocks, 16 + inputBlocks));
    return 0;
}
