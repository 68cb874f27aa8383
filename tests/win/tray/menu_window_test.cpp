// The commands of the tray menu's items (TrayMenuWindow), on the real windows with the icon, the
// taskbar, the menu and the overlay recorded: what each changes, stores, ticks and starts.
#include "resource.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using CommandTest = TrayFixture;

// Runs the rows in order in one session, so each row starts from the mode the row before it left.
// Reordering them changes the expected icon calls: the second jpg row expects none just because
// jpg is already the mode.
TEST_F(CommandTest, ModeItemsSaveTickSelectSwitchAndOpenTheOverlayUnfocused) {
    struct Case {
        // The menu command sent, the text expected in the settings, the ticks in the order copy,
        // print, jpg, both, the mode whose flags and icon are expected, and whether the icon must
        // be modified. Rows that leave out the fourth tick get false for it.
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
        // Seeds a text that no mode uses, so the later check proves this command wrote the value.
        // Without it the repeated jpg row would pass on the text stored by the row before.
        scratch.SetText(kSettingKeySub, L"function", L"stale");
        log.clear();
        trayShell.calls.clear();
        // The overlay opened by the previous row would still count as open, and a choice made
        // during a capture is a different case from the one tested here.
        overlay.loaded = false;
        overlay.opens.clear();
        Command(c.item);
        EXPECT_TRUE(overlay.opens.empty()) << "the snapshot is taken before the menu's place is drawn again";
        // The choice is applied within the command but the overlay opens later, so the test waits.
        // An assertion is used because the event log checked below is complete once the overlay
        // has opened.
        ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }));
        EXPECT_EQ(scratch.GetText(kSettingKeySub, L"function"), std::wstring(c.saved));
        EXPECT_EQ(TicksShown(), c.ticks);
        // The expected flags come from a fresh CaptureFlags, and all four are compared, so a flag
        // left over from the previous mode fails as surely as a missing one.
        CaptureFlags expected;
        expected.SelectCaptureMode(c.mode);
        EXPECT_EQ(state.saveFile, expected.saveFile);
        EXPECT_EQ(state.copy, expected.copy);
        EXPECT_EQ(state.print, expected.print);
        EXPECT_EQ(state.fileAndClipboard, expected.fileAndClipboard);
        if (c.modifies) {
            // Stops here unless exactly one call was recorded, since the next line indexes the
            // first one.
            ASSERT_EQ(trayShell.calls.size(), 1u);
            EXPECT_EQ(trayShell.calls[0].record.hIcon, trayIcon.ModeIcon(c.mode));
            // The order counts too: the icon already shows the new mode when the overlay opens.
            EXPECT_EQ(log, (EventLog{"icon modify", "overlay open"}));
        } else {
            EXPECT_TRUE(trayShell.calls.empty());
            EXPECT_EQ(log, (EventLog{"overlay open"}));
        }
    }
}

// Stores each mode through its menu item, tears both windows down and starts again, so the ticks
// compared are those of the second start and not those set by the click.
TEST_F(CommandTest, ChosenModeIsTickedAtTheNextStart) {
    struct Case {
        UINT item;
        ModeTicks ticks;
    };
    // No row repeats the mode of the row before, so a choice that was not stored would show up as
    // the previous row's tick.
    const Case cases[] = {{IDM_PRINT, {false, true, false, false}},
                          {IDM_BOTH, {false, false, false, true}},
                          {IDM_COPY, {true, false, false, false}},
                          {IDM_JPG, {false, false, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_EQ(Start(), StartResult::Running);
        overlay.loaded = false;
        Command(c.item);
        // Unloads straight after the command, without waiting for the overlay: the choice has to
        // be stored by the time the command returns.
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
    // The loop expects the first click to give on, which holds only from an unticked start, as the
    // item flips whatever is ticked.
    ASSERT_FALSE(Ticked(IDM_SAVEPNG));
    // Each round clicks once and then restarts, so the next click flips a tick that was read back
    // from the settings. The third round shows that a stored off can be turned on again.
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
        // Sets the option to the opposite of the stored choice, so the start has to overwrite it.
        // After the first round the settings say on and the option is forced to false; only
        // reading the settings makes it true again.
        options.savePng = !on;
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_SAVEPNG), on) << "after a restart";
        EXPECT_EQ(options.savePng, on);
    }
}

TEST_F(CommandTest, NameByDateAndTimeTicksStoresAndSetsTheDeliverysOptionAndIsKeptAcrossStarts) {
    ASSERT_EQ(Start(), StartResult::Running);
    ASSERT_FALSE(Ticked(IDM_DATENAMES)) << "numbered names unless the user chose dates";
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Command(IDM_DATENAMES);
        EXPECT_EQ(Ticked(IDM_DATENAMES), on);
        EXPECT_EQ(options.dateNames, on);
        EXPECT_EQ(scratch.GetText(kSettingKeySub, L"datenames"), std::wstring(on ? L"on" : L"off"));
        trayWindow.Unload();
        menuWindow.Unload();
        // Forces the wrong value before the restart, for otherwise the option left by the click
        // would satisfy the check even if the start read nothing.
        options.dateNames = !on;
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_EQ(Ticked(IDM_DATENAMES), on) << "after a restart";
        EXPECT_EQ(options.dateNames, on);
    }
}

// The steps build on each other: the folder chosen in the first is where the picker must open in
// the second and third, and both of those must leave the option and the stored text as they were.
TEST_F(CommandTest, SaveFolderStoresThePickedFolderAndOpensThePickerAtTheCurrentOne) {
    scratch.SetText(kSettingKeySub, L"savefolder", L"D:\\Old");
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_EQ(options.saveFolder, L"D:\\Old") << "the stored folder is read at start";
    struct Step {
        // The label for the trace, the answer the picker gives, the folder it must be opened at,
        // the folder kept in both option and settings afterwards, and whether a message is due.
        // Cancelling is the user's choice and stays silent; failing does not.
        const char* what;
        IFolderPicker::Result answer;
        const wchar_t* openedAt;
        const wchar_t* folderAfter;
        bool message;
    };
    const Step steps[] = {
        {"chosen", {IFolderPicker::Outcome::Chosen, L"E:\\Shots"}, L"D:\\Old", L"E:\\Shots", false},
        {"cancelled", {IFolderPicker::Outcome::Cancelled, {}}, L"E:\\Shots", L"E:\\Shots", false},
        {"failed", {IFolderPicker::Outcome::Failed, {}}, L"E:\\Shots", L"E:\\Shots", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        folderPicker.result = step.answer;
        folderPicker.startFolders.clear();
        messages.texts.clear();
        Command(IDM_SAVEFOLDER);
        // One command must ask exactly once; the check also guards the indexing below.
        ASSERT_EQ(folderPicker.startFolders.size(), 1u);
        EXPECT_EQ(folderPicker.startFolders[0], step.openedAt);
        EXPECT_EQ(options.saveFolder, step.folderAfter);
        EXPECT_EQ(scratch.GetText(kSettingKeySub, L"savefolder"), step.folderAfter);
        EXPECT_EQ(messages.texts.size(), step.message ? 1u : 0u);
        if (step.message && !messages.texts.empty()) {
            EXPECT_EQ(messages.texts[0], kMsgFolderPickerFailed);
        }
    }
    trayWindow.Unload();
    menuWindow.Unload();
    // Empties the option so that the folder found after the restart can only have come from the
    // settings.
    options.saveFolder.clear();
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_EQ(options.saveFolder, L"E:\\Shots") << "after a restart";
}

TEST_F(CommandTest, SaveAsPngOverAnUnknownStoredTextTurnsItOn) {
    // The unknown text reads as off, so the first click means on.
    scratch.SetText(kSettingKeySub, L"png", L"yes");
    ASSERT_EQ(Start(), StartResult::Running);
    ASSERT_FALSE(Ticked(IDM_SAVEPNG));
    Command(IDM_SAVEPNG);
    EXPECT_TRUE(Ticked(IDM_SAVEPNG));
    EXPECT_TRUE(options.savePng);
    // The click replaces the unknown text with one that is understood, so the choice is read back
    // properly at the next start.
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"png"), L"on");
}

TEST_F(CommandTest, NotificationsAreOnUntilTheUserTurnsThemOffAndTheChoiceIsKept) {
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_NOTIFICATIONS));
    EXPECT_TRUE(options.notifications);
    // Checks for the value itself and not its text: a default written at start would look like a
    // choice made by the user.
    EXPECT_FALSE(scratch.GetRaw(kSettingKeySub, L"notifications").has_value())
        << "reading the default writes nothing";

    Command(IDM_NOTIFICATIONS);
    EXPECT_FALSE(Ticked(IDM_NOTIFICATIONS));
    EXPECT_FALSE(options.notifications);
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"notifications"), L"off");
    // Forgets the earlier icon calls, so a balloon found afterwards could only belong to the
    // delivery reported on the next line.
    trayShell.calls.clear();
    lastDelivery.Delivered(Report({0, 0, 20, 20}, kSaved, 0, 0, L""));
    EXPECT_FALSE(LastBalloon(trayShell).has_value());

    trayWindow.Unload();
    menuWindow.Unload();
    // The click already left the option false; setting it to true makes the start prove that it
    // reads the stored off.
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

TEST_F(CommandTest, MarkUpBeforeDeliveringIsOffUntilTurnedOnAndTheChoiceIsKept) {
    // An unknown text reads as off, as nothing stored does.
    scratch.SetText(kSettingKeySub, L"markup", L"yes");
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_FALSE(Ticked(IDM_MARKUP));
    EXPECT_FALSE(options.markUp);
    Command(IDM_MARKUP);
    EXPECT_TRUE(Ticked(IDM_MARKUP));
    EXPECT_TRUE(options.markUp) << "the overlay reads the tick through the options";
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"markup"), L"on");

    trayWindow.Unload();
    menuWindow.Unload();
    // The reset goes the opposite way from the default-on notifications: the stored choice is on,
    // so the option is put to false before the start.
    options.markUp = false; // a fresh process
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(Ticked(IDM_MARKUP)) << "kept across a restart";
    EXPECT_TRUE(options.markUp);
    Command(IDM_MARKUP);
    EXPECT_FALSE(options.markUp);
    EXPECT_EQ(scratch.GetText(kSettingKeySub, L"markup"), L"off");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(CommandTest, AutoStartOnStoresTheQuotedPathAndOffRemovesIt) {
    // A folder with a space in it is the case the quotes are for: unquoted, the command line could
    // be split after "Program".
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
    // The quoted path has 33 characters; with the closing zero that makes 34, or 68 bytes at two
    // bytes each. The raw size is checked because a text read back would not show whether the zero
    // was stored.
    ASSERT_EQ(raw->bytes.size(), (expected.size() + 1) * sizeof(wchar_t)) << "the zero is stored too";
    EXPECT_EQ(scratch.GetText(kRunSub, L"tarnwick"), expected);

    // Switching on again replaces the value (a moved program).
    Command(IDM_AUTOSTART);
    EXPECT_FALSE(Ticked(IDM_AUTOSTART));
    EXPECT_FALSE(scratch.GetRaw(kRunSub, L"tarnwick").has_value());
    EXPECT_TRUE(messages.texts.empty());
    app.path = L"D:\\";
    // The path was changed while the program ran, so the stored text shows that it is put together
    // when the item is clicked. A separator is added even after a root that ends in one, hence the
    // two backslashes in the expected value.
    Command(IDM_AUTOSTART);
    EXPECT_EQ(scratch.GetText(kRunSub, L"tarnwick"), L"\"D:\\\\snap.exe\"");
}

// Sets the tick and the registry independently, so that they can disagree, then clicks once.
// Turning off clears the tick even when there was nothing to remove, and the message tells a
// missing value from a missing key.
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
        // Every row starts without the Run key and adds only what it asks for, so a value written
        // by the "on" row cannot reach the next one.
        scratch.DeleteKey(kRunSub);
        if (c.runKey)
            scratch.CreateKey(kRunSub);
        if (c.valueThere)
            scratch.SetText(kRunSub, L"tarnwick", L"x");
        // Changes the choice directly and lets ShowChoices carry it to the menu. Going through the
        // item would also change the registry and undo the state just prepared.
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
    // Takes everything from the fixture except the auto-start key, so the messages, settings and
    // choices checked below are still the fixture's own.
    TrayServices probedServices{services.instance, app,          messages, settings, unwritable,
                                snipping,          menuPlatform, overlay,  state,    choices};
    TrayWindows probed(probedServices, trayIcon, lastDelivery, balloon, about);
    ASSERT_EQ(probed.trayWindow.Load(), StartResult::Running);
    TrayMenuWindow& menu = probed.menuWindow;
    messages.texts.clear();
    ::SendMessageW(menu.hwnd(), WM_COMMAND, MAKEWPARAM(IDM_AUTOSTART, 0), 0);
    // The text names the usual Run key although the write went to a scratch key, so it does not
    // follow the key that was passed in.
    EXPECT_EQ(messages.texts,
              std::vector<std::wstring>{L"AutoStart could not be turned on: the value could not "
                                        L"be written to the key "
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Run."});
    EXPECT_FALSE(choices.autoStart);
    // GetMenuState returns all bits set for an item that does not exist, so a missing item fails
    // this check and does not pass as unticked.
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
    // The optional is still empty if no message was shown, and empty does not equal false, so this
    // checks both that the message came and that the tick was cleared by then.
    EXPECT_EQ(tickSeen, false);
    // The callback refers to a local variable of this test and must not outlive it.
    messages.onShow = nullptr;
}

TEST_F(CommandTest, ExitUnloadsInOrderAndEndsTheLoop) {
    ASSERT_EQ(Start(), StartResult::Running);
    Command(IDM_ABOUT);
    ASSERT_TRUE(about.IsLoaded());
    // The handles are kept from before the exit, so IsWindow can be asked about the real windows
    // once the objects have let go of them.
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
    // Starts as false, so an exit that never removes the icon fails the test as well.
    bool menuWindowAliveAtDelete = false;
    struct OrderProbe final : ITrayIconShell {
        // Filled in only after the windows are built, because they need the icon and the icon
        // needs this probe. It has to be set before anything removes the icon, when Notify reads
        // it.
        TrayMenuWindow* menuWindow;
        bool* alive;
        // Looks at the menu window at the very moment the icon is removed, which the recorded
        // events cannot show; other messages just succeed.
        bool Notify(DWORD message, const NOTIFYICONDATAW&) override {
            if (message == NIM_DELETE)
                *alive = menuWindow->IsLoaded();
            return true;
        }
        bool PopTip() override { return false; }
    };
    // Build a second pair of windows over the probe: the order of the two unloads is what is checked.
    trayWindow.Unload();
    menuWindow.Unload();
    OrderProbe probe;
    probe.alive = &menuWindowAliveAtDelete;
    TrayIcon probedIcon(::GetModuleHandleW(nullptr), probe);
    TrayWindows probed(services, probedIcon, lastDelivery, balloon, about);
    TrayMenuWindow& probedMenuWindow = probed.menuWindow;
    probe.menuWindow = &probedMenuWindow;
    ASSERT_EQ(probed.trayWindow.Load(), StartResult::Running);
    probedMenuWindow.ExitClick();
    EXPECT_TRUE(menuWindowAliveAtDelete);
    EXPECT_FALSE(probedMenuWindow.IsLoaded());
    EXPECT_TRUE(TakeQuit());
}

// Sends WM_CLOSE to one window and expects both to go, with the same events as the Exit item. The
// second round starts anew, so the first must have left nothing loaded.
TEST_F(CommandTest, ClosingEitherHiddenWindowFromOutsideExitsLikeTheMenu) {
    for (bool viaTrayWindow : {true, false}) {
        SCOPED_TRACE(viaTrayWindow ? "TrayWindow" : "TrayMenuWindow");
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
    // Taken before the command, so the time measured at the end covers the whole wait.
    const ULONGLONG chosenAt = ::GetTickCount64();
    Command(IDM_COPY);
    EXPECT_TRUE(overlay.opens.empty()) << "no snapshot while the chosen item still fades out";
    EXPECT_TRUE(state.copy) << "the mode itself is taken at once";
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 2000));
    // Exactly one opening, and unfocused, unlike a capture started from the icon.
    EXPECT_EQ(overlay.opens, std::vector<bool>{false});
    // Zero would mean the fade was never seen to end. The subtraction below would then yield the
    // bare tick count, which is large enough to pass without proving anything.
    ASSERT_NE(menuPlatform.fadeGoneAt, 0u);
    // Then a moment more, for the windows under the fade to draw that place again.
    EXPECT_GE(overlay.openedAt[0] - menuPlatform.fadeGoneAt, SnapshotWait::kSettleMs);
    // Bounded by the wait's own limit only: a busy machine may stretch the settle, but an overlay
    // held until the deadline opens at it.
    EXPECT_LT(overlay.openedAt[0] - chosenAt, SnapshotWait::kFadeWaitMs) << "not held to the deadline";
}

} // namespace
} // namespace tarnwick::tray_test
