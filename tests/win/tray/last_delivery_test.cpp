// The last band captured again, from the menu and by Shift+Print Screen, from this run or as stored,
// on the real tray windows with the overlay and the capture recorded.
#include "resource.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using LastRegionTest = TrayFixture;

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
    options.notifications = false; // no balloon to take off the screen first: the key captures at once
    const PixelRect band{240, 170, 404, 298};
    lastDelivery.Delivered(Report(band, kSaved, 0, 0, L""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseMode(c.mode);
        regionCapture.captures.clear();
        trayShell.calls.clear();
        log.clear();
        if (c.fromMenu) {
            Command(IDM_LASTREGION);
            // The screen under the menu that has just closed is given its moment first.
            EXPECT_TRUE(regionCapture.captures.empty()) << "captured as soon as the command arrived";
            ASSERT_TRUE(WaitFor([&] { return !regionCapture.captures.empty(); }));
        } else {
            HotKeyLastRegion(trayWindow);
        }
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

TEST_F(LastRegionTest, WithMarkUpBeforeDeliveringTheLastBandOpensForItsMarksInsteadOfBeingDelivered) {
    scratch.SetText(kSettingKeySub, L"markup", L"on");
    ASSERT_EQ(Start(), StartResult::Running);
    options.notifications = false; // no balloon to take off the screen first: the key opens at once
    const PixelRect band{240, 170, 404, 298};
    lastDelivery.Delivered(Report(band, kSaved, 0, 0, L""));
    HotKeyLastRegion(trayWindow);
    EXPECT_TRUE(regionCapture.captures.empty()) << "nothing delivered before the marks";
    EXPECT_EQ(overlay.markedUp, std::vector<PixelRect>{band});
    EXPECT_EQ(overlay.opens, std::vector<bool>{true});
    overlay.loaded = false;
    Command(IDM_LASTREGION);
    ASSERT_TRUE(WaitFor([&] { return overlay.markedUp.size() == 2; }));
    EXPECT_EQ(overlay.markedUp[1], band);
    EXPECT_EQ(overlay.opens, (std::vector<bool>{true, false})) << "from the menu without the focus";
    EXPECT_TRUE(regionCapture.captures.empty());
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
            if (fromMenu) {
                Command(IDM_LASTREGION);
                ASSERT_TRUE(WaitFor([&] { return !trayWindow.CaptureWaiting(); }));
            } else {
                HotKeyLastRegion(trayWindow);
            }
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
    LastDelivery fresh(settings, regionCapture, balloon);
    TrayWindows windows(services, trayIcon, fresh, balloon, about);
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
    options.notifications = false; // no balloon to take off the screen first: the captures come at once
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
