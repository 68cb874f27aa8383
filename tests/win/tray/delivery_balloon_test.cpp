// The balloon after a delivery: its wording, when it is held back, and a click on it, on the real
// tray windows with the shell recorded.
#include "resource.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using BalloonTest = TrayFixture;

void ClickBalloon(TrayWindow& trayWindow) {
    ::SendMessageW(trayWindow.callbackWindow(), kTrayCallbackMessage, MAKEWPARAM(1010, 758),
                   MAKELPARAM(NIN_BALLOONUSERCLICK, TrayIconId));
}

TEST_F(BalloonTest, EachDeliverySaysWhereItWentAndOnlyWhatArrived) {
    const PixelRect band{240, 170, 404, 298};
    struct Case {
        const char* what;
        DeliveryReport report;
        std::optional<std::wstring> balloon;
    };
    const Case cases[] = {
        {"saved", Report(band, kSaved, 0, 0, L""), L"Saved Tarnwick3.jpg on the Desktop."},
        {"copied", Report(band, L"", 164, 128, L""), L"Copied 164 \u00D7 128 pixels to the clipboard."},
        {"saved and copied", Report(band, kSaved, 164, 128, L""),
         L"Saved Tarnwick3.jpg on the Desktop. Copied 164 \u00D7 128 pixels to the clipboard."},
        {"printed", Report(band, L"", 164, 128, L"Office Laser"), L"Sent to the printer Office Laser."},
        // Every part failed, and each has had its message box.
        {"nothing arrived", Report(band, L"", 0, 0, L""), std::nullopt},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trayShell.calls.clear();
        lastDelivery.Delivered(c.report);
        EXPECT_EQ(LastBalloon(trayShell), c.balloon);
        if (!c.balloon) {
            EXPECT_TRUE(trayShell.calls.empty());
            continue;
        }
        ASSERT_EQ(trayShell.calls.size(), 1u);
        const NOTIFYICONDATAW& record = trayShell.calls[0].record;
        EXPECT_EQ(record.hWnd, trayWindow.callbackWindow());
        EXPECT_EQ(record.uID, TrayIconId);
        EXPECT_STREQ(record.szInfoTitle, L"Tarnwick");
        EXPECT_EQ(record.uFlags & NIF_ICON, 0u) << "the mode's icon stays";
    }
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(BalloonTest, NoBalloonWhenTurnedOffWhenTheUserIsBusyOrWithoutAnIcon) {
    const DeliveryReport saved = Report({10, 10, 50, 50}, kSaved, 0, 0, L"");
    struct Case {
        const char* what;
        bool notifications;
        bool userTakesThem;
        bool iconInTray;
        bool balloon;
    };
    // The case with a balloon comes last: its balloon could still be clicked after it.
    const Case cases[] = {
        {"Notifications off", false, true, true, false},
        {"a full-screen program or quiet time", true, false, true, false},
        {"the shell refused the icon", true, true, false, false},
        {"on", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trayShell.result = c.iconInTray;
        ASSERT_EQ(Start(), StartResult::Running);
        trayShell.result = true;
        trayShell.calls.clear();
        options.notifications = c.notifications;
        notificationShell.takesNotifications = c.userTakesThem;
        lastDelivery.Delivered(saved);
        EXPECT_EQ(LastBalloon(trayShell).has_value(), c.balloon);
        // The band is kept whether or not the user was told.
        EXPECT_EQ(scratch.GetText(kSettingKeySub, L"lastregion"), L"10,10,50,50");
        // A balloon that was never shown cannot be clicked: its file is not opened.
        notificationShell.shown.clear();
        ClickBalloon(trayWindow);
        EXPECT_EQ(notificationShell.shown.size(), c.balloon ? 1u : 0u);
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

TEST_F(BalloonTest, AClickOnTheBalloonOfASavedFileShowsTheFileInItsFolder) {
    ASSERT_EQ(Start(), StartResult::Running);
    lastDelivery.Delivered(Report({0, 0, 20, 20}, kSaved, 20, 20, L""));
    ClickBalloon(trayWindow);
    EXPECT_EQ(notificationShell.shown, std::vector<std::wstring>{kSaved});
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(overlay.opens.empty()) << "a click on the balloon is no press on the icon";

    // A later balloon that names no file replaces it: its click opens nothing.
    notificationShell.shown.clear();
    lastDelivery.Delivered(Report({0, 0, 20, 20}, L"", 20, 20, L""));
    ClickBalloon(trayWindow);
    EXPECT_TRUE(notificationShell.shown.empty());

    // A file gone since, or a shell that cannot show it, says so with the file's path.
    struct Case {
        INotificationShell::ShowResult result;
        const wchar_t* message;
    };
    const Case cases[] = {
        {INotificationShell::ShowResult::FileGone,
         L"The file 'C:\\users\\ann\\Desktop\\Tarnwick3.jpg' is no longer there."},
        {INotificationShell::ShowResult::Failed,
         L"The folder of 'C:\\users\\ann\\Desktop\\Tarnwick3.jpg' could not be opened."},
    };
    for (const Case& c : cases) {
        lastDelivery.Delivered(Report({0, 0, 20, 20}, kSaved, 0, 0, L""));
        notificationShell.showResult = c.result;
        messages.texts.clear();
        ClickBalloon(trayWindow);
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{c.message});
    }
}

} // namespace
} // namespace tarnwick::tray_test
