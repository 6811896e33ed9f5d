// The pictures as they are linked into the program: sizes and colour depths.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "ui/ui.h"

namespace {

// Looks into the resources linked into the running module and checks their headers against fixed
// sizes, colour depths and text. Lookups go through one helper, which gives a pointer into the
// loaded module, so nothing is freed, or null for a missing resource. The tests lay header
// structures over that memory.
const void *Resource(int id, const char *type)
{
    HRSRC found = FindResourceA(AppInstance, MAKEINTRESOURCEA(id), type);
    if (found == NULL)
        return nullptr;
    return LockResource(LoadResource(AppInstance, found));
}

TEST(Resources, BackgroundIsAn8BitPictureOf320By262With255Colours)
{
    // Type 2 is RT_BITMAP. Such a resource has no file header and begins with the info header.
    const auto *info = static_cast<const BITMAPINFOHEADER *>(Resource(IDB_BACKGROUND, MAKEINTRESOURCEA(2)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->biWidth, 320);
    EXPECT_EQ(info->biHeight, 262);
    EXPECT_EQ(info->biBitCount, 8);
    EXPECT_EQ(info->biCompression, static_cast<DWORD>(BI_RGB));
    // Zero here would mean the full 256 colours.
    EXPECT_EQ(info->biClrUsed, 255u);
}

#pragma pack(push, 2)
// Packed to 2 bytes an entry takes 14 bytes; default alignment would make it 16 and misread the
// entries after the first.
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

struct IconFormat {
    int size, bitCount;
    bool operator==(const IconFormat &o) const { return size == o.size && bitCount == o.bitCount; }
};

// Type 14 is RT_GROUP_ICON. A missing group gives an empty list.
std::vector<IconFormat> FormatsOf(int group)
{
    const auto *dir = static_cast<const IconGroup *>(Resource(group, MAKEINTRESOURCEA(14)));
    std::vector<IconFormat> formats;
    for (int i = 0; dir != nullptr && i < dir->count; ++i)
        formats.push_back({dir->entries[i].width, dir->entries[i].bitCount});
    // Sorting makes the order inside the group irrelevant. The key puts size first: 16 pixels at 8
    // bits is 1608, below 3204 for 32 at 4.
    std::sort(formats.begin(), formats.end(),
              [](const IconFormat &a, const IconFormat &b) { return a.size * 100 + a.bitCount < b.size * 100 + b.bitCount; });
    return formats;
}

TEST(Resources, IconGroups)
{
    const std::vector<IconFormat> app = {{16, 4}, {16, 8}, {32, 4}, {32, 8}, {48, 4}, {48, 8}};
    EXPECT_TRUE(FormatsOf(IDI_APP) == app);
    const std::vector<IconFormat> browse = {{16, 8}};
    EXPECT_TRUE(FormatsOf(IDI_BROWSE) == browse);
}

// The manifest's activeCodePage: the 8-bit calls speak UTF-8.
TEST(Resources, ManifestMakesUtf8TheActiveCodePage)
{
    HRSRC found = FindResourceA(AppInstance, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    // The text has no terminating zero, so its length comes from the resource size.
    const std::string manifest(static_cast<const char *>(Resource(1, MAKEINTRESOURCEA(24))),
                               SizeofResource(AppInstance, found));
    EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
