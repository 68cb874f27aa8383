// The Print Screen key and Shift+Print Screen: registered for the tray window while its item is
// ticked, given back when it is not, told apart when another program (or Windows' own Snipping
// Tool) holds them, and what a press does.
#include "resource.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using PrintScreenKeyTest = TrayFixture;

// The Print Screen key (or Shift+Print Screen), as another program holding it would make it: this
// thread registers it first (on Windows and Wine alike a second registration of the same key fails).
class HeldPrintScreen {
  public:
    explicit HeldPrintScreen(UINT modifiers = 0)
        : id_(0x7001 + static_cast<int>(modifiers)),
          held_(::RegisterHotKey(nullptr, id_, modifiers | MOD_NOREPEAT, VK_SNAPSHOT) != FALSE) {}
    ~HeldPrintScreen() { Release(); }
    void Release() {
        if (held_)
            ::UnregisterHotKey(nullptr, id_);
        held_ = false;
    }
    bool held() const { return held_; }

  private:
    int id_;
    bool held_;
};

TEST_F(PrintScreenKeyTest, ThePrintScreenKeyIsOursAtStartAndItsItemTurnsItOffAndOn) {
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

TEST_F(PrintScreenKeyTest, EachKeyIsRegisteredOnItsOwnAndTheMessageNamesTheOneThatIsNotOurs) {
    struct Case {
        const char* what;
        bool printScreenHeld, shiftHeld;
        std::optional<std::wstring_view> message;
    };
    const Case cases[] = {
        {"Shift+Print Screen held elsewhere", false, true, kMsgShiftPrintScreenInUse},
        // The everyday case on Windows 11, whose Snipping Tool holds Print Screen.
        {"Print Screen held elsewhere", true, false, kMsgPrintScreenInUse},
        {"both held elsewhere", true, true, kMsgPrintScreenKeysInUse},
        {"both free", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HeldPrintScreen> printScreen, shift;
        if (c.printScreenHeld) {
            ASSERT_TRUE(printScreen.emplace().held());
        }
        if (c.shiftHeld) {
            ASSERT_TRUE(shift.emplace(MOD_SHIFT).held());
        }
        scratch.DeleteKey(kSettingKeySub);
        messages.texts.clear();
        ASSERT_EQ(Start(), StartResult::Running);
        EXPECT_TRUE(Ticked(IDM_PRINTSCREEN));
        EXPECT_EQ(trayWindow.PrintScreenKeyOurs(), !c.printScreenHeld);
        EXPECT_EQ(trayWindow.LastRegionKeyOurs(), !c.shiftHeld) << "the free key is ours all the same";
        EXPECT_TRUE(messages.texts.empty()) << "silent at start";
        // Really ours: nobody else can take the free one now.
        if (!c.shiftHeld) {
            EXPECT_FALSE(HeldPrintScreen(MOD_SHIFT).held());
        }
        if (!c.printScreenHeld) {
            EXPECT_FALSE(HeldPrintScreen().held());
        }

        // Off and on again: the message says which key is not Tarnwick's.
        Command(IDM_PRINTSCREEN);
        EXPECT_TRUE(messages.texts.empty());
        Command(IDM_PRINTSCREEN);
        std::vector<std::wstring> expected;
        if (c.message)
            expected.emplace_back(*c.message);
        EXPECT_EQ(messages.texts, expected);
        EXPECT_EQ(trayWindow.PrintScreenKeyOurs(), !c.printScreenHeld);
        EXPECT_EQ(trayWindow.LastRegionKeyOurs(), !c.shiftHeld);
        trayWindow.Unload();
        menuWindow.Unload();
    }
}

TEST_F(PrintScreenKeyTest, TheChoiceOfThePrintScreenKeyIsKeptAcrossStarts) {
    scratch.SetText(kSettingKeySub, L"printscreen", L"off");
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_FALSE(Ticked(IDM_PRINTSCREEN));
    EXPECT_FALSE(trayWindow.PrintScreenKeyOurs());
}

TEST_F(PrintScreenKeyTest, APrintScreenKeyHeldElsewhereCanBeTurnedOffAndTheItemShowsTheStoredChoice) {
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

TEST_F(PrintScreenKeyTest, AKeyHeldWhileWindowsKeepsItForTheSnippingToolSaysWhereToTurnThatOff) {
    const std::wstring snipping(kMsgPrintScreenSnipping);
    const std::wstring other(kMsgPrintScreenInUse);
    // Windows 11 and Windows 10 name the page differently.
    for (std::wstring_view text : {kMsgPrintScreenSnipping, kMsgPrintScreenSnippingShiftInUse}) {
        EXPECT_NE(text.find(L"Settings, Accessibility, Keyboard on Windows 11"), std::wstring::npos);
        EXPECT_NE(text.find(L"Settings, Ease of Access, Keyboard on Windows 10"), std::wstring::npos);
    }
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
    // With Shift+Print Screen held too, the message says so.
    {
        HeldPrintScreen shift(MOD_SHIFT);
        ASSERT_TRUE(shift.held());
        messages.texts.clear();
        scratch.SetRaw(kKeyboardSub, kName, REG_DWORD, &cases[0].dword.value(), sizeof(DWORD));
        Command(IDM_PRINTSCREEN);
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{std::wstring(kMsgPrintScreenSnippingShiftInUse)});
        Command(IDM_PRINTSCREEN);
    }
    // A key that is free is taken without a word, whatever Windows' setting says.
    held.Release();
    messages.texts.clear();
    scratch.SetRaw(kKeyboardSub, kName, REG_DWORD, &cases[0].dword.value(), sizeof(DWORD));
    Command(IDM_PRINTSCREEN);
    EXPECT_TRUE(trayWindow.PrintScreenKeyOurs());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(PrintScreenKeyTest, ThePrintScreenKeyCapturesAsALeftPressDoesButNotDuringACapture) {
    ASSERT_EQ(Start(), StartResult::Running);
    ChooseMode(CaptureMode::Print);
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId, MAKELPARAM(0, VK_SNAPSHOT));
    EXPECT_TRUE(state.print && !state.saveFile && !state.copy);
    EXPECT_EQ(overlay.opens, std::vector<bool>{true}) << "focused, as from the icon";
    // The overlay is open: the key does nothing, not even bring it forward.
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId, MAKELPARAM(0, VK_SNAPSHOT));
    EXPECT_EQ(overlay.opens.size(), 1u);
}

} // namespace
} // namespace tarnwick::tray_test
