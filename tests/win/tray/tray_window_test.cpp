// TrayWindow on the real windows with the icon, the taskbar, the menu and the overlay recorded: the
// start-up against a scratch registry key (the icon it adds, the choices it reads and ticks, the
// messages it shows, what it leaves alone), the icon's removal and its return after a shell
// restart, the icon's notifications and the tray menu's placement.
#include <cwchar>

#include "resource.h"
#include "win/support/icon_pixels.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using StartupTest = TrayFixture;
using NotificationTest = TrayFixture;
using MenuTest = TrayFixture;

// Compared whole against the recorded texts, so a change to the program's wording has to be made
// here as well. The auto-start table and the start-up message test both use it.
constexpr wchar_t kNoRunKeyMessage[] =
    L"Unable to find Software\\Microsoft\\Windows\\CurrentVersion\\Run key";

TEST_F(StartupTest, FirstStartAddsTheIconTicksSaveToDesktopAndSaysNothing) {
    // Set beforehand so that the checks after Load can tell a flag it cleared from one that was
    // false all along. Setting print works the other way: it shows that Load leaves that flag
    // alone.
    state.saveFile = state.copy = state.fileAndClipboard = true;
    state.print = true;
    ASSERT_EQ(trayWindow.Load(), StartResult::Running);

    EXPECT_TRUE(messages.texts.empty());
    // ModeTicks holds copy, print, jpg and both, in that order. With the last one left out it
    // counts as not ticked, so this value means jpg alone.
    EXPECT_EQ(TicksShown(), (ModeTicks{false, false, true}));
    EXPECT_FALSE(Ticked(IDM_AUTOSTART));
    EXPECT_FALSE(Ticked(IDM_SAVEPNG));
    EXPECT_FALSE(options.savePng) << "the desktop file is a JPEG until the user asks otherwise";
    // The three flags of a finished delivery are cleared; print is not start-up's to touch.
    EXPECT_FALSE(state.saveFile || state.copy || state.fileAndClipboard);
    EXPECT_TRUE(state.print);
    // Both windows exist and neither is shown.
    ASSERT_TRUE(trayWindow.IsLoaded());
    ASSERT_TRUE(menuWindow.IsLoaded());
    EXPECT_FALSE(::IsWindowVisible(trayWindow.hwnd()));
    EXPECT_FALSE(::IsWindowVisible(menuWindow.hwnd()));
    // The shell is given this inner window for the icon's messages, while the hotkey, the timers
    // and the shell's restart message go to trayWindow.hwnd() itself.
    EXPECT_EQ(::GetParent(trayWindow.callbackWindow()), trayWindow.hwnd());
    // Reading the defaults writes nothing.
    EXPECT_FALSE(scratch.GetRaw(kSettingKeySub, L"function").has_value());
    EXPECT_FALSE(scratch.GetRaw(kSettingKeySub, L"png").has_value());
    EXPECT_FALSE(scratch.GetRaw(kSettingKeySub, L"printscreen").has_value());

    // One start makes exactly two shell calls, the add and then the version. ASSERT, because the
    // indexed reads below would run past the end of a shorter list.
    ASSERT_EQ(trayShell.calls.size(), 2u);
    const RecordingTrayShell::Call& add = trayShell.calls[0];
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.record.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(add.record.hWnd, trayWindow.callbackWindow());
    EXPECT_EQ(add.record.uID, 9999u);
    // The standard tip asked for, which the current callback layout would otherwise leave out.
    EXPECT_EQ(add.record.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP));
    // Spelled as a number and not through a constant, so renumbering the callback message fails
    // here.
    EXPECT_EQ(add.record.uCallbackMessage, 513u);
    // Checked first because the comparison that follows would also hold if both handles were null.
    EXPECT_NE(add.record.hIcon, nullptr);
    EXPECT_EQ(add.record.hIcon, trayIcon.ModeIcon(CaptureMode::Jpg));
    EXPECT_STREQ(add.record.szTip, L"Tarnwick!");
    // Then the layout under which the shell reports a click on a balloon.
    const RecordingTrayShell::Call& version = trayShell.calls[1];
    EXPECT_EQ(version.message, static_cast<DWORD>(NIM_SETVERSION));
    EXPECT_EQ(version.record.hWnd, trayWindow.callbackWindow());
    EXPECT_EQ(version.record.uID, 9999u);
    EXPECT_EQ(version.record.uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
}

// Each stored value goes through two full starts, one followed by a Print Screen press and one by
// a left press. Load may only read and tick; falling back to jpg is left to the press, and neither
// of them may write the value.
TEST_F(StartupTest, SavedModeTicksItsItemAndAnythingElseCapturesInJpgWithoutRewritingIt) {
    struct Case {
        const char* name;
        std::optional<std::wstring> text; // nullopt: a REG_DWORD instead of a text
        ModeTicks ticks;
    };
    // Only the four exact lower-case words are modes. Case and blanks count, and a long text that
    // merely begins with "jpg" must not pass for it, as it could if the value were cut to fit a
    // buffer.
    const Case cases[] = {
        {"jpg", L"jpg", {false, false, true, false}},
        {"print", L"print", {false, true, false, false}},
        {"copy", L"copy", {true, false, false, false}},
        {"both", L"both", {false, false, false, true}},
        {"upper case", L"JPG", {}},
        {"mixed case", L"Jpg", {}},
        {"Both", L"Both", {}},
        {"leading blank", L" jpg", {}},
        {"empty", L"", {}},
        {"longer than any mode", L"jpgjpgjpgjpgjpgjpgjpgjpgjpgjpgjpgjpgjpgjpg", {}},
        {"far longer", std::wstring(5000, L'j'), {}},
        {"REG_DWORD", std::nullopt, {}},
    };
    const ModeTicks jpgTicked{false, false, true, false};
    for (const Case& c : cases) {
        for (bool byKey : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (byKey ? ", Print Screen" : ", left press"));
            if (c.text) {
                scratch.SetText(kSettingKeySub, L"function", *c.text);
            } else {
                DWORD one = 1;
                scratch.SetRaw(kSettingKeySub, L"function", REG_DWORD, &one, sizeof(one));
            }
            // Taken before Load and compared twice below, once after the start and once after the
            // press, so a rewrite by either one is caught.
            std::optional<ScratchKey::Raw> before = scratch.GetRaw(kSettingKeySub, L"function");
            // Leftover ticks from the previous case must not survive a start.
            ASSERT_EQ(trayWindow.Load(), StartResult::Running);
            EXPECT_EQ(TicksShown(), c.ticks);
            EXPECT_TRUE(messages.texts.empty());
            EXPECT_EQ(scratch.GetRaw(kSettingKeySub, L"function"), before) << "start-up rewrote the setting";

            // A press is never swallowed: an unrecognised mode captures in jpg and ticks it.
            state = CaptureFlags{};
            // Both branches send the message directly, so the handler has finished by the time the
            // checks run. For WM_HOTKEY the low word of lParam holds the modifiers, here none, and
            // the high word the key.
            if (byKey)
                ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId,
                               MAKELPARAM(0, VK_SNAPSHOT));
            else
                Notify(WM_LBUTTONDOWN);
            EXPECT_EQ(overlay.opens, std::vector<bool>{true});
            // A value that ticked nothing at start has to show jpg after the press: "JPG" goes
            // from no tick to jpg, while "print" keeps the tick Load gave it.
            const ModeTicks after = c.ticks == ModeTicks{} ? jpgTicked : c.ticks;
            EXPECT_EQ(TicksShown(), after);
            CaptureFlags expected;
            // A text that is no mode falls back to Jpg through value_or, and the REG_DWORD rows,
            // which have no text, take Jpg directly. The flags then come from the same
            // SelectCaptureMode the program's type offers, so only the choice of mode is tested
            // here.
            expected.SelectCaptureMode(c.text ? ModeFromText(*c.text).value_or(CaptureMode::Jpg)
                                              : CaptureMode::Jpg);
            EXPECT_EQ(state.saveFile, expected.saveFile);
            EXPECT_EQ(state.copy, expected.copy);
            EXPECT_EQ(state.print, expected.print);
            EXPECT_EQ(scratch.GetRaw(kSettingKeySub, L"function"), before)
                << "the saved text is the user's to replace, by choosing a mode";
            // The opens are compared as a whole list, so one left from this round would fail the
            // next. The recorded overlay is marked closed by hand because no real capture ends
            // here.
            overlay.opens.clear();
            overlay.loaded = false;
            // Both windows are taken down so that the next round is a complete start and not a
            // second Load on live windows.
            trayWindow.Unload();
            menuWindow.Unload();
        }
    }
}

TEST_F(StartupTest, SaveAsPngIsTickedOnlyForAStoredOnAndNothingIsRewritten) {
    struct Case {
        const char* name;
        std::optional<std::wstring> text; // nullopt: a REG_DWORD of 1
        bool on;
    };
    // The match is exact, as for the mode: "ON" and "on " with a trailing blank both read as off,
    // and so does a REG_DWORD of 1, because the type is wrong.
    const Case cases[] = {
        {"on", L"on", true},
        {"off", L"off", false},
        {"upper case", L"ON", false},
        {"yes", L"yes", false},
        {"empty", L"", false},
        {"trailing blank", L"on ", false},
        {"REG_DWORD", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            scratch.SetText(kSettingKeySub, L"png", *c.text);
        } else {
            DWORD one = 1;
            scratch.SetRaw(kSettingKeySub, L"png", REG_DWORD, &one, sizeof(one));
        }
        const std::optional<ScratchKey::Raw> before = scratch.GetRaw(kSettingKeySub, L"png");
        options.savePng = !c.on; // what a start must set, either way
        ASSERT_EQ(trayWindow.Load(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_SAVEPNG), c.on);
        EXPECT_EQ(options.savePng, c.on);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(scratch.GetRaw(kSettingKeySub, L"png"), before) << "start-up rewrote the setting";
        // The mode is its own setting: untouched by this one.
        EXPECT_EQ(TicksShown(), (ModeTicks{false, false, true, false}));
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

TEST_F(StartupTest, AutoStartTickFollowsTheRunValue) {
    struct Case {
        const char* name;
        bool runKey;
        std::optional<std::wstring> value;
        bool ticked;
        std::vector<std::wstring> messages;
    };
    // The tick depends on the value being there and not on what it says: another program's path
    // and empty data tick the item too. The missing key is the one row that brings a message; a
    // missing value under an existing key is an ordinary "off".
    const Case cases[] = {
        {"no value", true, std::nullopt, false, {}},
        {"our own path", true, L"\"C:\\Program Files\\Tools\\snap.exe\"", true, {}},
        {"another program's path", true, L"C:\\Windows\\notepad.exe", true, {}},
        {"empty data", true, L"", true, {}},
        {"no Run key", false, std::nullopt, false, {kNoRunKeyMessage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted in every round so that a value written by the row before cannot tick the item.
        // Without this, the "no Run key" row would still find the key with its empty value.
        scratch.DeleteKey(kRunSub);
        if (c.runKey)
            scratch.CreateKey(kRunSub);
        if (c.value)
            scratch.SetText(kRunSub, L"tarnwick", *c.value);
        // Both recorders are emptied because the checks below count for one start: one NIM_ADD and
        // just this row's messages.
        messages.texts.clear();
        trayShell.calls.clear();
        ASSERT_EQ(trayWindow.Load(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_AUTOSTART), c.ticked);
        EXPECT_EQ(messages.texts, c.messages);
        // The message does not stop the start-up: the icon is there and the mode ticked.
        EXPECT_EQ(trayShell.Count(NIM_ADD), 1);
        EXPECT_EQ(TicksShown(), (ModeTicks{false, false, true}));
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

// Deleting the Run key makes Load show its message, and the hook presses the icon while that
// message is up. This pins the order inside Load: settings read, items ticked and the key
// registered before the Run key is looked at. Moving any of these after the message breaks the
// test.
TEST_F(StartupTest, ACaptureMadeWhileTheStartUpMessageShowsHonoursEveryStoredChoice) {
    // The message box's loop hears the icon and the key: the choices must hold by then.
    scratch.DeleteKey(kRunSub);
    scratch.SetText(kSettingKeySub, L"function", L"copy");
    scratch.SetText(kSettingKeySub, L"png", L"on");
    scratch.SetText(kSettingKeySub, L"notifications", L"off");
    struct Seen {
        // Every default is the opposite of what is expected, so a member that was not filled in
        // fails its check.
        bool copy = false, saveFile = true, savePng = false, notifications = true, keyOurs = false;
        ModeTicks ticks;
    };
    // Stays empty if the message never appears, which the has_value check reports as its own
    // failure.
    std::optional<Seen> seen;
    messages.onShow = [&] {
        Notify(WM_LBUTTONDOWN);
        // Copied while the message is still up. Reading the same members after Start returns would
        // show only the final state and miss a choice that was applied too late.
        seen = Seen{state.copy,
                    state.saveFile,
                    options.savePng,
                    options.notifications,
                    trayWindow.PrintScreenKeyOurs(),
                    TicksShown()};
    };
    ASSERT_EQ(Start(), StartResult::Running);
    // The hook refers to a local of this test, while the recorder belongs to the fixture and lives
    // longer.
    messages.onShow = nullptr;
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{kNoRunKeyMessage});
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->copy && !seen->saveFile) << "the capture took the default mode, not the stored copy";
    EXPECT_TRUE(seen->savePng);
    EXPECT_FALSE(seen->notifications);
    EXPECT_TRUE(seen->keyOurs) << "the Print Screen key was not ours yet";
    EXPECT_EQ(seen->ticks, (ModeTicks{true, false, false})) << "the menu showed no mode";
    EXPECT_EQ(overlay.opens, std::vector<bool>{true});
}

TEST_F(StartupTest, SecondInstanceSaysSoAndMakesNothing) {
    app.prevInstance = true;
    // A normal start clears this flag, so finding it still set shows that Load returned before
    // reaching that step.
    state.saveFile = true;
    EXPECT_EQ(trayWindow.Load(), StartResult::AnotherInstance);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{L"Only One Instance of this program is allowed!!"});
    EXPECT_TRUE(trayShell.calls.empty());
    EXPECT_FALSE(trayWindow.IsLoaded());
    EXPECT_FALSE(menuWindow.IsLoaded());
    EXPECT_TRUE(state.saveFile) << "nothing after the single-instance test runs";
}

TEST_F(StartupTest, UnloadRemovesTheIconWithABareDeleteRecord) {
    ASSERT_EQ(Start(), StartResult::Running);
    // Kept from before the unload, because the checks below need the handle of the window that is
    // then destroyed.
    HWND owner = trayWindow.callbackWindow();
    trayWindow.Unload();
    // Start keeps its own two calls in this list, so the delete is the third.
    ASSERT_EQ(trayShell.calls.size(), 3u); // add, version, delete
    const RecordingTrayShell::Call& del = trayShell.calls[2];
    EXPECT_EQ(del.message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(del.record.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(del.record.hWnd, owner);
    EXPECT_EQ(del.record.uID, 9999u);
    // The shell finds an icon to delete by its window and id alone, so no other member needs to be
    // filled in or announced by a flag.
    EXPECT_EQ(del.record.uFlags, 0u);
    EXPECT_EQ(del.record.uCallbackMessage, 0u);
    EXPECT_EQ(del.record.hIcon, nullptr);
    // As long as the whole tip buffer. A string comparison would stop at the first terminator and
    // miss characters left behind it.
    const wchar_t zeros[sizeof(del.record.szTip) / sizeof(wchar_t)] = {};
    EXPECT_EQ(std::wmemcmp(del.record.szTip, zeros, std::size(zeros)), 0);
    EXPECT_FALSE(::IsWindow(owner));
    // Unloading again does nothing more.
    trayWindow.Unload();
    EXPECT_EQ(trayShell.calls.size(), 3u);
}

TEST_F(StartupTest, ShellRestartAddsTheIconAgain) {
    ASSERT_EQ(Start(), StartResult::Running);
    // Moves away from the start's jpg icon, so an add that simply repeated the first record would
    // be caught by the icon check below.
    Command(IDM_PRINT); // the icon now is the print mode's
    // The system gives every caller the same number for the same text, so this is the message the
    // window listens for. Zero means the registration failed, and sending message 0 would test
    // nothing.
    UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);
    ::SendMessageW(trayWindow.hwnd(), taskbarCreated, 0, 0);
    ASSERT_EQ(trayShell.Count(NIM_ADD), 2);
    ASSERT_GE(trayShell.calls.size(), 2u);
    // The mode change put a call of its own between the two adds, so the new pair is found from
    // the end of the list: the version last, the add just before it.
    EXPECT_EQ(trayShell.calls.back().message, static_cast<DWORD>(NIM_SETVERSION))
        << "the shell forgot it too";
    const RecordingTrayShell::Call& again = trayShell.calls[trayShell.calls.size() - 2];
    EXPECT_EQ(again.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(again.record.hWnd, trayWindow.callbackWindow());
    EXPECT_EQ(again.record.uCallbackMessage, 513u);
    EXPECT_EQ(again.record.hIcon, trayIcon.ModeIcon(CaptureMode::Print));
    EXPECT_STREQ(again.record.szTip, L"Tarnwick!");
}

// The test above sends the message straight to the window; this one relies on the broadcast
// finding it. A message-only window gets no broadcasts, so turning the tray window into one would
// fail here and nowhere above. The time limit keeps a hung window of another program from blocking
// the test for good.
TEST_F(StartupTest, ShellRestartBroadcastReachesTheHiddenWindow) {
    ASSERT_EQ(Start(), StartResult::Running);
    // How a restarted Explorer announces itself: to every top-level window, hidden ones included.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG,
                          5000, &result);
    EXPECT_EQ(trayShell.Count(NIM_ADD), 2);
}

TEST_F(StartupTest, ARefusedIconIsAskedForAgainOnATimerUntilTheShellTakesIt) {
    // At logon the shell is often not ready: the first add is refused.
    trayShell.result = false;
    // A refused icon does not fail the start: the program runs on without it and leaves the rest
    // to the timer.
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_FALSE(trayIcon.InTray());
    // Sends the timer's message itself, so the test does not wait for the real interval.
    const auto tick = [&] { ::SendMessageW(trayWindow.hwnd(), WM_TIMER, TrayIcon::kRetryTimer, 0); };

    // Start leaves the log empty though it keeps trayShell.calls, so the log below holds this
    // tick's calls alone.
    tick();
    // Still refused: an add, then a modify in case an add that timed out did reach the tray.
    EXPECT_EQ(log, (EventLog{"icon add", "icon modify"}));
    trayShell.result = true;
    log.clear();
    tick();
    EXPECT_EQ(log, (EventLog{"icon add", "icon version"}));
    EXPECT_TRUE(trayIcon.InTray());
    // The accepted tick made two calls, add and version, so the one before the last is the add
    // that carries the icon.
    EXPECT_EQ(trayShell.calls[trayShell.calls.size() - 2].record.hIcon, trayIcon.ModeIcon(CaptureMode::Jpg));
    // KillTimer succeeds only for a timer that exists, which makes it a test for whether one is
    // still running.
    EXPECT_FALSE(::KillTimer(trayWindow.hwnd(), TrayIcon::kRetryTimer))
        << "the timer stops once the icon is in";
    log.clear();
    tick();
    EXPECT_TRUE(log.empty()) << "nothing more is asked";
}

TEST_F(StartupTest, TheIconRetriesStopAfterTheirTime) {
    trayShell.result = false;
    ASSERT_EQ(Start(), StartResult::Running);
    // Tests for the timer and stops it in one call, so the ticks counted from here on are the ones
    // sent by hand.
    ASSERT_TRUE(::KillTimer(trayWindow.hwnd(), TrayIcon::kRetryTimer)) << "a refused add starts the timer";
    for (int i = 0; i < TrayIcon::kRetries; ++i)
        ::SendMessageW(trayWindow.hwnd(), WM_TIMER, TrayIcon::kRetryTimer, 0);
    // The start's own refused add plus one for each tick: a limit of 3 would give 4.
    EXPECT_EQ(trayShell.Count(NIM_ADD), 1 + TrayIcon::kRetries);
    ::SendMessageW(trayWindow.hwnd(), WM_TIMER, TrayIcon::kRetryTimer, 0);
    EXPECT_EQ(trayShell.Count(NIM_ADD), 1 + TrayIcon::kRetries)
        << "given up; the shell's restart still brings it";
    // The shell announcing itself later still brings the icon.
    trayShell.result = true;
    ::SendMessageW(trayWindow.hwnd(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(trayIcon.InTray());
}

TEST_F(StartupTest, EachModeShowsTheIconOfItsOwnResource) {
    // Loaded here on their own from the resource ids, not through the program's mapping.
    struct Case {
        CaptureMode mode;
        UINT item;
        int resource;
    };
    // The order matters. The start already shows the jpg icon, so a first row with Jpg would make
    // no shell call and fail the size check; as the last row it follows Both and does change the
    // icon.
    const Case cases[] = {{CaptureMode::Copy, IDM_COPY, IDI_MODE_COPY},
                          {CaptureMode::Print, IDM_PRINT, IDI_MODE_PRINT},
                          {CaptureMode::Both, IDM_BOTH, IDI_MODE_BOTH},
                          {CaptureMode::Jpg, IDM_JPG, IDI_TARNWICK}};
    ASSERT_EQ(Start(), StartResult::Running);
    const int size = ::GetSystemMetrics(SM_CXSMICON);
    // Returns the pixels and lets the icon go: it is loaded without LR_SHARED, so the caller has
    // to destroy it. Pixels are compared because a second load of the same resource gives a
    // different handle.
    const auto own = [&](int id) {
        unique_hicon icon(static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
        return Pixels(icon.get(), size);
    };
    EXPECT_EQ(Pixels(trayShell.calls[0].record.hIcon, size), own(IDI_TARNWICK))
        << "the first icon is the program's";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Choosing a mode also goes on to a capture, so the overlay is marked closed before the
        // next choice.
        overlay.loaded = false;
        trayShell.calls.clear();
        Command(c.item);
        ASSERT_EQ(trayShell.calls.size(), 1u);
        EXPECT_EQ(Pixels(trayShell.calls[0].record.hIcon, size), own(c.resource));
    }
}

TEST_F(StartupTest, TheTrayIconFollowsTheDpi) {
    ASSERT_EQ(Start(), StartResult::Running);
    // With the mode moved off jpg, a handler that reloaded the program's icon for the new DPI
    // would be caught.
    Command(IDM_COPY);
    trayShell.calls.clear();
    ::SendMessageW(trayWindow.hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), 0);
    // 192 is twice the base of 96 dots per inch. The message normally carries a pointer to a
    // suggested rectangle in lParam; here it is null, so the handler has to do without it.
    ASSERT_EQ(trayShell.calls.size(), 1u);
    EXPECT_EQ(trayShell.calls[0].message, static_cast<DWORD>(NIM_MODIFY));
    const SIZE drawn = IconSize(trayShell.calls[0].record.hIcon);
    EXPECT_EQ(drawn.cx, TrayIcons::SmallIconSize(192));
    EXPECT_EQ(drawn.cy, TrayIcons::SmallIconSize(192));
    EXPECT_EQ(trayShell.calls[0].record.hIcon, trayIcon.ModeIcon(CaptureMode::Copy))
        << "still the mode's icon";
    // The same DPI again needs no new icon.
    ::SendMessageW(trayWindow.hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), 0);
    EXPECT_EQ(trayShell.calls.size(), 1u);
}

TEST_F(StartupTest, OnlyAStoredOffTurnsThemOff) {
    struct Case {
        const char* what;
        std::optional<std::wstring> text; // nullopt: a REG_DWORD
        bool on;
    };
    // Notifications are on by default, the reverse of the PNG setting: there only "on" counts,
    // here only "off". "OFF" therefore leaves them on.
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
            // Zero would be the natural "off" for a number, yet a value of the wrong type is
            // ignored and the default holds.
            DWORD zero = 0;
            scratch.SetRaw(kSettingKeySub, L"notifications", REG_DWORD, &zero, sizeof(zero));
        }
        // Set to the opposite first, so that Load has to write the option in both directions.
        options.notifications = !c.on;
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_NOTIFICATIONS), c.on);
        EXPECT_EQ(options.notifications, c.on);
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

TEST_F(NotificationTest, OnlyALeftPressStartsACaptureAndOnlyARightReleaseOpensTheMenu) {
    ASSERT_EQ(Start(), StartResult::Running);
    struct Case {
        LPARAM lParam;
        std::vector<std::string> events;
    };
    // Each event that acts appears twice, bare and with the icon's id in the high word, so the
    // handler has to look at the low word only. The logs also fix the order for the menu: the
    // overlay goes before the taskbar is looked up and the menu opens.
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
        // No balloon was shown, so its click has nothing to open.
        {MAKELPARAM(NIN_BALLOONUSERCLICK, TrayIconId), {}},
    };
    for (const Case& c : cases) {
        log.clear();
        overlay.loaded = false;
        Notify(c.lParam);
        EXPECT_EQ(log, c.events) << "lParam 0x" << std::hex << c.lParam;
    }
}

// The shell reports one mouse click as several events, ending in the same NIN_SELECT or
// WM_CONTEXTMENU that the keyboard sends alone. The closing event must therefore do nothing after
// its mouse messages and act when it comes by itself, or a click would start two captures or open
// two menus.
TEST_F(NotificationTest, TheKeyboardOnTheIconSelectsAsTheLeftPressAndOpensTheMenuAsTheRightClick) {
    // The current layout's events as the shell sends them (Wine's tray sends none of them): the
    // event in the low word, the icon's id in the high word, the anchor in wParam.
    ASSERT_EQ(Start(), StartResult::Running);
    struct Case {
        const char* what;
        std::vector<UINT> events;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a left click", {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT}, {"overlay open focused"}},
        {"a right click",
         {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU},
         {"overlay unload", "taskbar", "menu"}},
        {"Space or Enter", {NIN_KEYSELECT}, {"overlay open focused"}},
        {"Enter on the icon the mouse selected", {NIN_SELECT}, {"overlay open focused"}},
        {"Shift+F10 or the menu key", {WM_CONTEXTMENU}, {"overlay unload", "taskbar", "menu by keyboard"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        overlay.loaded = false;
        // The events of one row go in without a pause or a reset between them, as parts of a
        // single action.
        for (UINT event : c.events)
            ::SendMessageW(trayWindow.callbackWindow(), kTrayCallbackMessage, MAKEWPARAM(1010, 758),
                           MAKELPARAM(event, TrayIconId));
        EXPECT_EQ(log, c.log);
    }
    // The menu for the keyboard opens where the right click's does.
    ASSERT_EQ(menuPlatform.tracks.size(), 2u);
    EXPECT_EQ(menuPlatform.tracks[1].x, menuPlatform.tracks[0].x);
    EXPECT_EQ(menuPlatform.tracks[1].y, menuPlatform.tracks[0].y);
    EXPECT_TRUE(menuPlatform.tracks[1].byKeyboard);
    EXPECT_FALSE(menuPlatform.tracks[0].byKeyboard);
}

TEST_F(NotificationTest, LeftPressCapturesInTheTickedModeAndSwitchesTheIconWhenItChanges) {
    struct Case {
        UINT item;
        CaptureMode mode;
        bool saveFile, copy, print;
        // Whether the shell is asked to change the icon: only when the tray shows another one.
        bool modifies;
    };
    // The last column depends on the row before, so the rows cannot be reordered freely. The start
    // shows jpg, so the first row changes nothing; the first copy row switches the icon and the
    // second finds it already there.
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
        // Ticks the mode without touching the icon. The list of calls is cleared after it, so a
        // NIM_MODIFY found below was made by the press.
        ChooseMode(c.mode);
        state = CaptureFlags{};
        // Shows that the press clears this flag too. The Both mode is expressed by saveFile and
        // copy together, not by fileAndClipboard.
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
    // Together with the tick above, this is the state a print capture leaves while it runs.
    state.SelectCaptureMode(CaptureMode::Print);
    overlay.delivering = true;
    trayShell.calls.clear();

    // Two ways to ask for another capture while one is being delivered: the icon and a menu
    // command. Neither may change the flags, since the delivery still reads them.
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
    // Two different handles prove little if one of them is null, so all four are checked first.
    // The comparisons below cover all six pairs.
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
    // The count runs on over the three presses: 1 for the refused switch, 2 once it is repeated,
    // and still 2 after the shell has accepted it. The icon counts as shown only when the shell
    // says yes.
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

TEST_F(NotificationTest, AKeyOrAPressInsideTheMenusLoopClosesTheMenuAndCapturesOnceItHasGone) {
    // The menu's own loop dispatches WM_HOTKEY and the icon's messages. A snapshot taken there would
    // hold the menu, and the menu would keep the mouse and the keys meant for the overlay.
    struct Case {
        const char* name;
        bool byKey;
        int fadeLooks;        // how often the closed menu is still seen fading out
        bool balloon = false; // our balloon is up as well, and is taken down for the capture
    };
    const Case cases[] = {
        {"Print Screen", true, 0},
        {"left press on the icon", false, 0},
        {"Print Screen, then the menu's fade", true, 3},
        {"Print Screen with our balloon up", true, 0, true},
    };
    ASSERT_EQ(Start(), StartResult::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseMode(CaptureMode::Copy);
        state = CaptureFlags{};
        overlay.opens.clear();
        overlay.loaded = false;
        menuPlatform.closes = 0;
        if (c.balloon)
            lastDelivery.Delivered(Report({10, 10, 50, 50}, kSaved, 0, 0, L""));
        // Read inside the hook, because after the menu has closed a proper opening and one that
        // came too early would look the same.
        size_t opensInsideTheMenu = 0;
        menuPlatform.whileOpen = [&] {
            // Set only once the menu is open, so the looks are used up by the closing menu of this
            // row.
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
        // Returns only after the hook has run, so what follows is the state right after the menu's
        // loop has ended.
        Notify(WM_RBUTTONUP);
        menuPlatform.whileOpen = nullptr;
        EXPECT_EQ(opensInsideTheMenu, 0u) << "no capture while the menu is open";
        EXPECT_EQ(menuPlatform.closes, 1) << "the menu is closed for the capture";
        // The mode is fixed at the press although the overlay opens later, so it does not depend
        // on what happens during the fade.
        EXPECT_TRUE(state.copy && !state.saveFile) << "the ticked mode is taken at once";
        // The overlay opens from a timer, so messages have to be handled while waiting.
        ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 3000));
        EXPECT_EQ(overlay.opens, std::vector<bool>{true}) << "focused, as from the key or the icon";
        // Row three starts at 3, and an overlay opened before the third look would leave a
        // remainder here.
        EXPECT_EQ(menuPlatform.fadeLooks, 0) << "opened only once the closed menu's fade had gone";
        EXPECT_FALSE(trayWindow.CaptureWaiting());
    }
}

TEST_F(MenuTest, OpensAtTheTaskbarCornerOwnedByTheMenuWindow) {
    struct Case {
        RECT taskbar;
        int x, y;
    };
    // The menu goes to the bar's right edge, x = 1024, and 5 below its top: 738 + 5 = 743 and 0 +
    // 5 = 5. Both bars are 30 high, so this is also 25 above the bottom.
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
    // In the order of the resource, with nullptr for a separator. The texts are compared exactly,
    // so the ellipsis has to be the single character and not three dots.
    const wchar_t* captions[] = {L"AutoStart",
                                 L"Print Screen Key",
                                 L"Save as PNG",
                                 L"Name by Date and Time",
                                 L"Save Folder\u2026",
                                 L"Notifications",
                                 L"Mark Up Before Delivering",
                                 nullptr,
                                 L"Send to ClipBoard",
                                 L"Save to Desktop",
                                 L"Save and Copy",
                                 L"Send to Printer",
                                 nullptr,
                                 L"Capture Last Region",
                                 L"Capture in 3 Seconds",
                                 L"Capture in 10 Seconds",
                                 nullptr,
                                 L"About",
                                 L"Exit"};
    // ASSERT, so that the loop below does not walk past a shorter menu.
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
    // The pointer's x is taken as it is and its y moved up by 25: 200 - 25 = 175.
    EXPECT_EQ(menuPlatform.tracks[0].x, 300);
    EXPECT_EQ(menuPlatform.tracks[0].y, 175);

    // A click on the icon after that goes back to the taskbar's corner: the point from the overlay
    // holds for one menu and is not remembered.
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
    // The taskbar is looked up even when a point was given, and finding none does not stop the
    // menu as long as there is a point.
    EXPECT_EQ(log, (EventLog{"overlay unload", "taskbar", "menu"}));
    ASSERT_EQ(menuPlatform.tracks.size(), 1u);
    EXPECT_EQ(menuPlatform.tracks[0].x, 300);
    EXPECT_EQ(menuPlatform.tracks[0].y, 175);
    EXPECT_EQ(menuPlatform.tracks[0].owner, menuWindow.hwnd());

    // Without the press there is no place for a menu: none opens.
    log.clear();
    trayWindow.ShowTrayMenu();
    // The overlay is closed before the place is known, so it goes even though no menu follows.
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
        // Marks the end of the menu's loop in the log, so the final comparison can show that the
        // icon's switch and the capture came after it.
        log.push_back("menu closed");
    };
    Notify(WM_RBUTTONUP);
    EXPECT_EQ(TicksShown(), (ModeTicks{false, false, true})) << "ran inside the menu";
    // Handles the command that was posted while the menu was open; until now it has only been
    // waiting in the queue.
    pump.ProcessPending();
    EXPECT_EQ(TicksShown(), (ModeTicks{true, false, false}));
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }));
    // The overlay opens without "focused" here, unlike the openings by the key or the icon: a
    // capture chosen from the menu takes the other path.
    EXPECT_EQ(log,
              (EventLog{"overlay unload", "taskbar", "menu", "menu closed", "icon modify", "overlay open"}));
}

TEST_F(MenuTest, TheMenuOpenedAgainDropsACaptureStillWaitingForTheFade) {
    ASSERT_EQ(Start(), StartResult::Running);
    menuPlatform.fadeLooks = 1000000; // the first menu's fade outlasts everything below
    // Without a menu having been opened here, the recorded fade alone is enough to hold the
    // capture back.
    Command(IDM_COPY);
    ASSERT_TRUE(trayWindow.CaptureWaiting());
    ASSERT_TRUE(overlay.opens.empty());
    // The menu again, open for longer than the fade's deadline: its timer ticks inside the loop.
    menuPlatform.whileOpen = [&] { WaitFor([] { return false; }, SnapshotWait::kFadeWaitMs + 100); };
    Notify(WM_RBUTTONUP);
    menuPlatform.whileOpen = nullptr;
    EXPECT_TRUE(overlay.opens.empty()) << "the capture opened inside the menu";
    EXPECT_FALSE(trayWindow.CaptureWaiting()) << "opening the menu drops it, as it drops an open overlay";
    // Waits once more with the menu gone, because a capture that was merely postponed would open
    // only now.
    EXPECT_FALSE(WaitFor([&] { return !overlay.opens.empty(); }, SnapshotWait::kFadeWaitMs + 100))
        << "nor later";
    // The call fails when no such timer exists, which shows that dropping the capture also stopped
    // its timer.
    EXPECT_FALSE(::KillTimer(trayWindow.hwnd(), SnapshotWait::kTimerId)) << "its timer is gone";
}

} // namespace
} // namespace tarnwick::tray_test
