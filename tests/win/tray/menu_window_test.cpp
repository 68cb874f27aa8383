// The tray icon's notifications, the tray menu's placement and the commands of its items, on the
// real windows with the icon, the taskbar, the menu and the overlay recorded.
#include "resource.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using NotificationTest = TrayFixture;
using MenuTest = TrayFixture;
using CommandTest = TrayFixture;

TEST_F(NotificationTest, OnlyALeftPressStartsACaptureAndOnlyARightReleaseOpensTheMenu) {
    ASSERT_EQ(Start(), StartResult::Running);
    struct Case {
        LPARAM lParam;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {WM_MOUSEMOVE, {}},
        {MAKELPARAM(WM_MOUSEMOVE, TrayIconId), {}},
        {WM_LBUTTONUP, {}},
        {WM_LBUTTONDBLCLK, {}},
        {WM_RBUTTONDOWN, {}},
        {WM_MBUTTONDOWN, {}},
        // The desktop mode is ticked and its icon already shown: the shell is not asked again.
        {WM_LBUTTONDOWN, {"overlay open focused"}},
        {WM_RBUTTONUP, {"overlay unload", "taskbar", "menu"}},
        // The same two in the layout the icon asks the shell for: the icon's id in the high word.
        {MAKELPARAM(WM_LBUTTONDOWN, TrayIconId), {"overlay open focused"}},
        {MAKELPARAM(WM_RBUTTONUP, TrayIconId), {"overlay unload", "taskbar", "menu"}},
        {MAKELPARAM(WM_CONTEXTMENU, TrayIconId), {}}, // sent after the right release: one menu
        {MAKELPARAM(NIN_SELECT, TrayIconId), {}},     // sent after the left release: one capture
        // No balloon was shown, so its click has nothing to open.
        {MAKELPARAM(NIN_BALLOONUSERCLICK, TrayIconId), {}},
    };
    for (const Case& c : cases) {
        log.clear();
        Notify(c.lParam);
        EXPECT_EQ(log, c.events) << "lParam 0x" << std::hex << c.lParam;
    }
}

TEST_F(NotificationTest, LeftPressCapturesInTheTickedModeAndSwitchesTheIconWhenItChanges) {
    struct Case {
        UINT item;
        CaptureMode mode;
        bool saveFile, copy, print;
        // Whether the shell is asked to change the icon: only when the tray shows another one.
        bool modifies;
    };
    const Case cases[] = {
        {IDM_JPG, CaptureMode::Jpg, true, false, false, false},
        {IDM_COPY, CaptureMode::Copy, false, true, false, true},
        {IDM_COPY, CaptureMode::Copy, false, true, false, false},
        {IDM_PRINT, CaptureMode::Print, false, false, true, true},
        {IDM_JPG, CaptureMode::Jpg, true, false, false, true},
        {IDM_BOTH, CaptureMode::Both, true, true, false, true},
        {IDM_BOTH, CaptureMode::Both, true, true, false, false},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ChooseMode(c.mode);
        state = CaptureFlags{};
        state.fileAndClipboard = true;
        trayShell.calls.clear();
        overlay.opens.clear();
        overlay.loaded = false; // the last case's capture is over
        Notify(WM_LBUTTONDOWN);
        EXPECT_EQ(state.saveFile, c.saveFile);
        EXPECT_EQ(state.copy, c.copy);
        EXPECT_EQ(state.print, c.print);
        EXPECT_FALSE(state.fileAndClipboard);
        if (c.modifies) {
            ASSERT_EQ(trayShell.calls.size(), 1u);
            EXPECT_EQ(trayShell.calls[0].message, static_cast<DWORD>(NIM_MODIFY));
            EXPECT_EQ(trayShell.calls[0].record.hWnd, trayWindow.callbackWindow());
            EXPECT_EQ(trayShell.calls[0].record.hIcon, trayIcon.ModeIcon(c.mode));
        } else {
            EXPECT_TRUE(trayShell.calls.empty());
        }
        EXPECT_EQ(overlay.opens, std::vector<bool>{true});
    }
}

TEST_F(NotificationTest, NothingOfACaptureUnderWayChangesUntilItIsDelivered) {
    // As from inside a message box of the delivery: the overlay is gone, its capture is not over.
    ASSERT_EQ(Start(), StartResult::Running);
    ChooseMode(CaptureMode::Print);
    state.SelectCaptureMode(CaptureMode::Print);
    overlay.delivering = true;
    trayShell.calls.clear();

    Notify(WM_LBUTTONDOWN);
    Command(IDM_COPY);
    EXPECT_TRUE(state.print && !state.copy && !state.saveFile) << "the capture keeps its mode";
    EXPECT_TRUE(trayShell.calls.empty()) << "the icon keeps the capture's mode";
    EXPECT_EQ(TicksShown(), (ModeTicks{true, false, false})) << "the new mode is ticked";
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"function"), L"copy") << "and saved";

    // Once it is delivered, the next press captures in the mode chosen meanwhile.
    overlay.delivering = false;
    overlay.loaded = false;
    Notify(WM_LBUTTONDOWN);
    EXPECT_TRUE(state.copy && !state.print);
}

TEST_F(NotificationTest, EachModeHasItsOwnIconAndARefusedSwitchIsTriedAgain) {
    ASSERT_EQ(Start(), StartResult::Running);
    const HICON jpg = trayIcon.ModeIcon(CaptureMode::Jpg);
    const HICON copy = trayIcon.ModeIcon(CaptureMode::Copy);
    const HICON print = trayIcon.ModeIcon(CaptureMode::Print);
    const HICON both = trayIcon.ModeIcon(CaptureMode::Both);
    ASSERT_TRUE(jpg && copy && print && both);
    EXPECT_NE(jpg, copy);
    EXPECT_NE(jpg, print);
    EXPECT_NE(copy, print);
    EXPECT_NE(both, jpg);
    EXPECT_NE(both, copy);
    EXPECT_NE(both, print);

    ChooseMode(CaptureMode::Copy);
    trayShell.result = false; // the shell is away
    trayShell.calls.clear();
    Notify(WM_LBUTTONDOWN);
    ASSERT_EQ(trayShell.Count(NIM_MODIFY), 1);
    trayShell.result = true;
    overlay.opens.clear();
    overlay.loaded = false;
    Notify(WM_LBUTTONDOWN);
    ASSERT_EQ(trayShell.Count(NIM_MODIFY), 2) << "the refused icon is asked for again";
    EXPECT_EQ(trayShell.Last(NIM_MODIFY)->record.hIcon, copy);
    overlay.loaded = false;
    Notify(WM_LBUTTONDOWN);
    EXPECT_EQ(trayShell.Count(NIM_MODIFY), 2) << "and once accepted, not again";
}

TEST_F(MenuTest, OpensAtTheTaskbarCornerOwnedByTheMenuWindow) {
    struct Case {
        RECT taskbar;
        int x, y;
    };
    const Case cases[] = {
        {{0, 738, 1024, 768}, 1024, 743},
        {{0, 0, 1024, 30}, 1024, 5},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        menuPlatform.taskbar = c.taskbar;
        menuPlatform.tracks.clear();
        trayWindow.ShowTrayMenu();
        ASSERT_EQ(menuPlatform.tracks.size(), 1u);
        const RecordingMenuPlatform::Track& t = menuPlatform.tracks[0];
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
        EXPECT_EQ(t.owner, menuWindow.hwnd());
        EXPECT_EQ(t.menu, ::GetSubMenu(::GetMenu(menuWindow.hwnd()), 0));
    }
}

TEST_F(MenuTest, TheMenuIsTheItemsOfPopupInOrder) {
    ASSERT_EQ(Start(), StartResult::Running);
    HMENU bar = ::GetMenu(menuWindow.hwnd());
    ASSERT_EQ(::GetMenuItemCount(bar), 1);
    wchar_t text[64] = {};
    ::GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Popup");
    HMENU menu = menuWindow.TrayMenu();
    const wchar_t* captions[] = {L"AutoStart",
                                 L"Print Screen Key",
                                 L"Save as PNG",
                                 L"Notifications",
                                 nullptr,
                                 L"Send to ClipBoard",
                                 L"Save to Desktop",
                                 L"Save and Copy",
                                 L"Send to Printer",
                                 nullptr,
                                 L"Capture Last Region",
                                 nullptr,
                                 L"About",
                                 L"Exit"};
    ASSERT_EQ(::GetMenuItemCount(menu), static_cast<int>(std::size(captions)));
    for (int i = 0; i < static_cast<int>(std::size(captions)); ++i) {
        UINT menuState = ::GetMenuState(menu, i, MF_BYPOSITION);
        if (!captions[i]) {
            EXPECT_TRUE(menuState & MF_SEPARATOR) << "item " << i;
            continue;
        }
        EXPECT_EQ(menuState & (MF_GRAYED | MF_DISABLED), 0u) << "item " << i << " is always enabled";
        ::GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, captions[i]);
    }
}

TEST_F(MenuTest, OverlayPressPlacesTheMenuOnceAndTheOverlayClosesFirst) {
    ASSERT_EQ(Start(), StartResult::Running);
    overlay.loaded = true;
    trayWindow.ShowTrayMenuAt(PointF{300.0f, 200.0f});
    EXPECT_EQ(log, (EventLog{"overlay unload", "taskbar", "menu"}));
    EXPECT_FALSE(overlay.loaded);
    ASSERT_EQ(menuPlatform.tracks.size(), 1u);
    EXPECT_EQ(menuPlatform.tracks[0].x, 300);
    EXPECT_EQ(menuPlatform.tracks[0].y, 175);

    Notify(WM_RBUTTONUP);
    ASSERT_EQ(menuPlatform.tracks.size(), 2u);
    EXPECT_EQ(menuPlatform.tracks[1].x, 1024);
    EXPECT_EQ(menuPlatform.tracks[1].y, 743);
}

TEST_F(MenuTest, WithoutATaskbarARightPressInTheOverlayStillOpensTheMenuAtThePointer) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.taskbar.reset();
    // No shell runs: the capture came from the Print Screen key, and the right press in it is the
    // only way to the menu.
    overlay.loaded = true;
    trayWindow.ShowTrayMenuAt(PointF{300.0f, 200.0f});
    EXPECT_EQ(log, (EventLog{"overlay unload", "taskbar", "menu"}));
    ASSERT_EQ(menuPlatform.tracks.size(), 1u);
    EXPECT_EQ(menuPlatform.tracks[0].x, 300);
    EXPECT_EQ(menuPlatform.tracks[0].y, 175);
    EXPECT_EQ(menuPlatform.tracks[0].owner, menuWindow.hwnd());

    // Without the press there is no place for a menu: none opens.
    log.clear();
    trayWindow.ShowTrayMenu();
    EXPECT_EQ(log, (EventLog{"overlay unload", "taskbar"}));
    EXPECT_EQ(menuPlatform.tracks.size(), 1u);

    menuPlatform.taskbar = RECT{0, 738, 1024, 768};
    trayWindow.ShowTrayMenu();
    ASSERT_EQ(menuPlatform.tracks.size(), 2u);
    EXPECT_EQ(menuPlatform.tracks[1].x, 1024);
    EXPECT_EQ(menuPlatform.tracks[1].y, 743);
}

TEST_F(MenuTest, TheChosenCommandRunsAfterTheMenuHasClosed) {
    ASSERT_EQ(Start(), StartResult::Running);
    // What TrackPopupMenu does with a choice: the command is posted to the owner, not run inside.
    menuPlatform.whileOpen = [&] {
        ::PostMessageW(menuWindow.hwnd(), WM_COMMAND, MAKEWPARAM(IDM_COPY, 0), 0);
        log.push_back("menu closed");
    };
    Notify(WM_RBUTTONUP);
    EXPECT_EQ(TicksShown(), (ModeTicks{false, false, true})) << "ran inside the menu";
    pump.ProcessPending();
    EXPECT_EQ(TicksShown(), (ModeTicks{true, false, false}));
    EXPECT_EQ(log,
              (EventLog{"overlay unload", "taskbar", "menu", "menu closed", "icon modify", "overlay open"}));
}

TEST_F(CommandTest, ModeItemsSaveTickSelectSwitchAndOpenTheOverlayUnfocused) {
    struct Case {
        UINT item;
        const wchar_t* saved;
        ModeTicks ticks;
        CaptureMode mode;
        bool modifies;
    };
    const Case cases[] = {
        {IDM_COPY, L"copy", {true, false, false}, CaptureMode::Copy, true},
        {IDM_PRINT, L"print", {false, true, false}, CaptureMode::Print, true},
        {IDM_JPG, L"jpg", {false, false, true}, CaptureMode::Jpg, true},
        // The mode already ticked: saved again and a capture at once, like any other; the icon
        // shown is already the mode's.
        {IDM_JPG, L"jpg", {false, false, true}, CaptureMode::Jpg, false},
        {IDM_BOTH, L"both", {false, false, false, true}, CaptureMode::Both, true},
        {IDM_COPY, L"copy", {true, false, false}, CaptureMode::Copy, true},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.saved)));
        scratch.SetText(kSettingKeySub, L"function", L"stale");
        log.clear();
        trayShell.calls.clear();
        overlay.loaded = false;
        Command(c.item);
        EXPECT_EQ(scratch.GetText(kSettingKeySub, L"function"), std::wstring(c.saved));
        EXPECT_EQ(TicksShown(), c.ticks);
        CaptureFlags expected;
        expected.SelectCaptureMode(c.mode);
        EXPECT_EQ(state.saveFile, expected.saveFile);
        EXPECT_EQ(state.copy, expected.copy);
        EXPECT_EQ(state.print, expected.print);
        EXPECT_EQ(state.fileAndClipboard, expected.fileAndClipboard);
        if (c.modifies) {
            ASSERT_EQ(trayShell.calls.size(), 1u);
            EXPECT_EQ(trayShell.calls[0].record.hIcon, trayIcon.ModeIcon(c.mode));
            EXPECT_EQ(log, (EventLog{"icon modify", "overlay open"}));
        } else {
            EXPECT_TRUE(trayShell.calls.empty());
            EXPECT_EQ(log, (EventLog{"overlay open"}));
        }
    }
}

TEST_F(CommandTest, ChosenModeIsTickedAtTheNextStart) {
    struct Case {
        UINT item;
        ModeTicks ticks;
    };
    const Case cases[] = {{IDM_PRINT, {false, true, false, false}},
                          {IDM_BOTH, {false, false, false, true}},
                          {IDM_COPY, {true, false, false, false}},
                          {IDM_JPG, {false, false, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_EQ(Start(), StartResult::Running);
        overlay.loaded = false;
        Command(c.item);
        trayWindow.Unload();
        menuWindow.Unload();
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_EQ(TicksShown(), c.ticks);
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

TEST_F(CommandTest, SaveAsPngTicksStoresAndSetsTheDeliverysOptionAndIsKeptAcrossStarts) {
    ASSERT_EQ(Start(), StartResult::Running);
    ASSERT_FALSE(Ticked(IDM_SAVEPNG));
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        log.clear();
        Command(IDM_SAVEPNG);
        EXPECT_EQ(Ticked(IDM_SAVEPNG), on);
        EXPECT_EQ(options.savePng, on) << "the delivery reads the tick through the options";
        EXPECT_EQ(scratch.GetText(kSettingKeySub, L"png"), std::wstring(on ? L"on" : L"off"));
        EXPECT_TRUE(log.empty()) << "no capture, no icon change";
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(scratch.GetRaw(kSettingKeySub, L"function").has_value(), false)
            << "the mode is not touched";

        trayWindow.Unload();
        menuWindow.Unload();
        options.savePng = !on;
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_SAVEPNG), on) << "after a restart";
        EXPECT_EQ(options.savePng, on);
    }
}

TEST_F(CommandTest, SaveAsPngOverAnUnknownStoredTextTurnsItOn) {
    // The unknown text reads as off, so the first click means on.
    scratch.SetText(kSettingKeySub, L"png", L"yes");
    ASSERT_EQ(Start(), StartResult::Running);
    ASSERT_FALSE(Ticked(IDM_SAVEPNG));
    Command(IDM_SAVEPNG);
    EXPECT_TRUE(Ticked(IDM_SAVEPNG));
    EXPECT_TRUE(options.savePng);
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"png"), L"on");
}

TEST_F(CommandTest, AutoStartOnStoresTheQuotedPathAndOffRemovesIt) {
    app.path = L"C:\\Program Files\\Tools";
    app.exeName = L"snap";
    ASSERT_EQ(Start(), StartResult::Running);
    ASSERT_FALSE(Ticked(IDM_AUTOSTART));

    Command(IDM_AUTOSTART);
    EXPECT_TRUE(Ticked(IDM_AUTOSTART));
    std::optional<ScratchKey::Raw> raw = scratch.GetRaw(kRunSub, L"tarnwick");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected = L"\"C:\\Program Files\\Tools\\snap.exe\"";
    ASSERT_EQ(raw->bytes.size(), (expected.size() + 1) * sizeof(wchar_t)) << "the zero is stored too";
    EXPECT_EQ(scratch.GetText(kRunSub, L"tarnwick"), expected);

    // Switching on again replaces the value (a moved program).
    Command(IDM_AUTOSTART);
    EXPECT_FALSE(Ticked(IDM_AUTOSTART));
    EXPECT_FALSE(scratch.GetRaw(kRunSub, L"tarnwick").has_value());
    EXPECT_TRUE(messages.texts.empty());
    app.path = L"D:\\";
    Command(IDM_AUTOSTART);
    EXPECT_EQ(scratch.GetText(kRunSub, L"tarnwick"), L"\"D:\\\\snap.exe\"");
}

TEST_F(CommandTest, AutoStartFailuresAndTheirMessages) {
    struct Case {
        const char* name;
        bool runKey;
        bool valueThere;
        bool tickedBefore;
        std::vector<std::wstring> messages;
        bool tickedAfter;
        bool valueAfter;
    };
    const Case cases[] = {
        {"off without a value", true, false, true, {L"Unable to find value"}, false, false},
        {"off without the Run key", false, false, true, {L"Unable to find key"}, false, false},
        // A fresh profile may lack the Run key: switching on makes it.
        {"on without the Run key", false, false, false, {}, true, true},
        {"off with a value", true, true, true, {}, false, false},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.DeleteKey(kRunSub);
        if (c.runKey)
            scratch.CreateKey(kRunSub);
        if (c.valueThere)
            scratch.SetText(kRunSub, L"tarnwick", L"x");
        choices.autoStart = c.tickedBefore;
        menuWindow.ShowChoices();
        messages.texts.clear();
        Command(IDM_AUTOSTART);
        EXPECT_EQ(messages.texts, c.messages);
        EXPECT_EQ(Ticked(IDM_AUTOSTART), c.tickedAfter);
        EXPECT_EQ(scratch.GetRaw(kRunSub, L"tarnwick").has_value(), c.valueAfter);
    }
}

TEST_F(CommandTest, AutoStartThatCannotBeStoredSaysSoAndStaysOff) {
    // A key that cannot be made: a lasting key may not live under a volatile one.
    HKEY raw = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, scratch.Sub(L"Volatile").c_str(), 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(raw);
    const AutoStartKey unwritable(scratch.Sub(L"Volatile\\Run"));
    trayWindow.Unload();
    menuWindow.Unload();
    TrayServices probedServices{services.instance, app,          messages, settings, unwritable,
                                snipping,          menuPlatform, overlay,  state,    choices};
    TrayWindows probed(probedServices, trayIcon, lastDelivery, about);
    ASSERT_EQ(probed.trayWindow.Load(), StartResult::Running);
    TrayMenuWindow& menu = probed.menuWindow;
    messages.texts.clear();
    ::SendMessageW(menu.hwnd(), WM_COMMAND, MAKEWPARAM(IDM_AUTOSTART, 0), 0);
    EXPECT_EQ(messages.texts,
              std::vector<std::wstring>{L"AutoStart could not be turned on: the value could not "
                                        L"be written to the key "
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Run."});
    EXPECT_FALSE(choices.autoStart);
    EXPECT_FALSE(::GetMenuState(menu.TrayMenu(), IDM_AUTOSTART, MF_BYCOMMAND) & MF_CHECKED)
        << "the tick shows what is stored";
    probed.trayWindow.Unload();
}

TEST_F(CommandTest, AutoStartTickIsSetBeforeTheMessage) {
    ASSERT_EQ(Start(), StartResult::Running);
    // A message box runs while the command is under way; the tick it sees is already flipped.
    std::optional<bool> tickSeen;
    messages.onShow = [&] { tickSeen = Ticked(IDM_AUTOSTART); };
    choices.autoStart = true;
    menuWindow.ShowChoices();
    Command(IDM_AUTOSTART); // no value: "Unable to find value"
    EXPECT_EQ(tickSeen, false);
    messages.onShow = nullptr;
}

TEST_F(CommandTest, ExitUnloadsInOrderAndEndsTheLoop) {
    ASSERT_EQ(Start(), StartResult::Running);
    Command(IDM_ABOUT);
    ASSERT_TRUE(about.IsLoaded());
    HWND f1 = trayWindow.hwnd();
    HWND f2 = menuWindow.hwnd();
    Command(IDM_EXIT);
    EXPECT_EQ(log, (EventLog{"icon delete", "overlay unload"}));
    EXPECT_FALSE(::IsWindow(f1));
    EXPECT_FALSE(::IsWindow(f2));
    EXPECT_FALSE(about.IsLoaded()) << "an open About box closes with the program";
    EXPECT_TRUE(TakeQuit());
}

TEST_F(CommandTest, ExitRemovesTheIconBeforeTheMenuWindowGoes) {
    ASSERT_EQ(Start(), StartResult::Running);
    bool menuWindowAliveAtDelete = false;
    struct OrderProbe final : ITrayIconShell {
        TrayMenuWindow* menuWindow;
        bool* alive;
        bool Notify(DWORD message, const NOTIFYICONDATAW&) override {
            if (message == NIM_DELETE)
                *alive = menuWindow->IsLoaded();
            return true;
        }
    };
    // Build a second pair of windows over the probe: the order of the two unloads is what is checked.
    trayWindow.Unload();
    menuWindow.Unload();
    OrderProbe probe;
    probe.alive = &menuWindowAliveAtDelete;
    TrayIcon probedIcon(::GetModuleHandleW(nullptr), probe);
    TrayWindows probed(services, probedIcon, lastDelivery, about);
    TrayMenuWindow& probedMenuWindow = probed.menuWindow;
    probe.menuWindow = &probedMenuWindow;
    ASSERT_EQ(probed.trayWindow.Load(), StartResult::Running);
    probedMenuWindow.ExitClick();
    EXPECT_TRUE(menuWindowAliveAtDelete);
    EXPECT_FALSE(probedMenuWindow.IsLoaded());
    EXPECT_TRUE(TakeQuit());
}

TEST_F(CommandTest, ClosingEitherHiddenWindowFromOutsideExitsLikeTheMenu) {
    for (bool viaTrayWindow : {true, false}) {
        SCOPED_TRACE(viaTrayWindow ? "Form1" : "Form2");
        ASSERT_EQ(Start(), StartResult::Running);
        ::SendMessageW(viaTrayWindow ? trayWindow.hwnd() : menuWindow.hwnd(), WM_CLOSE, 0, 0);
        EXPECT_EQ(log, (EventLog{"icon delete", "overlay unload"}));
        EXPECT_FALSE(trayWindow.IsLoaded());
        EXPECT_FALSE(menuWindow.IsLoaded());
        EXPECT_TRUE(TakeQuit());
    }
}

TEST_F(CommandTest, AModeChosenFromTheMenuWaitsForTheMenusFadeToGo) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 3;
    const ULONGLONG chosenAt = ::GetTickCount64();
    Command(IDM_COPY);
    EXPECT_TRUE(overlay.opens.empty()) << "no snapshot while the chosen item still fades out";
    EXPECT_TRUE(state.copy) << "the mode itself is taken at once";
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 2000));
    EXPECT_EQ(overlay.opens, std::vector<bool>{false});
    ASSERT_NE(menuPlatform.fadeGoneAt, 0u);
    // Then a moment more, for the windows under the fade to draw that place again.
    EXPECT_GE(overlay.openedAt[0] - menuPlatform.fadeGoneAt, SnapshotWait::kSettleMs);
    // Bounded by the wait's own limit only: a busy machine may stretch the settle, but an overlay
    // held until the deadline opens at it.
    EXPECT_LT(overlay.openedAt[0] - chosenAt, SnapshotWait::kFadeWaitMs) << "not held to the deadline";
}

TEST_F(CommandTest, TheFadeWaitIsBounded) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 1000000; // a fader that never goes
    const ULONGLONG start = ::GetTickCount64();
    Command(IDM_JPG);
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 5000));
    const ULONGLONG waited = ::GetTickCount64() - start;
    EXPECT_GE(waited, SnapshotWait::kFadeWaitMs);
    EXPECT_LT(waited, 5000u);
    EXPECT_FALSE(::KillTimer(trayWindow.hwnd(), SnapshotWait::kTimerId))
        << "the timer is gone once the overlay opened";
}

// The Print Screen key (or Shift+Print Screen), as another program holding it would make it: this
// thread registers it first (on Windows and Wine alike a second registration of the same key fails).
class HeldPrintScreen {
  public:
    explicit HeldPrintScreen(UINT modifiers = 0)
        : held_(::RegisterHotKey(nullptr, 0x7001, modifiers | MOD_NOREPEAT, VK_SNAPSHOT) != FALSE) {}
    ~HeldPrintScreen() { Release(); }
    void Release() {
        if (held_)
            ::UnregisterHotKey(nullptr, 0x7001);
        held_ = false;
    }
    bool held() const { return held_; }

  private:
    bool held_;
};

TEST_F(CommandTest, ThePrintScreenKeyIsOursAtStartAndItsItemTurnsItOffAndOn) {
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_PRINTSCREEN)) << "on unless the user turned it off";
    EXPECT_TRUE(trayWindow.PrintScreenKeyOurs());
    EXPECT_TRUE(trayWindow.LastRegionKeyOurs());
    EXPECT_FALSE(HeldPrintScreen().held()) << "the key is taken while the item is ticked";
    EXPECT_FALSE(HeldPrintScreen(MOD_SHIFT).held()) << "and Shift+Print Screen with it";

    Command(IDM_PRINTSCREEN);
    EXPECT_FALSE(Ticked(IDM_PRINTSCREEN));
    EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());
    EXPECT_FALSE(trayWindow.LastRegionKeyOurs());
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"printscreen"), L"off");
    EXPECT_TRUE(HeldPrintScreen().held()) << "turned off, the key is free for others";
    EXPECT_TRUE(HeldPrintScreen(MOD_SHIFT).held()) << "Shift+Print Screen too";

    Command(IDM_PRINTSCREEN);
    EXPECT_TRUE(Ticked(IDM_PRINTSCREEN));
    EXPECT_TRUE(trayWindow.LastRegionKeyOurs());
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"printscreen"), L"on");
    EXPECT_TRUE(messages.texts.empty());

    // Exit gives both back.
    Command(IDM_EXIT);
    EXPECT_TRUE(HeldPrintScreen().held());
    EXPECT_TRUE(HeldPrintScreen(MOD_SHIFT).held());
}

TEST_F(CommandTest, ShiftPrintScreenHeldElsewhereLeavesPrintScreenOurs) {
    HeldPrintScreen other(MOD_SHIFT);
    ASSERT_TRUE(other.held());
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_PRINTSCREEN));
    EXPECT_TRUE(trayWindow.PrintScreenKeyOurs());
    EXPECT_FALSE(trayWindow.LastRegionKeyOurs());
    EXPECT_TRUE(messages.texts.empty()) << "the menu item still captures the last region";
}

TEST_F(CommandTest, TheChoiceOfThePrintScreenKeyIsKeptAcrossStarts) {
    scratch.SetText(kSettingKeySub, L"printscreen", L"off");
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_FALSE(Ticked(IDM_PRINTSCREEN));
    EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());
}

TEST_F(CommandTest, APrintScreenKeyHeldElsewhereCanBeTurnedOffAndTheItemShowsTheStoredChoice) {
    const std::vector<std::wstring> inUse{std::wstring(kMsgPrintScreenInUse)};
    HeldPrintScreen other;
    ASSERT_TRUE(other.held());
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_PRINTSCREEN)) << "on, as stored (nothing stored is on)";
    EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());
    EXPECT_TRUE(messages.texts.empty()) << "silent at start";

    // Off can always be stored: the user's other tool keeps the key at every later start.
    Command(IDM_PRINTSCREEN);
    EXPECT_FALSE(Ticked(IDM_PRINTSCREEN));
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"printscreen"), L"off");
    EXPECT_TRUE(messages.texts.empty());
    trayWindow.Unload();
    menuWindow.Unload();
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_FALSE(Ticked(IDM_PRINTSCREEN)) << "off survives a restart";
    EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());

    // On again while the key is held: stored and ticked, and the message says the key is not ours.
    std::optional<bool> tickSeen;
    messages.onShow = [&] { tickSeen = Ticked(IDM_PRINTSCREEN); };
    Command(IDM_PRINTSCREEN);
    messages.onShow = nullptr;
    EXPECT_EQ(messages.texts, inUse);
    EXPECT_EQ(tickSeen, true) << "the tick is set before the message";
    EXPECT_TRUE(Ticked(IDM_PRINTSCREEN));
    EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"printscreen"), L"on");

    // Once the other program lets go, the next start takes the key without a word.
    other.Release();
    messages.texts.clear();
    trayWindow.Unload();
    menuWindow.Unload();
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_PRINTSCREEN));
    EXPECT_TRUE(trayWindow.PrintScreenKeyOurs());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(CommandTest, AKeyHeldWhileWindowsKeepsItForTheSnippingToolSaysWhereToTurnThatOff) {
    const std::wstring snipping(kMsgPrintScreenSnipping);
    const std::wstring other(kMsgPrintScreenInUse);
    ASSERT_NE(snipping.find(L"Settings, Accessibility, Keyboard"), std::wstring::npos);
    constexpr wchar_t kName[] = L"PrintScreenKeyForSnippingEnabled";
    struct Case {
        const char* what;
        std::optional<DWORD> dword;    // nullopt: no value
        const wchar_t* text = nullptr; // a REG_SZ instead
        const std::wstring& message;
    };
    const Case cases[] = {
        {"on", 1, nullptr, snipping},
        {"off", 0, nullptr, other},
        {"no value", std::nullopt, nullptr, other},
        {"another number", 2, nullptr, other},
        {"a text that says 1", std::nullopt, L"1", other},
    };
    HeldPrintScreen held;
    ASSERT_TRUE(held.held());
    scratch.SetText(kSettingKeySub, L"printscreen", L"off");
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.DeleteKey(kKeyboardSub);
        scratch.CreateKey(kKeyboardSub);
        if (c.dword)
            scratch.SetRaw(kKeyboardSub, kName, REG_DWORD, &*c.dword, sizeof(DWORD));
        if (c.text)
            scratch.SetText(kKeyboardSub, kName, c.text);
        messages.texts.clear();
        // Read when the item is chosen: the user may have just changed it in Windows' settings.
        ASSERT_FALSE(Ticked(IDM_PRINTSCREEN));
        Command(IDM_PRINTSCREEN);
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{c.message});
        EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());
        // Off again, silently, for the next case.
        Command(IDM_PRINTSCREEN);
        EXPECT_EQ(messages.texts.size(), 1u);
    }
    // A key that is free is taken without a word, whatever Windows' setting says.
    held.Release();
    messages.texts.clear();
    scratch.SetRaw(kKeyboardSub, kName, REG_DWORD, &cases[0].dword.value(), sizeof(DWORD));
    Command(IDM_PRINTSCREEN);
    EXPECT_TRUE(trayWindow.PrintScreenKeyOurs());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(NotificationTest, ThePrintScreenKeyCapturesAsALeftPressDoesButNotDuringACapture) {
    ASSERT_EQ(Start(), StartResult::Running);
    ChooseMode(CaptureMode::Print);
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId, MAKELPARAM(0, VK_SNAPSHOT));
    EXPECT_TRUE(state.print && !state.saveFile && !state.copy);
    EXPECT_EQ(overlay.opens, std::vector<bool>{true}) << "focused, as from the icon";
    // The overlay is open: the key does nothing, not even bring it forward.
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId, MAKELPARAM(0, VK_SNAPSHOT));
    EXPECT_EQ(overlay.opens.size(), 1u);
}

TEST_F(NotificationTest, AKeyOrAPressInsideTheMenusLoopClosesTheMenuAndCapturesOnceItHasGone) {
    // The menu's own loop dispatches WM_HOTKEY and the icon's messages. A snapshot taken there would
    // hold the menu, and the menu would keep the mouse and the keys meant for the overlay.
    struct Case {
        const char* name;
        bool byKey;
        int fadeLooks; // how often the closed menu is still seen fading out
    };
    const Case cases[] = {
        {"Print Screen", true, 0},
        {"left press on the icon", false, 0},
        {"Print Screen, then the menu's fade", true, 3},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseMode(CaptureMode::Copy);
        state = CaptureFlags{};
        overlay.opens.clear();
        overlay.loaded = false;
        menuPlatform.closes = 0;
        size_t opensInsideTheMenu = 0;
        menuPlatform.whileOpen = [&] {
            menuPlatform.fadeLooks = c.fadeLooks;
            if (c.byKey)
                ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId,
                               MAKELPARAM(0, VK_SNAPSHOT));
            else
                Notify(WM_LBUTTONDOWN);
            // The menu's loop goes on dispatching until it ends, the fade timer's ticks among them,
            // past the fade's own deadline.
            WaitFor([] { return false; }, SnapshotWait::kFadeWaitMs + 50);
            opensInsideTheMenu = overlay.opens.size();
        };
        Notify(WM_RBUTTONUP);
        menuPlatform.whileOpen = nullptr;
        EXPECT_EQ(opensInsideTheMenu, 0u) << "no capture while the menu is open";
        EXPECT_EQ(menuPlatform.closes, 1) << "the menu is closed for the capture";
        EXPECT_TRUE(state.copy && !state.saveFile) << "the ticked mode is taken at once";
        ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 3000));
        EXPECT_EQ(overlay.opens, std::vector<bool>{true}) << "focused, as from the key or the icon";
        EXPECT_EQ(menuPlatform.fadeLooks, 0) << "opened only once the closed menu's fade had gone";
        EXPECT_FALSE(trayWindow.CaptureWaiting());
    }
}

TEST_F(CommandTest, AModeChosenAgainReplacesACaptureStillWaitingForTheFade) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 3;
    Command(IDM_COPY);
    ASSERT_TRUE(trayWindow.CaptureWaiting());
    menuPlatform.fadeLooks = 0; // the next choice finds no fade: its capture opens at once
    Command(IDM_JPG);
    EXPECT_EQ(overlay.opens.size(), 1u);
    EXPECT_FALSE(trayWindow.CaptureWaiting());
    EXPECT_FALSE(WaitFor([&] { return overlay.opens.size() > 1; }, SnapshotWait::kFadeWaitMs + 100))
        << "the first choice's wait opened the overlay a second time";
    EXPECT_TRUE(state.saveFile && !state.copy);
}

TEST_F(CommandTest, TheMenuOpenedAgainDropsACaptureStillWaitingForTheFade) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 1000000; // the first menu's fade outlasts everything below
    Command(IDM_COPY);
    ASSERT_TRUE(trayWindow.CaptureWaiting());
    ASSERT_TRUE(overlay.opens.empty());
    // The menu again, open for longer than the fade's deadline: its timer ticks inside the loop.
    menuPlatform.whileOpen = [&] { WaitFor([] { return false; }, SnapshotWait::kFadeWaitMs + 100); };
    Notify(WM_RBUTTONUP);
    menuPlatform.whileOpen = nullptr;
    EXPECT_TRUE(overlay.opens.empty()) << "the capture opened inside the menu";
    EXPECT_FALSE(trayWindow.CaptureWaiting()) << "opening the menu drops it, as it drops an open overlay";
    EXPECT_FALSE(WaitFor([&] { return !overlay.opens.empty(); }, SnapshotWait::kFadeWaitMs + 100))
        << "nor later";
    EXPECT_FALSE(::KillTimer(trayWindow.hwnd(), SnapshotWait::kTimerId)) << "its timer is gone";
}

TEST_F(CommandTest, ACaptureWaitingForTheFadeAlsoWaitsForAnyOtherMenuOfTheThread) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 2;
    Command(IDM_JPG);
    ASSERT_TRUE(trayWindow.CaptureWaiting());
    menuPlatform.open = true; // a system menu, say, opened before the fade had gone
    EXPECT_FALSE(WaitFor([&] { return !overlay.opens.empty(); }, SnapshotWait::kFadeWaitMs + 100))
        << "the deadline does not open a capture inside a menu";
    EXPECT_EQ(menuPlatform.fadeLooks, 1) << "the fade is not looked at while the menu is open";
    menuPlatform.open = false;
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 3000));
    EXPECT_EQ(overlay.opens, std::vector<bool>{false}) << "unfocused, as a mode chosen from the menu";
    EXPECT_EQ(menuPlatform.fadeLooks, 0);
}

} // namespace
} // namespace tarnwick::tray_test
