// The caption and the credit line are fixed texts of the resource script;
// they must still name the version the build is of when the project's
// version moves on.
#include <windows.h>

#include <gtest/gtest.h>

#include "dialog_harness.h"
#include "dravonis_version.h"

namespace {

TEST(MainWindow, CaptionAndCreditNameTheProjectVersion)
{
    MainDialog dialog;
    EXPECT_EQ(WindowText(dialog.window()), "Dravonis " DRAVONIS_VERSION);

    // The credit, the template's last control, spells the release out
    // ("1.0 beta1") after the same numbers.
    HWND credit = GetWindow(GetWindow(dialog.window(), GW_CHILD), GW_HWNDLAST);
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(WindowText(credit).rfind("Dravonis " DRAVONIS_VERSION_NUMBERS " ", 0), 0u) << WindowText(credit);
}

} // namespace
