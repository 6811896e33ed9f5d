// The command line's output on a Windows console: names in any script reach
// the screen as they are (WriteConsoleW), whatever the console's code page.
// A console of the test's own, read back cell by cell.
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of the console's first rows, each without its trailing blanks.
std::wstring ConsoleRows(int rows)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(out, &info);
    std::wstring text;
    for (SHORT row = 0; row < rows; ++row) {
        std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(out, line.data(), info.dwSize.X, COORD{0, row}, &got);
        line.resize(got);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    return text;
}

TEST(Console, NamesShowAsTheyAre)
{
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    // A code page that has none of these characters: the wide calls do not need one.
    SetConsoleOutputCP(437);
    SetUpStandardOutput();
    ASSERT_TRUE(StdoutFlushEachLine());
    ASSERT_TRUE(PrintLine("== ときめき/Élodie 🎮.cue"));
    PrintNote("表示テスト.bin", "Error opening file.");
    EXPECT_EQ(ConsoleRows(2), L"== \x3068\x304d\x3081\x304d/\x00c9lodie \xd83c\xdfae.cue\n"
                              L"dravonis-cli: \x8868\x793a\x30c6\x30b9\x30c8.bin: Error opening file.\n");
}

}  // namespace
