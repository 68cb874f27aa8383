// A capture after a countdown: the icon's seconds and tip, the capture at zero, and what a left
// press, Print Screen and a second ask do meanwhile; the icon's digits drawn at its size.
#include <set>

#include "resource.h"
#include "tray/capture_countdown.h"
#include "tray/countdown_icon.h"
#include "win/support/icon_pixels.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

using CountdownTest = TrayFixture;

// The tips of the icon records the shell was given, in order, from the `from`th call on.
std::vector<std::wstring> Tips(const RecordingTrayShell& shell, std::size_t from = 0) {
    std::vector<std::wstring> tips;
    // Only changes to an existing icon that carry a tip are kept, so the add record and changes
    // without NIF_TIP leave no entry. A `from` at or past the end gives an empty list, which
    // callers must rule out before using front() or back().
    for (std::size_t i = from; i < shell.calls.size(); ++i) {
        const auto& c = shell.calls[i];
        if (c.message == NIM_MODIFY && (c.record.uFlags & NIF_TIP))
            tips.emplace_back(c.record.szTip);
    }
    return tips;
}

TEST_F(CountdownTest, TheIconCountsTheSecondsDownAndAtZeroTheOverlayOpensOnceWithTheModeIconBack) {
    ASSERT_EQ(Start(), StartResult::Running);
    // The call count taken here lets Tips skip what Start() sent, so the list checked below holds
    // the countdown's own tips and nothing earlier.
    const std::size_t before = trayShell.calls.size();
    Command(IDM_COUNTDOWN3);
    EXPECT_TRUE(trayWindow.CountingDown());
    EXPECT_TRUE(overlay.opens.empty()) << "nothing opens, nothing takes the focus";
    // front() on an empty vector is undefined, so the test stops here if the command changed no
    // tip.
    ASSERT_FALSE(Tips(trayShell, before).empty());
    EXPECT_EQ(Tips(trayShell, before).front(), L"Capturing in 3 s");
    const HICON three = trayShell.Last(NIM_MODIFY)->record.hIcon;
    EXPECT_NE(three, trayIcon.ModeIcon(CaptureMode::Jpg)) << "the digits, not the mode's icon";

    // Three seconds of countdown fit in the 5000 ms limit with about two to spare for a slow
    // machine.
    ASSERT_TRUE(WaitFor([&] { return !overlay.opens.empty(); }, 5000));
    EXPECT_EQ(overlay.opens.size(), 1u);
    EXPECT_FALSE(trayWindow.CountingDown());
    const std::vector<std::wstring> tips = Tips(trayShell, before);
    // The whole list is compared, so a skipped second, a repeated tip or a missing restore each
    // fails the test.
    EXPECT_EQ(tips, (std::vector<std::wstring>{L"Capturing in 3 s", L"Capturing in 2 s", L"Capturing in 1 s",
                                               L"Tarnwick!"}))
        << "one icon a second, then the program's own again";
    EXPECT_EQ(trayShell.Last(NIM_MODIFY)->record.hIcon, trayIcon.ModeIcon(CaptureMode::Jpg));
}

// Three stages share one fixture, and overlay.opens is not cleared between them. The messages are
// sent, not posted, so each handler has returned before its result is checked and no stage waits
// for real seconds.
TEST_F(CountdownTest, ALeftPressCancelsPrintScreenTakesItAtOnceAndASecondAskStartsItAgain) {
    ASSERT_EQ(Start(), StartResult::Running);
    // A left press: cancelled, no capture, the mode's icon back.
    Command(IDM_COUNTDOWN10);
    EXPECT_EQ(Tips(trayShell).back(), L"Capturing in 10 s");
    Notify(WM_LBUTTONDOWN);
    EXPECT_FALSE(trayWindow.CountingDown()) << "so nothing comes at zero either";
    EXPECT_TRUE(overlay.opens.empty()) << "the press is the cancel, not a capture";
    EXPECT_EQ(Tips(trayShell).back(), L"Tarnwick!");

    // Asked again while it runs: from the new length, one countdown.
    Command(IDM_COUNTDOWN10);
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kCountdownHotKeyId,
                   MAKELPARAM(MOD_CONTROL, VK_SNAPSHOT));
    EXPECT_EQ(Tips(trayShell).back(), L"Capturing in 3 s") << "Ctrl+Print Screen: three seconds";

    // Print Screen meanwhile: the capture now, and none at zero.
    ::SendMessageW(trayWindow.hwnd(), WM_HOTKEY, PrintScreenKey::kHotKeyId, MAKELPARAM(0, VK_SNAPSHOT));
    // The count covers the whole test: the cancelled countdown and the restarted one added
    // nothing, so the single opening is Print Screen's.
    EXPECT_EQ(overlay.opens.size(), 1u);
    EXPECT_FALSE(trayWindow.CountingDown()) << "no second overlay at zero";
    EXPECT_EQ(Tips(trayShell).back(), L"Tarnwick!");
}

TEST_F(CountdownTest, CtrlPrintScreenIsRegisteredAndGivenBackWithThePrintScreenKey) {
    ASSERT_EQ(Start(), StartResult::Running);
    EXPECT_TRUE(trayWindow.CountdownKeyOurs());
    // Windows refuses a key combination that is already registered, so a failed registration here
    // shows that the key is held.
    EXPECT_FALSE(::RegisterHotKey(nullptr, 0x7002, MOD_CONTROL | MOD_NOREPEAT, VK_SNAPSHOT));
    Command(IDM_PRINTSCREEN); // off
    EXPECT_FALSE(trayWindow.CountdownKeyOurs());
    // This probe succeeds and so takes the key itself; it has to be unregistered, or a later
    // Start() in this process could not get it.
    EXPECT_TRUE(::RegisterHotKey(nullptr, 0x7002, MOD_CONTROL | MOD_NOREPEAT, VK_SNAPSHOT));
    ::UnregisterHotKey(nullptr, 0x7002);
}

TEST(CountdownIconTest, DigitsDrawnAtTheIconsSizeDifferForEachNumber) {
    for (const int size : {16, 20, 24, 32}) {
        SCOPED_TRACE(size);
        // The set is made anew for each size, so numbers are compared only with others drawn
        // equally large.
        std::set<std::vector<std::uint32_t>> seen;
        for (const wchar_t* digits : {L"1", L"2", L"3", L"10"}) {
            unique_hicon icon = MakeCountdownIcon(size, digits);
            ASSERT_TRUE(icon);
            const SIZE s = IconSize(icon.get());
            EXPECT_EQ(s.cx, size);
            EXPECT_EQ(s.cy, size);
            const std::vector<std::uint32_t> pixels = Pixels(icon.get(), size);
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
            int light = 0, background = 0;
            for (const std::uint32_t p : pixels) {
                // The mask drops the top byte and leaves the colour; each comparison adds 0 or 1
                // to its count.
                light += (p & 0xFFFFFFu) == 0xFFFFFFu;
                background += (p & 0xFFFFFFu) == 0x005AAAu;
            }
            // The limits grow with the icon: at 16 pixels, more than 8 white and more than 85 blue
            // of 256.
            EXPECT_GT(light, size / 2) << digits << ": white digits";
            EXPECT_GT(background, size * size / 3) << digits << ": on the blue square, opaque";
            seen.insert(pixels);
        }
        // Equal pixel vectors collapse into one entry, so two numbers drawn alike would leave
        // fewer than four.
        EXPECT_EQ(seen.size(), 4u) << "each number looks different";
    }
}

} // namespace
} // namespace tarnwick::tray_test
