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
        EXPECT_TRUE(overlay.opens.empty()) << "a click on the balloon is no press on the icon";
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

void BalloonGone(TrayWindow& trayWindow, UINT how = NIN_BALLOONTIMEOUT) {
    ::SendMessageW(trayWindow.callbackWindow(), kTrayCallbackMessage, MAKEWPARAM(1010, 758),
                   MAKELPARAM(how, TrayIconId));
}

TEST_F(BalloonTest, AClickOnTheBalloonShowsTheFilesItsNoticesNamedAndNeverAnotherInItsPlace) {
    const std::wstring first = L"C:\\users\\ann\\Desktop\\Tarnwick1.jpg";
    const std::wstring second = L"C:\\users\\ann\\Desktop\\Tarnwick2.png";
    using Paths = std::vector<std::vector<std::wstring>>;
    ASSERT_EQ(Start(), StartResult::Running);

    // The balloon on the screen is the one clicked: its file alone.
    lastDelivery.Delivered(Report({0, 0, 20, 20}, first, 20, 20, L""));
    ClickBalloon(trayWindow);
    EXPECT_EQ(notificationShell.shown, (Paths{{first}}));
    EXPECT_TRUE(messages.texts.empty());

    // A balloon on the screen that named no file opens nothing, whatever an older one named.
    notificationShell.shown.clear();
    lastDelivery.Delivered(Report({0, 0, 20, 20}, L"", 20, 20, L""));
    ClickBalloon(trayWindow);
    EXPECT_TRUE(notificationShell.shown.empty());

    // Gone from the screen, the notices wait in Windows' notification centre, and a click may come
    // from any of them: every file they named is selected, the clicked one among them.
    lastDelivery.Delivered(Report({0, 0, 20, 20}, second, 0, 0, L""));
    for (UINT how : {NIN_BALLOONTIMEOUT, NIN_BALLOONHIDE}) {
        SCOPED_TRACE(how);
        notificationShell.shown.clear();
        BalloonGone(trayWindow, how);
        ClickBalloon(trayWindow);
        EXPECT_EQ(notificationShell.shown, (Paths{{first, second}}))
            << "the newest file in the old ones' place";
    }

    // A file gone since, or a shell that cannot show it, says so with the newest file's path.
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

TEST_F(BalloonTest, OnlyTheLastNoticesOfTheRunAreKeptForAClick) {
    ASSERT_EQ(Start(), StartResult::Running);
    std::vector<std::wstring> named;
    for (std::size_t i = 0; i < DeliveryBalloon::kFilesKept + 3; ++i) {
        named.push_back(L"C:\\users\\ann\\Desktop\\Tarnwick" + std::to_wstring(i) + L".jpg");
        lastDelivery.Delivered(Report({0, 0, 20, 20}, named.back(), 0, 0, L""));
    }
    BalloonGone(trayWindow);
    ClickBalloon(trayWindow);
    ASSERT_EQ(notificationShell.shown.size(), 1u);
    EXPECT_EQ(notificationShell.shown[0],
              std::vector<std::wstring>(named.end() - DeliveryBalloon::kFilesKept, named.end()));
}

TEST_F(BalloonTest, ACaptureTakesOurBalloonAndTipOffTheScreenAndGivesItItsMomentFirst) {
    struct Case {
        const char* what;
        bool balloon;
        bool tip;
        bool byKey; // Print Screen; else Shift+Print Screen
    };
    const Case cases[] = {
        {"the balloon up, Print Screen", true, false, true},
        {"the balloon up, Shift+Print Screen", true, false, false},
        {"the icon's tip up, Print Screen", false, true, true},
        {"both, Shift+Print Screen", true, true, false},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay.loaded = false;
        overlay.opens.clear();
        regionCapture.captures.clear();
        if (c.balloon)
            lastDelivery.Delivered(Report({10, 10, 50, 50}, kSaved, 0, 0, L""));
        trayShell.tipShowing = c.tip;
        log.clear();
        ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY,
                       c.byKey ? PrintScreenKey::kHotKeyId : PrintScreenKey::kLastRegionHotKeyId,
                       MAKELPARAM(c.byKey ? 0 : MOD_SHIFT, VK_SNAPSHOT));
        EXPECT_TRUE(overlay.opens.empty() && regionCapture.captures.empty())
            << "the screen was read with our own windows on it";
        ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty() || !regionCapture.captures.empty(); }));
        std::vector<std::string> before; // what came before the snapshot
        for (const std::string& e : log) {
            if (e == "overlay open focused" || e == "capture region")
                break;
            before.push_back(e);
        }
        std::vector<std::string> expected;
        if (c.balloon)
            expected.push_back("icon balloon");
        if (c.tip)
            expected.push_back("tip popped");
        EXPECT_EQ(before, expected);
        if (c.balloon) {
            const RecordingTrayShell::Call* withdraw = trayShell.Last(NIM_MODIFY);
            ASSERT_NE(withdraw, nullptr);
            EXPECT_TRUE(withdraw->record.uFlags & NIF_INFO);
            EXPECT_STREQ(withdraw->record.szInfo, L"") << "an empty text takes the balloon away";
        }
        EXPECT_EQ(c.byKey, overlay.opens == std::vector<bool>{true});
    }
    // Once the balloon has gone by itself, nothing is withdrawn and nothing waits.
    lastDelivery.Delivered(Report({10, 10, 50, 50}, kSaved, 0, 0, L""));
    BalloonGone(trayWindow);
    overlay.loaded = false;
    overlay.opens.clear();
    trayShell.calls.clear();
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId, MAKELPARAM(0, VK_SNAPSHOT));
    EXPECT_EQ(overlay.opens, std::vector<bool>{true});
    EXPECT_TRUE(trayShell.calls.empty());
}

} // namespace
} // namespace tarnwick::tray_test
