// The shell's side of the notifications, for real: a folder asked for a file that is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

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
    EXPECT_EQ(shell.ShowInFolder({gone}), INotificationShell::ShowResult::FileGone);
}

TEST(NotificationShellTest, OnlyAStateThatAsksNotToBeDisturbedHoldsTheBalloonBack) {
    struct Case {
        int state;
        bool takes;
    };
    const Case cases[] = {
        {QUNS_NOT_PRESENT, false},
        {QUNS_BUSY, false},
        {QUNS_RUNNING_D3D_FULL_SCREEN, false},
        {QUNS_PRESENTATION_MODE, false},
        {QUNS_ACCEPTS_NOTIFICATIONS, true},
        {QUNS_QUIET_TIME, false},
        {7, true},  // QUNS_APP: a Store app runs, nothing more
        {8, false}, // a state newer than these
        {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinNotificationShell::TakesNotificationsIn(c.state), c.takes) << "state " << c.state;
}

} // namespace
} // namespace tarnwick
