// The names the wide file calls are given (engine/wide_path.h): 8-bit paths
// read as UTF-8 when they are, else in the ANSI code page; full paths in the
// \\?\ form at any length.
#include "engine/wide_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring CurrentFolder()
{
    wchar_t folder[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring text(folder, n);
    if (!text.empty() && text.back() == L'\\')
        text.pop_back();
    return text;
}

TEST(WidePath, Utf8WhenItIsValidElseTheAnsiCodePage)
{
    EXPECT_EQ(WideOfPath("C:\\\xE3\x81\xA8\xE3\x81\x8D.bin"), L"C:\\\x3068\x304d.bin");
    EXPECT_EQ(WideOfPath("\xF0\x9F\x8E\xAE"), L"\xd83c\xdfae");
    // "été" in code page 1252 is no UTF-8: the dialog on a Windows that
    // ignores its manifest gives such bytes.
    const char ansi[] = "\xE9t\xE9.bin";
    wchar_t expected[16];
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, expected, 16);
    ASSERT_GT(n, 1);
    EXPECT_EQ(WideOfPath(ansi), std::wstring(expected, static_cast<size_t>(n - 1)));
    EXPECT_EQ(WideOfPath(""), L"");
}

TEST(WidePath, LongPathOfEachKindOfName)
{
    const std::wstring here = CurrentFolder();
    const struct {
        const char *path;
        std::wstring expected;
    } cases[] = {
        {"a/b/../c.bin", L"\\\\?\\" + here + L"\\a\\c.bin"},
        {"C:\\x\\.\\y.bin", L"\\\\?\\C:\\x\\y.bin"},
        {"\\\\server\\share\\x.bin", L"\\\\?\\UNC\\server\\share\\x.bin"},
        {"\\\\?\\C:\\as\\it\\is", L"\\\\?\\C:\\as\\it\\is"},
        {"NUL", L"\\\\.\\NUL"},
        {"", L""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LongPathOf(c.path), c.expected);
    }
}

TEST(WidePath, PathsPastMaxPathKeepEveryCharacter)
{
    std::string path = "C:";
    std::wstring expected = L"\\\\?\\C:";
    for (int i = 0; i < 40; ++i) {
        path += "\\\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80-folder";  // フォルダ-folder
        expected += L"\\\x30d5\x30a9\x30eb\x30c0-folder";
    }
    ASSERT_GT(expected.size(), 400u);
    EXPECT_EQ(LongPathOf(path), expected);
}

TEST(WidePath, Utf8RoundTrip)
{
    const std::string text = "\xC3\x89lodie \xE3\x81\xA8 \xF0\x9F\x8E\xAE";
    EXPECT_EQ(WideOfUtf8(text), L"\x00c9lodie \x3068 \xd83c\xdfae");
    EXPECT_EQ(Utf8OfWide(WideOfUtf8(text)), text);
}

}  // namespace
