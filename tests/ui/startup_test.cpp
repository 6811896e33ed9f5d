// The start-up: the program name split off the command line, and AppMain's
// answer when the dialog cannot be made.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "ui/ui.h"

namespace {

struct CommandLineCase {
    const char *line;
    const char *rest;
};

const CommandLineCase CommandLines[] = {
    {"Dravonis.exe", ""},
    {"Dravonis.exe   a b", "a b"},
    {"\"C:\\Program Files\\Dravonis.exe\" x", "x"},
    {"\"C:\\Program Files\\Dravonis.exe\"", ""},
    {"\"quoted\"rest of it", "rest of it"},
    {"\"never closed", ""},
    {"", ""},
    {"C:\\a\"b c", "c"},
};

TEST(StartUp, SkipsTheProgramNameAndTheSpacesAfterIt)
{
    for (const CommandLineCase &c : CommandLines) {
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(SkipProgramName(c.line), c.rest);
    }
}

// A module without the dialog template stands in for a broken program file.
TEST(StartUp, AppMainWithoutItsDialogSaysSoAndFails)
{
    HINSTANCE saved = AppInstance;
    BoxCatcher catcher;
    const int status = AppMain(GetModuleHandleA("ntdll.dll"), NULL, "", SW_SHOWNORMAL);
    AppInstance = saved;
    EXPECT_NE(status, 0);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].caption, "Error");
    EXPECT_EQ(catcher.boxes()[0].icon, CaughtBox::STOP);
    EXPECT_EQ(catcher.boxes()[0].text, "The main window could not be created.");
}

}  // namespace
