// What the tray does after a delivery and with the last one: the balloon and its wording, the
// "Notifications" item that turns it off, a click on the balloon, and the last band captured
// again from the menu and by Shift+Print Screen, on the real tray windows with the shell, the
// overlay and the capture recorded.
#include "resource.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using BalloonTest = TrayFixture;
using LastRegionTest = TrayFixture;

constexpr wchar_t kSaved[] = L"C:\\users\\ann\\Desktop\\Tarnwick3.jpg";

DeliveryReport Report(PixelRect region, std::wstring saved, int width, int height, std::wstring printer) {
    DeliveryReport report;
    report.region = region;
    report.savedFile = std::move(saved);
    report.copiedWidth = width;
    report.copiedHeight = height;
    report.printerName = std::move(printer);
    return report;
}

// The text of the last balloon the shell was given; nullopt when none was.
std::optional<std::wstring> LastBalloon(const RecordingTrayShell& shell) {
    for (auto c = shell.calls.rbegin(); c != shell.calls.rend(); ++c) {
        if (c->message == NIM_MODIFY && (c->record.uFlags & NIF_INFO))
            return std::wstring(c->record.szInfo);
    }
    return std::nullopt;
}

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

TEST_F(BalloonTest, NotificationsAreOnUntilTheUserTurnsThemOffAndTheChoiceIsKept) {
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_NOTIFICATIONS));
    EXPECT_TRUE(options.notifications);
    EXPECT_FALSE(scratch.GetRaw(kSettingKeySub, L"notifications").has_value())
        << "reading the default writes nothing";

    Command(IDM_NOTIFICATIONS);
    EXPECT_FALSE(Ticked(IDM_NOTIFICATIONS));
    EXPECT_FALSE(options.notifications);
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"notifications"), L"off");
    trayShell.calls.clear();
    lastDelivery.Delivered(Report({0, 0, 20, 20}, kSaved, 0, 0, L""));
    EXPECT_FALSE(LastBalloon(trayShell).has_value());

    trayWindow.Unload();
    menuWindow.Unload();
    options.notifications = true; // a fresh process
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_FALSE(Ticked(IDM_NOTIFICATIONS)) << "kept across a restart";
    EXPECT_FALSE(options.notifications);

    Command(IDM_NOTIFICATIONS);
    EXPECT_TRUE(Ticked(IDM_NOTIFICATIONS));
    EXPECT_TRUE(options.notifications);
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"notifications"), L"on");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(BalloonTest, OnlyAStoredOffTurnsThemOff) {
    struct Case {
        const char* what;
        std::optional<std::wstring> text; // nullopt: a REG_DWORD
        bool on;
    };
    const Case cases[] = {
        {"off", L"off", false},
        {"on", L"on", true},
        {"upper case", L"OFF", true},
        {"empty", L"", true},
        {"REG_DWORD", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text) {
            scratch.SetText(kSettingKeySub, L"notifications", *c.text);
        } else {
            DWORD zero = 0;
            scratch.SetRaw(kSettingKeySub, L"notifications", REG_DWORD, &zero, sizeof(zero));
        }
        options.notifications = !c.on;
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_NOTIFICATIONS), c.on);
        EXPECT_EQ(options.notifications, c.on);
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

void HotKeyLastRegion(TrayWindow& trayWindow) {
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kLastRegionHotKeyId,
                   MAKELPARAM(MOD_SHIFT, VK_SNAPSHOT));
}

TEST_F(LastRegionTest, TheLastBandIsCapturedAgainInTheTickedModeWithoutTheOverlay) {
    struct Case {
        const char* what;
        bool fromMenu;
        CaptureMode mode;
    };
    const Case cases[] = {
        {"Shift+Print Screen, copy", false, CaptureMode::Copy},
        {"the menu, print", true, CaptureMode::Print},
        {"the menu, jpg", true, CaptureMode::Jpg},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    const PixelRect band{240, 170, 404, 298};
    lastDelivery.Delivered(Report(band, kSaved, 0, 0, L""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseMode(c.mode);
        regionCapture.captures.clear();
        trayShell.calls.clear();
        log.clear();
        if (c.fromMenu)
            Command(IDM_LASTREGION);
        else
            HotKeyLastRegion(trayWindow);
        ASSERT_EQ(regionCapture.captures.size(), 1u);
        EXPECT_EQ(regionCapture.captures[0].rect, band);
        // The mode's own flags: the capture routes them as the overlay's would.
        CaptureFlags expected;
        expected.SelectCaptureMode(c.mode);
        const CaptureFlags& flags = regionCapture.captures[0].flags;
        EXPECT_EQ(std::tie(flags.saveFile, flags.copy, flags.print, flags.fileAndClipboard),
                  std::tie(expected.saveFile, expected.copy, expected.print, expected.fileAndClipboard));
        EXPECT_TRUE(overlay.opens.empty()) << "no overlay";
        // The icon shows the mode, as for any capture.
        ASSERT_NE(trayShell.Last(NIM_MODIFY), nullptr);
        EXPECT_EQ(trayShell.Last(NIM_MODIFY)->record.hIcon, trayIcon.ModeIcon(c.mode));
    }
}

TEST_F(LastRegionTest, TheBandOfAnEarlierRunIsReadFromTheStore) {
    scratch.SetText(kSettingKeySub, L"lastregion", L"-100,20,300,400");
    regionCapture.screen = {-1280, 0, 1024, 768}; // a second monitor on the left
    ASSERT_EQ(Start(), StartResult::Running);
    HotKeyLastRegion(trayWindow);
    ASSERT_EQ(regionCapture.captures.size(), 1u);
    EXPECT_EQ(regionCapture.captures[0].rect, (PixelRect{-100, 20, 300, 400}));
    EXPECT_TRUE(overlay.opens.empty());
}

TEST_F(LastRegionTest, WithoutABandOnTodaysScreenTheOverlayOpensInstead) {
    struct Case {
        const char* what;
        std::optional<std::wstring> stored;
        bool captureRefuses = false;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt},
        {"unreadable text", L"240,170,404"},
        {"an empty band", L"240,170,240,298"},
        {"partly off the screen", L"1000,700,1100,760"},
        {"on a monitor no longer there", L"-1200,0,-1000,100"},
        {"the capture refuses it", L"240,170,404,298", true},
    };
    for (const Case& c : cases) {
        for (bool fromMenu : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (fromMenu ? ", the menu" : ", Shift+Print Screen"));
            scratch.DeleteKey(kSettingKeySub);
            if (c.stored)
                scratch.SetText(kSettingKeySub, L"lastregion", *c.stored);
            regionCapture.accepts = !c.captureRefuses;
            ASSERT_EQ(Start(), StartResult::Running);
            overlay.opens.clear();
            regionCapture.captures.clear();
            if (fromMenu)
                Command(IDM_LASTREGION);
            else
                HotKeyLastRegion(trayWindow);
            EXPECT_TRUE(regionCapture.captures.empty());
            // As a left press opens it, in the ticked mode; from the menu without the focus, as
            // the menu's mode items open it.
            EXPECT_EQ(overlay.opens, std::vector<bool>{!fromMenu});
            EXPECT_TRUE(state.saveFile);
            EXPECT_EQ(scratch.GetText(kSettingKeySub, L"lastregion"), c.stored)
                << "the stored text is left alone";
            overlay.loaded = false;
            trayWindow.Unload();
            menuWindow.Unload();
        }
    }
}

TEST_F(LastRegionTest, NothingWhileACaptureIsUnderWayAndAnUnrecognisedModeCapturesInJpg) {
    scratch.SetText(kSettingKeySub, L"lastregion", L"240,170,404,298");
    ASSERT_EQ(Start(), StartResult::Running);

    // The overlay is open: its band is the user's to finish.
    overlay.loaded = true;
    HotKeyLastRegion(trayWindow);
    // From inside a message box of a delivery.
    overlay.loaded = false;
    overlay.delivering = true;
    state = CaptureFlags{};
    state.SelectCaptureMode(CaptureMode::Print);
    HotKeyLastRegion(trayWindow);
    Command(IDM_LASTREGION);
    EXPECT_TRUE(regionCapture.captures.empty());
    EXPECT_TRUE(overlay.opens.empty());
    EXPECT_TRUE(state.print && !state.saveFile) << "the capture under way keeps its flags";

    // A saved mode that ticks nothing captures in jpg, as a left press does, and ticks it.
    overlay.delivering = false;
    ChooseMode(std::nullopt);
    HotKeyLastRegion(trayWindow);
    ASSERT_EQ(regionCapture.captures.size(), 1u);
    EXPECT_TRUE(regionCapture.captures[0].flags.saveFile);
    EXPECT_EQ(TicksShown(), TicksForMode(CaptureMode::Jpg));
    EXPECT_TRUE(overlay.opens.empty());
}

TEST_F(LastRegionTest, FromTheMenuTheCaptureWaitsForTheMenusFadeToGo) {
    scratch.SetText(kSettingKeySub, L"lastregion", L"240,170,404,298");
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 3;
    Command(IDM_LASTREGION);
    EXPECT_TRUE(regionCapture.captures.empty()) << "no snapshot while the chosen item still fades out";
    ASSERT_TRUE(WaitFor([&] { return !regionCapture.captures.empty(); }, 2000));
    ASSERT_NE(menuPlatform.fadeGoneAt, 0u);
    EXPECT_TRUE(overlay.opens.empty());

    // Shift+Print Screen comes from no menu and waits for nothing.
    menuPlatform.fadeLooks = 3;
    regionCapture.captures.clear();
    HotKeyLastRegion(trayWindow);
    EXPECT_EQ(regionCapture.captures.size(), 1u);
}

TEST_F(LastRegionTest, ShiftPrintScreenInsideTheMenusLoopClosesTheMenuAndCapturesOnceItHasGone) {
    scratch.SetText(kSettingKeySub, L"lastregion", L"240,170,404,298");
    ASSERT_EQ(Start(), StartResult::Running);
    size_t capturesInsideTheMenu = 0;
    menuPlatform.whileOpen = [&] {
        menuPlatform.fadeLooks = 2;
        HotKeyLastRegion(trayWindow);
        // The menu's loop goes on dispatching, the fade timer's ticks among them.
        WaitFor([] { return false; }, SnapshotWait::kFadeWaitMs + 50);
        capturesInsideTheMenu = regionCapture.captures.size();
    };
    Notify(WM_RBUTTONUP);
    menuPlatform.whileOpen = nullptr;
    EXPECT_EQ(capturesInsideTheMenu, 0u) << "a snapshot inside the menu would hold the menu";
    EXPECT_EQ(menuPlatform.closes, 1);
    ASSERT_TRUE(WaitFor([&] { return !regionCapture.captures.empty(); }, 3000));
    EXPECT_EQ(regionCapture.captures[0].rect, (PixelRect{240, 170, 404, 298}));
    EXPECT_EQ(menuPlatform.fadeLooks, 0) << "captured only once the closed menu's fade had gone";
    EXPECT_TRUE(overlay.opens.empty());

    // Without a band the overlay opens then instead, focused as from the key.
    scratch.DeleteKey(kSettingKeySub);
    trayWindow.Unload();
    menuWindow.Unload();
    regionCapture.captures.clear();
    LastDelivery fresh(trayIcon, options, settings, notificationShell, messages, regionCapture);
    TrayWindows windows(services, trayIcon, fresh, about);
    ASSERT_EQ(windows.trayWindow.Load(), StartResult::Running);
    menuPlatform.whileOpen = [&] { HotKeyLastRegion(windows.trayWindow); };
    windows.trayWindow.ShowTrayMenu();
    menuPlatform.whileOpen = nullptr;
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 3000));
    EXPECT_EQ(overlay.opens, std::vector<bool>{true});
    EXPECT_TRUE(regionCapture.captures.empty());
    windows.trayWindow.Unload();
    windows.menuWindow.Unload();
}

TEST_F(LastRegionTest, ABandCapturedAgainStaysTheLastOneUntilAnotherReplacesIt) {
    ASSERT_EQ(Start(), StartResult::Running);
    lastDelivery.Delivered(Report({1, 2, 30, 40}, L"", 29, 38, L""));
    // The capture tells the observer of the band it delivered, as any delivery does.
    HotKeyLastRegion(trayWindow);
    ASSERT_EQ(regionCapture.captures.size(), 1u);
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"lastregion"), L"1,2,30,40");
    // A later band from the overlay replaces it.
    lastDelivery.Delivered(Report({5, 6, 70, 80}, kSaved, 0, 0, L""));
    regionCapture.captures.clear();
    HotKeyLastRegion(trayWindow);
    ASSERT_EQ(regionCapture.captures.size(), 1u);
    EXPECT_EQ(regionCapture.captures[0].rect, (PixelRect{5, 6, 70, 80}));
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"lastregion"), L"5,6,70,80");
}

} // namespace
} // namespace tarnwick::tray_test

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
