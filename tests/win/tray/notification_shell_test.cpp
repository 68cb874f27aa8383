// The shell's side of the notifications, for real: a folder asked for a file that is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tray/notification_shell.h"

namespace tarnwick {
namespace {

TEST(NotificationShellTest, AFileGoneSinceItWasSavedIsToldApart) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring gone =
        std::wstring(temp) + L"tarnwick-gone-" + std::to_wstring(::GetCurrentProcessId()) + L".jpg";
    ::DeleteFileW(gone.c_str());
    WinNotificationShell shell;
    EXPECT_EQ(shell.ShowInFolder(gone), INotificationShell::ShowResult::FileGone);
}

} // namespace
} // namespace tarnwick
