// The overlay on a real window, driven by the mouse and key messages Windows would send it.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "capture/capture_output.h"
#include "capture/deliver_capture.h"
#include "capture/desktop_snapshot.h"
#include "capture/markup_session.h"
#include "capture/overlay.h"
#include "capture/overlay_painter.h"
#include "capture/print_job.h"
#include "core/file_naming.h"
#include "services/clipboard.h"
#include "services/file_system.h"
#include "services/message_box.h"
#include "services/message_pump.h"
#include "services/settings_store.h"
#include "services/user_settings.h"
#include "win/support/capture_test_support.h"
#include "win/support/clipboard_holder.h"

namespace tarnwick {

static std::ostream& operator<<(std::ostream& os, const PixelPoint& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}
static std::ostream& operator<<(std::ostream& os, const PointF& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

namespace {

using namespace capture_test;

class RecordingTrayMenu final : public ITrayMenu {
  public:
    void ShowTrayMenuAt(PointF screenPoint) override {
        ++calls;
        anchorAtCall = {true, screenPoint.x, screenPoint.y};
        // As the tray does: the overlay goes before the menu shows.
        overlay->Unload();
    }
    struct Anchor {
        bool fromOverlay;
        float x, y;
    } anchorAtCall{};
    int calls = 0;
    CaptureFlags* state = nullptr;
    IOverlay* overlay = nullptr;
};

// Dispatches what is queued, or nothing at all once a test has made it quiet.
class SwitchablePump final : public IMessagePump {
  public:
    void ProcessPending() override {
        if (quiet)
            ++quietCalls;
        else
            queue.ProcessPending();
    }
    int calls() const { return queue.calls; }
    QueuePump queue;
    bool quiet = false;
    int quietCalls = 0;
};

// The real snapshot, failing the test whenever an overlay is on the screen as the desktop is taken:
// it would photograph itself (the last capture's frozen desktop, its band and aids) instead of
// what the user sees.
class SnapshotWhileHidden final : public DesktopSnapshot {
  public:
    bool Take(const PixelRect& screenArea) override {
        for (HWND w = ::FindWindowExW(nullptr, nullptr, CaptureOverlay::kClassName, nullptr); w;
             w = ::FindWindowExW(nullptr, w, CaptureOverlay::kClassName, nullptr))
            if (::IsWindowVisible(w))
                ADD_FAILURE() << "the overlay is on the screen while its snapshot is taken";
        ++takes;
        return DesktopSnapshot::Take(screenArea);
    }
    int takes = 0;
};

// A registry key of this test process's own for the stored settings, gone before and after.
struct ScratchSettings {
    ScratchSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    ~ScratchSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;
    const std::wstring path = L"Software\\tarnwick-overlay-test-" + std::to_wstring(::GetCurrentProcessId());
};

LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
}

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        screen_ = {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
        screen_.right = screen_.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        screen_.bottom = screen_.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // One pattern for the whole suite: under Wine without a window manager, taking a
        // screen-sized window down costs seconds. One column short of the screen keeps it from
        // counting as a full-screen window at all.
        if (!pattern_) {
            RECT area = screen_;
            area.right -= 1;
            pattern_ = std::make_unique<PatternWindow>(area);
        }
        ASSERT_TRUE(pattern_->ok) << "the pattern never reached the screen";
        ASSERT_TRUE(pattern_->WaitOnScreen()) << "the pattern did not come back after the last overlay";

        app_.tempFolder = temp_.path();
        shell_.answer = desktop_.path();
        menu_.state = &state_;
        menu_.overlay = &overlay_;
    }
    void TearDown() override {
        overlay_.Unload();
        printWindow_.Unload();
    }

    void OpenIn(CaptureMode mode) {
        state_.SelectCaptureMode(mode);
        overlay_.Open(menu_, true);
        ASSERT_TRUE(overlay_.IsLoaded());
    }
    LRESULT Send(UINT msg, WPARAM keys, int x, int y) {
        return ::SendMessageW(overlay_.hwnd(), msg, keys, At(x, y));
    }
    // The overlay also hears the real pointer (it appears under it, for one). Parking the pointer
    // where the test's drag ends makes every such move agree with the last one the test sends.
    // Under Wine the window system reports the place the pointer left once more, a moment after the
    // move, and takes it for the pointer's place: the pointer counts as parked once it has stayed
    // put through a few rounds of messages, and is put back as often as such a report moves it.
    void ParkPointerAt(int x, int y) {
        const auto there = [&] {
            POINT p{};
            ::GetCursorPos(&p);
            return p.x == screen_.left + x && p.y == screen_.top + y;
        };
        int steady = 0;
        PumpUntil([&] {
            if (!there()) {
                ::SetCursorPos(screen_.left + x, screen_.top + y);
                steady = 0;
                return false;
            }
            return ++steady == 5;
        });
    }
    // A client point of the overlay, given in screen coordinates of the pattern.
    int X(int screenX) const { return screenX - screen_.left; }
    int Y(int screenY) const { return screenY - screen_.top; }

    static void TearDownTestSuite() { pattern_.reset(); }

    RECT screen_{};
    static inline std::unique_ptr<PatternWindow> pattern_;
    TempFolder temp_;
    TempFolder desktop_;
    FakeApplication app_;
    RecordingMessageBox messages_;
    WinFileSystem realFiles_;
    LoggingFileSystem files_{realFiles_, &log_};
    SwitchablePump pump_;
    EventLog log_;
    RecordingClipboard clipboard_{&log_};
    RecordingPrinter printer_{&log_};
    FakeShellFolders shell_;
    CaptureFlags state_;
    RecordingTrayMenu menu_;
    OutputOptions options_;
    CaptureDelivery delivery_{shell_, files_, clipboard_, messages_, app_, options_};
    PrintJob printWindow_{::GetModuleHandleW(nullptr), printer_, files_, messages_, pump_, app_};
    SnapshotWhileHidden snapshot_;
    CaptureOutput output_{snapshot_, delivery_, printWindow_};
    SystemMonitors monitors_;
    ScratchSettings scratch_;
    RegistrySettingsStore store_{scratch_.path};
    UserSettings settings_{store_, L"Tarnwick"};
    MarkupSession markup_{settings_, options_};
    CaptureOverlay overlay_{
        ::GetModuleHandleW(nullptr), state_, messages_, pump_, snapshot_, output_, monitors_, markup_};
};

TEST_F(Overlay, OpensOverTheWholeDesktopBorderlessTopmostWithoutTaskbarButton) {
    OpenIn(CaptureMode::Print);
    const HWND w = overlay_.hwnd();
    RECT r{};
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.left, screen_.left);
    EXPECT_EQ(r.top, screen_.top);
    EXPECT_EQ(r.right, screen_.right);
    EXPECT_EQ(r.bottom, screen_.bottom);
    RECT client{};
    ::GetClientRect(w, &client);
    EXPECT_EQ(client.right, screen_.right - screen_.left) << "one client pixel per screen pixel";
    const LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
    const LONG_PTR ex = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(w, GCLP_HCURSOR)),
              ::LoadCursorW(nullptr, IDC_CROSS));

    // Load: the print mode gains fileAndClipboard, the clipboard is left alone, the band starts hidden at its
    // layout place with no size.
    EXPECT_TRUE(state_.print && state_.fileAndClipboard && !state_.saveFile && !state_.copy);
    EXPECT_TRUE(clipboard_.set.empty());
    const CaptureOverlay::Band& band = overlay_.RubberBand();
    EXPECT_FALSE(band.visible);
    EXPECT_EQ(band.left, 24.0f);
    EXPECT_EQ(band.top, 15.0f);
    EXPECT_EQ(band.width, 0.0f);
    EXPECT_EQ(band.height, 0.0f);
    EXPECT_GE(pump_.calls(), 2) << "messages processed before the snapshot and after the focus";
}

TEST_F(Overlay, PressingTheRightButtonHandsOverToTheTrayMenuAtThePointer) {
    ParkPointerAt(321, 123);
    OpenIn(CaptureMode::Jpg);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, X(321), Y(123));
    EXPECT_EQ(menu_.calls, 1);
    EXPECT_TRUE(menu_.anchorAtCall.fromOverlay);
    EXPECT_EQ(menu_.anchorAtCall.x, 321.0f);
    EXPECT_EQ(menu_.anchorAtCall.y, 123.0f);
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_TRUE(clipboard_.set.empty());
    // Nothing was delivered, so nothing was reset either.
    EXPECT_TRUE(state_.saveFile);
}

TEST_F(Overlay, RightReleaseAndRightOnlyMovesDoNothing) {
    ParkPointerAt(140, 120);
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 140, 120);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 400, 400);
    Send(WM_RBUTTONUP, 0, 400, 400);
    EXPECT_TRUE(overlay_.IsLoaded());
    EXPECT_EQ(overlay_.Selection().currentX, 140.0f);
    EXPECT_EQ(overlay_.RubberBand().width, 40.0f);
    EXPECT_EQ(overlay_.RubberBand().height, 20.0f);
}

TEST_F(Overlay, EscapeAbandonsTheCaptureWithoutResettingTheFlags) {
    ParkPointerAt(200, 200);
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200, 200);
    ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_TRUE(clipboard_.set.empty());
    EXPECT_TRUE(state_.copy);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(Overlay, StaysTopmostThroughTheWholeDrag) {
    ParkPointerAt(200, 200);
    OpenIn(CaptureMode::Copy);
    const auto topmost = [&] {
        return (::GetWindowLongPtrW(overlay_.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    };
    ASSERT_TRUE(topmost());
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    EXPECT_TRUE(topmost()) << "a press must not let other programs' always-on-top windows over the band";
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200, 200);
    Send(WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, 200, 200);
    EXPECT_TRUE(topmost());
}

// A desktop that cannot be read, as a locked or secure desktop is: this machine has none.
class UnreadableSnapshot final : public DesktopSnapshot {
  public:
    bool Take(const PixelRect&) override {
        ++takes;
        return false;
    }
    int takes = 0;
};

TEST_F(Overlay, AScreenThatCannotBeReadIsReportedAndEndsTheCapture) {
    UnreadableSnapshot unreadable;
    CaptureOutput output(unreadable, delivery_, printWindow_);
    CaptureOverlay overlay(::GetModuleHandleW(nullptr), state_, messages_, pump_, unreadable, output,
                           monitors_, markup_);
    state_.SelectCaptureMode(CaptureMode::Copy);
    overlay.Open(menu_, true);
    EXPECT_EQ(unreadable.takes, 1);
    EXPECT_FALSE(overlay.IsLoaded());
    EXPECT_FALSE(overlay.IsCapturing());
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0],
              (ShownMessage{L"The screen could not be captured.", MessageIcon::None, L""}));
    EXPECT_TRUE(clipboard_.set.empty());
}

TEST_F(Overlay, ACaptureUnderDeliveryIsNeitherRedirectedNorJoinedByAnother) {
    // The print mode's first message ("Desktop Directory NOT found") lets the tray run: the user
    // presses the icon in another mode meanwhile.
    shell_.answer.reset();
    bool nestedOpenLoaded = false;
    bool capturingInside = false;
    messages_.onShow = [&] {
        if (!messages_.onShow)
            return;
        state_.SelectCaptureMode(CaptureMode::Jpg);
        overlay_.Open(menu_, true);
        nestedOpenLoaded = overlay_.IsLoaded() && ::IsWindowVisible(overlay_.hwnd());
        capturingInside = overlay_.IsCapturing();
    };
    ParkPointerAt(60, 40);
    OpenIn(CaptureMode::Print);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 60, 40);
    Send(WM_LBUTTONUP, 0, 60, 40);
    messages_.onShow = nullptr;

    EXPECT_FALSE(nestedOpenLoaded) << "no second capture inside the first one's delivery";
    EXPECT_TRUE(capturingInside);
    EXPECT_FALSE(overlay_.IsCapturing());
    ASSERT_EQ(printer_.drawn.size(), 1u) << "the capture is printed as the release found it";
    EXPECT_EQ(printer_.drawn[0].width, 40);
    EXPECT_FALSE(FileExists(TempPrintFile(temp_.path()))) << "and its print file does not stay behind";
    ASSERT_EQ(clipboard_.set.size(), 1u);
}

TEST_F(Overlay, AClipboardHeldByAnotherProgramNeitherDelaysNorSpoilsACaptureThatDoesNotUseIt) {
    // The real clipboard, held open by another program for the whole case.
    clipboard_test::ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    WinClipboard realClipboard;
    CaptureDelivery delivery{shell_, files_, realClipboard, messages_, app_, options_};
    CaptureOutput output(snapshot_, delivery, printWindow_);
    CaptureOverlay overlay(::GetModuleHandleW(nullptr), state_, messages_, pump_, snapshot_, output,
                           monitors_, markup_);
    ParkPointerAt(140, 120);
    state_.SelectCaptureMode(CaptureMode::Jpg);
    overlay.Open(menu_, true);
    ASSERT_TRUE(overlay.IsLoaded()) << "the overlay opens without the clipboard";
    const HWND w = overlay.hwnd();
    ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    ::SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, At(140, 120));
    ::SendMessageW(w, WM_LBUTTONUP, 0, At(140, 120));
    EXPECT_FALSE(overlay.IsLoaded());
    EXPECT_TRUE(messages_.shown.empty()) << "a saved capture has no use for the clipboard";
    EXPECT_TRUE(FileExists(desktop_ / L"Tarnwick.jpg"));

    // The copy mode needs it: after the retries, it says so.
    state_.SelectCaptureMode(CaptureMode::Copy);
    overlay.Open(menu_, true);
    ASSERT_TRUE(overlay.IsLoaded());
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(140, 120));
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONUP, 0, At(140, 120));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, L"Failed to put the picture on the clipboard.");
    holder.LetGo();
}

struct Drag {
    const char* name;
    UINT down, up;
    WPARAM held;
    POINT press;
    std::vector<std::pair<WPARAM, POINT>> moves;
    bool pressFirst;
    // The delivered capture: its place on the screen and size; width 0 when nothing is delivered.
    RECT delivered;
};

class OverlayDrags : public Overlay, public ::testing::WithParamInterface<Drag> {};

TEST_P(OverlayDrags, DeliverExactlyTheBandedPixelsOrNothing) {
    const Drag& d = GetParam();
    POINT end = d.press;
    for (const auto& [keys, at] : d.moves)
        if (keys != MK_RBUTTON)
            end = at;
    ParkPointerAt(X(end.x), Y(end.y));
    OpenIn(CaptureMode::Copy);
    POINT last = d.press;
    if (d.pressFirst)
        Send(d.down, d.held, X(d.press.x), Y(d.press.y));
    for (const auto& [keys, at] : d.moves) {
        Send(WM_MOUSEMOVE, keys, X(at.x), Y(at.y));
        last = at;
    }
    Send(d.up, 0, X(last.x), Y(last.y));

    EXPECT_FALSE(overlay_.IsLoaded()) << "every release that is not the right one ends the capture";
    const int w = d.delivered.right - d.delivered.left, h = d.delivered.bottom - d.delivered.top;
    if (w == 0) {
        EXPECT_TRUE(clipboard_.set.empty());
        EXPECT_TRUE(state_.copy) << "an abandoned capture resets no flag";
        return;
    }
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(got.at(x, y), PatternAt(d.delivered.left + x, d.delivered.top + y)) << x << "," << y;
    EXPECT_FALSE(state_.copy || state_.saveFile || state_.fileAndClipboard || state_.print);
    EXPECT_TRUE(messages_.shown.empty());
}

constexpr UINT kLDown = WM_LBUTTONDOWN, kLUp = WM_LBUTTONUP, kMDown = WM_MBUTTONDOWN, kMUp = WM_MBUTTONUP;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Mouse, OverlayDrags,
    ::testing::Values(
        //   name                       down    up     held        press        moves                                            press? delivered
        Drag{"right_and_down",          kLDown, kLUp,  MK_LBUTTON, {100, 100},  {{MK_LBUTTON, {150, 130}}},                      true,  {100, 100, 150, 130}},
        Drag{"left_and_up",             kLDown, kLUp,  MK_LBUTTON, {300, 200},  {{MK_LBUTTON, {260, 180}}, {MK_LBUTTON, {240, 170}}}, true, {240, 170, 300, 200}},
        Drag{"two_by_two",              kLDown, kLUp,  MK_LBUTTON, {10, 10},    {{MK_LBUTTON, {12, 12}}},                        true,  {10, 10, 12, 12}},
        // With the left button these are clicks, which take the window under the pointer (see
        // AClickTakesTheRectangleUnderThePointer); with the middle one they are too small a band.
        Drag{"one_pixel_wide",          kMDown, kMUp,  MK_MBUTTON, {10, 10},    {{MK_MBUTTON, {11, 40}}},                        true,  {}},
        Drag{"one_pixel_high",          kMDown, kMUp,  MK_MBUTTON, {10, 10},    {{MK_MBUTTON, {60, 9}}},                         true,  {}},
        Drag{"press_and_release",       kMDown, kMUp,  MK_MBUTTON, {10, 10},    {},                                              true,  {}},
        Drag{"release_without_press",   kLDown, kLUp,  MK_LBUTTON, {90, 90},    {{0, {90, 90}}},                                 false, {}},
        Drag{"middle_button",           kMDown, kMUp,  MK_MBUTTON, {400, 300},  {{MK_MBUTTON, {420, 310}}},                      true,  {400, 300, 420, 310}},
        Drag{"right_only_move_ignored", kLDown, kLUp,  MK_LBUTTON, {100, 100},  {{MK_LBUTTON, {130, 120}}, {MK_RBUTTON, {300, 300}}}, true, {100, 100, 130, 120}},
        Drag{"to_the_last_pixel",       kLDown, kLUp,  MK_LBUTTON, {1000, 740}, {{MK_LBUTTON, {1023, 767}}},                     true,  {1000, 740, 1023, 767}}),
    [](const ::testing::TestParamInfo<Drag>& info) { return std::string(info.param.name); });
// clang-format on

// The test's own windows are never listed (they are the program's own, as the overlay is), so over
// the pattern a click takes the monitor under the pointer, as over the bare desktop.
TEST_F(Overlay, AClickTakesTheRectangleUnderThePointerAsADragOverItWould) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, POINT>> inputs; // a message (or a key) and where
    };
    const POINT at{40, 30};
    const Case cases[] = {
        {"press_and_release", {{WM_LBUTTONDOWN, at}, {WM_LBUTTONUP, at}}},
        {"a_one_pixel_band", {{WM_LBUTTONDOWN, at}, {WM_MOUSEMOVE, {41, 60}}, {WM_LBUTTONUP, {41, 60}}}},
        {"enter_twice_without_moving", {{VK_RETURN, at}, {VK_RETURN, at}}},
        {"space_twice_without_moving", {{VK_SPACE, at}, {VK_SPACE, at}}},
    };
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetMonitorInfoW(
        ::MonitorFromPoint({screen_.left + at.x, screen_.top + at.y}, MONITOR_DEFAULTTONEAREST), &info));
    const RECT monitor = info.rcMonitor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard_.set.clear();
        ParkPointerAt(X(screen_.left + at.x), Y(screen_.top + at.y));
        OpenIn(CaptureMode::Copy);
        PumpUntil([&] { return !overlay_.Scene().pick.IsEmpty(); });
        ASSERT_EQ(overlay_.Scene().pick,
                  (PixelRect{monitor.left - screen_.left, monitor.top - screen_.top,
                             monitor.right - screen_.left, monitor.bottom - screen_.top}))
            << "outlined once the windows are listed";
        EXPECT_EQ(overlay_.Scene().labelText,
                  SizeLabelText(monitor.right - monitor.left, monitor.bottom - monitor.top));
        for (const auto& [what, where] : c.inputs) {
            if (what == VK_RETURN || what == VK_SPACE)
                ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, what, 1);
            else
                Send(what, what == WM_LBUTTONUP ? 0 : MK_LBUTTON, where.x, where.y);
        }
        EXPECT_FALSE(overlay_.IsLoaded());
        ASSERT_EQ(clipboard_.set.size(), 1u);
        const Pixels& got = clipboard_.set[0];
        ASSERT_EQ(got.width, monitor.right - monitor.left);
        ASSERT_EQ(got.height, monitor.bottom - monitor.top);
        // The pattern covers all but the screen's last column.
        for (int y = 0; y < got.height; y += 7)
            for (int x = 0; x < got.width - 1; x += 5)
                ASSERT_EQ(got.at(x, y), PatternAt(monitor.left + x, monitor.top + y)) << x << "," << y;
        EXPECT_FALSE(state_.copy) << "delivered as a drag's capture is, flags reset";
    }
    // A band begun outlines no window any more: the band is what the label measures.
    ParkPointerAt(X(screen_.left + at.x), Y(screen_.top + at.y));
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, at.x, at.y);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90, 70);
    EXPECT_TRUE(overlay_.Scene().pick.IsEmpty());
    EXPECT_EQ(overlay_.Scene().labelText, SizeLabelText(50, 40));
    ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(overlay_.IsLoaded()) << "Esc still abandons";
}

// A desktop of made-up windows for the overlay to list: kCount handles, of which two are listed,
// one near the top of the Z-order and one below it, which only the last question finds. Each
// question records what the overlay showed then, and may make real input at a given question, as
// a hand moving while the windows are listed.
class MadeUpWindows final : public IWindowQuestions {
  public:
    static constexpr int kCount = 40;
    static constexpr int kTopIndex = 3;
    static constexpr PixelRect kTop{100, 80, 300, 220};  // client pixels
    static constexpr PixelRect kBelow{60, 50, 500, 400}; // holds kTop

    bool TopLevelWindows(std::vector<HWND>& topFirst) override {
        ++listings;
        // Never real handles: the overlay asks nothing of them but these questions.
        for (int i = 1; i <= kCount; ++i)
            topFirst.push_back(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(i)));
        return true;
    }
    PixelRect ListedBounds(HWND window, const PixelRect& virtualScreen) override {
        ++asked;
        pointerAtAsk.push_back(overlay->Aids().pointer);
        pickAtAsk.push_back(overlay->Scene().pick);
        if (asked == inputAt && input)
            input();
        const auto index = static_cast<int>(reinterpret_cast<std::uintptr_t>(window));
        const PixelRect* r = index == kTopIndex ? &kTop : index == kCount ? &kBelow : nullptr;
        if (!r)
            return {};
        return {virtualScreen.left + r->left, virtualScreen.top + r->top, virtualScreen.left + r->right,
                virtualScreen.top + r->bottom};
    }

    const CaptureOverlay* overlay = nullptr;
    int listings = 0;
    int asked = 0;
    std::vector<PixelPoint> pointerAtAsk;
    std::vector<PixelRect> pickAtAsk;
    int inputAt = 0;
    std::function<void()> input;
};

// A key pressed and let go through the system's input, as the keyboard would: queued as input,
// unlike a posted or sent key message.
void PressKey(WORD key) {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(::SendInput(2, keys, sizeof keys[0]), 2u);
}

// The overlay over the made-up windows, opened with the message processing quiet, so nothing of
// the listing runs until the test pumps.
class OverlayListing : public Overlay {
  protected:
    static constexpr PixelPoint kInside{150, 120}; // in both windows: the top one is taken
    static constexpr PixelPoint kBelowOnly{450, 350};

    void SetUp() override {
        Overlay::SetUp();
        windows_.overlay = &listing_;
    }
    void TearDown() override {
        listing_.Unload();
        Overlay::TearDown();
    }
    void Open() {
        state_.SelectCaptureMode(CaptureMode::Copy);
        listing_.Open(menu_, true);
        ASSERT_TRUE(listing_.IsLoaded());
    }
    void OpenQuiet() {
        ParkPointerAt(kInside.x, kInside.y);
        pump_.quiet = true;
        Open();
        ASSERT_EQ(windows_.listings, 1);
        ASSERT_EQ(windows_.asked, 0) << "nothing asked before the queue is looked at";
    }
    MadeUpWindows windows_;
    CaptureOverlay listing_{::GetModuleHandleW(nullptr),
                            state_,
                            messages_,
                            pump_,
                            snapshot_,
                            output_,
                            monitors_,
                            markup_,
                            &windows_};
};

TEST_F(OverlayListing, InputWaitingIsHandledBeforeTheNextWindowIsAskedAboutAndNothingIsOutlinedUntilTheEnd) {
    OpenQuiet();
    ::SendMessageW(listing_.hwnd(), WM_MOUSEMOVE, 0, At(kInside.x, kInside.y));
    EXPECT_TRUE(listing_.Scene().pick.IsEmpty()) << "nothing outlined before the list";
    pump_.quiet = false;
    // An arrow key moves the pointer one pixel, as a move would.
    windows_.inputAt = 5;
    windows_.input = [] { PressKey(VK_RIGHT); };
    PumpUntil([&] { return !listing_.Scene().pick.IsEmpty(); });
    ASSERT_EQ(windows_.asked, MadeUpWindows::kCount);
    EXPECT_EQ(windows_.pointerAtAsk[4], kInside);
    EXPECT_EQ(windows_.pointerAtAsk[5], (PixelPoint{kInside.x + 1, kInside.y}))
        << "the key came in while the fifth window was asked about, and was handled before the sixth";
    for (int i = 0; i < MadeUpWindows::kCount; ++i)
        EXPECT_TRUE(windows_.pickAtAsk[static_cast<std::size_t>(i)].IsEmpty())
            << "outlined at question " << i;
    EXPECT_EQ(listing_.Scene().pick, MadeUpWindows::kTop) << "the window on top, as the Z-order has it";
    EXPECT_EQ(listing_.Scene().labelText,
              SizeLabelText(MadeUpWindows::kTop.Width(), MadeUpWindows::kTop.Height()));
    ::SendMessageW(listing_.hwnd(), WM_MOUSEMOVE, 0, At(kBelowOnly.x, kBelowOnly.y));
    EXPECT_EQ(listing_.Scene().pick, MadeUpWindows::kBelow) << "the last window asked about is listed too";
}

TEST_F(OverlayListing, APressBeforeTheListIsCompleteTakesTheWindowTheListHolds) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, WPARAM>> inputs; // a message and its wParam, at the pointer
    };
    const Case cases[] = {
        {"a_click", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
        {"enter_twice", {{WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_RETURN}}},
        {"space_twice", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYDOWN, VK_SPACE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows_.listings = 0;
        windows_.asked = 0;
        clipboard_.set.clear();
        OpenQuiet();
        pump_.quiet = false;
        for (const auto& [msg, wParam] : c.inputs)
            ::SendMessageW(listing_.hwnd(), msg, wParam, msg == WM_KEYDOWN ? 1 : At(kInside.x, kInside.y));
        EXPECT_EQ(windows_.asked, MadeUpWindows::kCount) << "the rest asked at the press";
        EXPECT_FALSE(listing_.IsLoaded());
        ASSERT_EQ(clipboard_.set.size(), 1u);
        const Pixels& got = clipboard_.set[0];
        ASSERT_EQ(got.width, MadeUpWindows::kTop.Width()) << "the window the list holds, not the monitor";
        ASSERT_EQ(got.height, MadeUpWindows::kTop.Height());
        for (int y = 0; y < got.height; y += 7)
            for (int x = 0; x < got.width; x += 5)
                ASSERT_EQ(got.at(x, y), PatternAt(screen_.left + MadeUpWindows::kTop.left + x,
                                                  screen_.top + MadeUpWindows::kTop.top + y));
        // The slice left in the queue comes to an overlay whose capture has ended.
        QueuePump().ProcessPending();
        EXPECT_EQ(windows_.asked, MadeUpWindows::kCount);
        EXPECT_EQ(clipboard_.set.size(), 1u);
    }
}

TEST_F(OverlayListing, EscWhileListingDropsTheRestAndTheNextCaptureListsAfresh) {
    OpenQuiet();
    pump_.quiet = false;
    windows_.inputAt = 5;
    windows_.input = [] { PressKey(VK_ESCAPE); };
    PumpUntil([&] { return !listing_.IsLoaded(); });
    ASSERT_FALSE(listing_.IsLoaded());
    QueuePump().ProcessPending();
    EXPECT_EQ(windows_.asked, 5) << "no window asked about after the capture ended";
    windows_.input = nullptr;
    Open();
    PumpUntil([&] { return !listing_.Scene().pick.IsEmpty(); });
    EXPECT_EQ(windows_.listings, 2);
    EXPECT_EQ(windows_.asked, 5 + MadeUpWindows::kCount) << "all of them again";
    EXPECT_EQ(listing_.Scene().pick, MadeUpWindows::kTop);
}

TEST_F(Overlay, CPutsTheColourUnderThePointerOnTheClipboardAsTextAndEndsTheCapture) {
    struct Observer final : IDeliveryObserver {
        void Delivered(const DeliveryReport& report) override { reports.push_back(report); }
        std::vector<DeliveryReport> reports;
    } observer;
    output_.SetObserver(&observer);
    for (const POINT at : {POINT{37, 91}, POINT{500, 20}}) {
        clipboard_.texts.clear();
        ParkPointerAt(at.x, at.y);
        OpenIn(CaptureMode::Copy);
        ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, 'C', 1);
        EXPECT_FALSE(overlay_.IsLoaded());
        const std::uint32_t p = PatternAt(screen_.left + at.x, screen_.top + at.y);
        const std::wstring expected =
            ColourText(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                       static_cast<std::uint8_t>(p));
        EXPECT_EQ(clipboard_.texts, std::vector<std::wstring>{expected}) << "the magnifier's pixel";
        EXPECT_TRUE(clipboard_.set.empty()) << "no picture";
        ASSERT_FALSE(observer.reports.empty());
        EXPECT_EQ(observer.reports.back().copiedColour, expected) << "for the balloon";
        EXPECT_TRUE(observer.reports.back().region.IsEmpty()) << "no region to capture again";
    }
    // A clipboard that stays held: said, and no balloon.
    clipboard_.setResult = false;
    observer.reports.clear();
    ParkPointerAt(37, 91);
    OpenIn(CaptureMode::Copy);
    ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, 'C', 1);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text.rfind(L"Failed to put the colour #", 0), 0u);
    EXPECT_TRUE(observer.reports.empty());
    output_.SetObserver(nullptr);
}

TEST_F(Overlay, EachOpeningStartsFromTheLayoutWithAFreshSnapshot) {
    ParkPointerAt(90, 80);
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90, 80);
    Send(WM_LBUTTONUP, 0, 90, 80);
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const long gdiAfterFirst = g_liveHandles.gdi;

    OpenIn(CaptureMode::Copy);
    const SelectionRect& s = overlay_.Selection();
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(s.bandLeft, 24.0f);
    EXPECT_EQ(s.bandTop, 15.0f);
    EXPECT_EQ(s.bandWidth, 0.0f);
    EXPECT_FALSE(overlay_.RubberBand().visible);
    overlay_.Unload();
    EXPECT_EQ(g_liveHandles.gdi, gdiAfterFirst) << "an unloaded overlay holds no GDI object";
}

// The window is kept, hidden, between captures; hidden it must mean no capture to everything that
// asks (the tray, and a harness that looks for a shown full-screen window), and the next opening
// must come back above every topmost window, as a new window would.
TEST_F(Overlay, BetweenCapturesTheWindowIsHiddenAndTheNextOpeningComesBackOnTop) {
    ParkPointerAt(90, 80);
    const long gdiIdle = g_liveHandles.gdi;
    OpenIn(CaptureMode::Copy);
    const HWND first = overlay_.hwnd();
    overlay_.Unload();
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_FALSE(overlay_.IsCapturing());
    EXPECT_FALSE(::IsWindowVisible(first)) << "nothing of the capture stays on the screen";
    EXPECT_EQ(g_liveHandles.gdi, gdiIdle) << "the snapshot goes with the capture";
    overlay_.Unload();
    EXPECT_FALSE(overlay_.IsLoaded()) << "a second unload changes nothing";

    // Another always-on-top window, made while the overlay was hidden. It shows other pixels than
    // the pattern under it, so a snapshot kept from the last capture shows too.
    const auto covering = [](int x, int y) { return ~PatternAt(x, y) & 0xFFFFFFu; };
    PatternWindow other({screen_.left, screen_.top, screen_.left + 200, screen_.top + 100}, covering);
    ASSERT_TRUE(other.ok);
    ::SetWindowPos(other.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const int takesBefore = snapshot_.takes;
    OpenIn(CaptureMode::Copy);
    EXPECT_EQ(snapshot_.takes, takesBefore + 1) << "each opening takes the desktop anew";
    EXPECT_EQ(overlay_.hwnd(), first) << "the same window, shown again";
    EXPECT_TRUE(::IsWindowVisible(first));
    HWND above = first;
    int over = 0;
    while ((above = ::GetWindow(above, GW_HWNDPREV)) != nullptr)
        over += above == other.hwnd();
    EXPECT_EQ(over, 0) << "the topmost window made meanwhile must not stay above the frozen desktop";
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90, 80);
    Send(WM_LBUTTONUP, 0, 90, 80);
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, 40);
    ASSERT_EQ(got.height, 30);
    int stale = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            stale += got.at(x, y) != covering(screen_.left + 50 + x, screen_.top + 50 + y);
    EXPECT_EQ(stale, 0) << "the kept window's snapshot is taken anew, and not of the window itself: it holds "
                           "the window that covers the pattern now";

    // A window destroyed with a capture open (the system closing it) ends that capture; the next
    // opening makes a new one.
    OpenIn(CaptureMode::Copy);
    ::DestroyWindow(overlay_.hwnd());
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_FALSE(overlay_.IsCapturing());
    EXPECT_EQ(g_liveHandles.gdi, gdiIdle);
    OpenIn(CaptureMode::Copy);
    EXPECT_TRUE(::IsWindowVisible(overlay_.hwnd()));
}

// The kept window between captures, and the hidden one of a capture under delivery, still receive
// what other programs post or send to them (automation and accessibility tools do).
TEST_F(Overlay, AHiddenOverlayIgnoresPostedAndSentInput) {
    ParkPointerAt(90, 80);
    OpenIn(CaptureMode::Copy);
    const HWND w = overlay_.hwnd();
    overlay_.Unload();
    ASSERT_FALSE(::IsWindowVisible(w));
    const auto press = [&](auto deliver) {
        deliver(WM_RBUTTONDOWN, MK_RBUTTON, At(50, 50));
        deliver(WM_LBUTTONDOWN, MK_LBUTTON, At(60, 60));
        deliver(WM_MOUSEMOVE, MK_LBUTTON, At(160, 160));
        deliver(WM_KEYDOWN, VK_RETURN, 0);
        deliver(WM_KEYDOWN, VK_RIGHT, 0);
        deliver(WM_LBUTTONUP, 0, At(160, 160));
    };
    press([&](UINT msg, WPARAM wp, LPARAM lp) { ::PostMessageW(w, msg, wp, lp); });
    PumpUntil([&] {
        MSG m;
        return !::PeekMessageW(&m, w, 0, 0, PM_NOREMOVE);
    });
    press([&](UINT msg, WPARAM wp, LPARAM lp) { ::SendMessageW(w, msg, wp, lp); });
    EXPECT_EQ(menu_.calls, 0) << "no capture, so no menu to hand over to";
    EXPECT_NE(::GetCapture(), w) << "an invisible window must not hold the mouse";
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_TRUE(clipboard_.set.empty());

    // Hidden for its delivery: a right press sent from inside the delivery's message box neither
    // opens the menu nor ends the capture under way.
    shell_.answer.reset();
    messages_.onShow = [&] {
        ::SendMessageW(overlay_.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, At(40, 40));
        ::SendMessageW(overlay_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(40, 40));
    };
    ParkPointerAt(60, 40);
    OpenIn(CaptureMode::Print);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 60, 40);
    Send(WM_LBUTTONUP, 0, 60, 40);
    messages_.onShow = nullptr;
    EXPECT_EQ(menu_.calls, 0);
    EXPECT_NE(::GetCapture(), w);
    ASSERT_EQ(printer_.drawn.size(), 1u) << "the capture is printed as its release found it";
    EXPECT_EQ(printer_.drawn[0].width, 40);
}

// Stands in for the screen and notes, at every snapshot, whether the overlay was on it.
class WatchedSnapshot final : public DesktopSnapshot {
  public:
    bool Take(const PixelRect& area) override {
        ++takes;
        overlayShownAtTake = overlayShownAtTake || (overlay && ::IsWindowVisible(*overlay));
        return DesktopSnapshot::Take(area);
    }
    int takes = 0;
    bool overlayShownAtTake = false;
    const HWND* overlay = nullptr;
};

// Runs `inside` once, the first time messages are processed after it is set.
class HookedPump final : public IMessagePump {
  public:
    void ProcessPending() override {
        if (auto run = std::exchange(inside, nullptr))
            run();
        queue.ProcessPending();
    }
    std::function<void()> inside;
    QueuePump queue;
};

TEST_F(Overlay, ACaptureOpenedAgainInsideLoadIsLeftToItselfByTheOuterLoad) {
    WatchedSnapshot snapshot;
    HookedPump pump;
    CaptureOutput output(snapshot, delivery_, printWindow_);
    CaptureOverlay overlay(::GetModuleHandleW(nullptr), state_, messages_, pump, snapshot, output, monitors_,
                           markup_);
    HWND window = nullptr;
    snapshot.overlay = &window;
    menu_.overlay = &overlay;
    ParkPointerAt(140, 120);
    // Inside the first Load's message processing: a right press ends that capture (the tray menu),
    // and a mode command of the menu opens the next one at once.
    pump.inside = [&] {
        window = overlay.hwnd();
        overlay.Unload();
        state_.SelectCaptureMode(CaptureMode::Copy);
        overlay.Open(menu_, false);
    };
    state_.SelectCaptureMode(CaptureMode::Jpg);
    overlay.Open(menu_, true);

    EXPECT_EQ(snapshot.takes, 1) << "one snapshot: the second capture's; the first one's Load stops";
    EXPECT_FALSE(snapshot.overlayShownAtTake) << "no snapshot of the overlay itself";
    ASSERT_TRUE(overlay.IsLoaded());
    EXPECT_TRUE(::IsWindowVisible(overlay.hwnd()));
    EXPECT_TRUE(state_.copy) << "the capture open is the second one, in its mode";
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(140, 120));
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONUP, 0, At(140, 120));
    ASSERT_EQ(clipboard_.set.size(), 1u);
    int wrong = 0;
    for (int y = 0; y < clipboard_.set[0].height; ++y)
        for (int x = 0; x < clipboard_.set[0].width; ++x)
            wrong += clipboard_.set[0].at(x, y) != PatternAt(screen_.left + 100 + x, screen_.top + 100 + y);
    EXPECT_EQ(wrong, 0) << "the desktop as it was, without the overlay or its aids";
}

TEST_F(Overlay, TheBandRepaintsOnlyItsOutlines) {
    pump_.quiet = true;
    // The magnifier follows the pointer: parked where the drag ends, it stays clear of the places
    // checked below.
    ParkPointerAt(400, 300);
    OpenIn(CaptureMode::Copy);
    const HWND w = overlay_.hwnd();
    ::UpdateWindow(w);
    ASSERT_FALSE(::GetUpdateRect(w, nullptr, FALSE));

    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    // The band's first pixels take the outline of the window under the pointer away.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 101, 101);
    ::UpdateWindow(w);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 400, 300);
    unique_hrgn dirty(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetUpdateRgn(w, dirty.get(), FALSE), NULLREGION);
    for (POINT edge : {POINT{100, 100}, POINT{399, 200}, POINT{250, 299}, POINT{100, 250}})
        EXPECT_TRUE(::PtInRegion(dirty.get(), edge.x, edge.y)) << edge.x << "," << edge.y;
    for (POINT still : {POINT{250, 200}, POINT{102, 102}, POINT{700, 600}, POINT{0, 0}})
        EXPECT_FALSE(::PtInRegion(dirty.get(), still.x, still.y)) << still.x << "," << still.y;

    // Shrinking the band must repaint where the old outline was, and still not the inside.
    ::UpdateWindow(w);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 300, 250);
    ASSERT_NE(::GetUpdateRgn(w, dirty.get(), FALSE), NULLREGION);
    EXPECT_TRUE(::PtInRegion(dirty.get(), 399, 200)) << "the old right edge";
    EXPECT_TRUE(::PtInRegion(dirty.get(), 299, 200)) << "the new right edge";
    EXPECT_FALSE(::PtInRegion(dirty.get(), 200, 200));
}

TEST_F(Overlay, PaintsTheAidsOverTheSnapshotAndDeliversNoneOfThem) {
    pump_.quiet = true;
    ParkPointerAt(200, 150);
    OpenIn(CaptureMode::Copy);
    const HWND w = overlay_.hwnd();
    // Up and to the left, so the magnifier beside the pointer lies inside the band.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 600, 500);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200, 150);
    ::UpdateWindow(w);
    const auto pixel = [&](int x, int y) {
        WindowDC dc(w);
        const COLORREF c = ::GetPixel(dc.get(), x, y);
        return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const auto tone = [](int x, int y) {
        return BandToneAt(x, y) == Tone::Dark ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
    };
    for (const POINT p : {POINT{200, 300}, POINT{300, 150}, POINT{301, 150}, POINT{302, 150}, POINT{303, 150},
                          POINT{304, 150}, POINT{599, 400}, POINT{400, 150}, POINT{400, 499}})
        EXPECT_EQ(pixel(p.x, p.y), tone(p.x, p.y)) << "the band at " << p.x << "," << p.y;
    EXPECT_EQ(pixel(450, 450), PatternAt(screen_.left + 450, screen_.top + 450))
        << "inside: the frozen desktop";
    EXPECT_EQ(pixel(601, 400), PatternAt(screen_.left + 601, screen_.top + 400))
        << "outside: the frozen desktop";

    const OverlayScene& scene = overlay_.Scene();
    EXPECT_EQ(scene.labelText, SizeLabelText(400, 350));
    EXPECT_EQ(scene.label,
              PlaceSizeLabel({200, 150, 600, 500}, scene.label.Width(), scene.label.Height(),
                             {0, 0, screen_.right - screen_.left, screen_.bottom - screen_.top}));
    EXPECT_EQ(pixel(scene.label.left + 1, scene.label.top + 1), Rgb(0, 0, 0)) << "the label's box";
    ASSERT_TRUE(scene.magnifier);
    const Magnifier& m = *scene.magnifier;
    EXPECT_EQ(m.box.left, 220);
    EXPECT_EQ(m.box.top, 170);
    EXPECT_EQ(pixel(m.crosshair.left + 2, m.crosshair.top + 2),
              PatternAt(screen_.left + 200, screen_.top + 150))
        << "the pointer's pixel, enlarged";
    EXPECT_EQ(pixel(m.box.left, m.box.top), Rgb(255, 255, 255)) << "the magnifier's border";
    const std::uint32_t under = PatternAt(screen_.left + 200, screen_.top + 150);
    EXPECT_EQ(scene.position, PositionAndColourText(screen_.left + 200, screen_.top + 150,
                                                    ColourText(static_cast<std::uint8_t>(under >> 16),
                                                               static_cast<std::uint8_t>(under >> 8),
                                                               static_cast<std::uint8_t>(under))))
        << "the position and the colour of the pixel under the pointer";

    Send(WM_LBUTTONUP, 0, 200, 150);
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, 400);
    ASSERT_EQ(got.height, 350);
    int wrong = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            wrong += got.at(x, y) != PatternAt(screen_.left + 200 + x, screen_.top + 150 + y);
    EXPECT_EQ(wrong, 0) << "the delivered picture holds the snapshot only: no band, label or magnifier";
}

TEST_F(Overlay, ArrowKeysMoveThePointerOneOrTenPixelsAndSteerTheDrag) {
    ParkPointerAt(150, 130);
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 130);
    // A key as a hand presses one after another: what the window system still reports of its move
    // (under Wine its own report of the new place, and a late one of the place left) is handled
    // before the next key, as a hand gives it time to; else a report of an earlier key's place
    // comes after a later key and counts as the mouse. The test puts the pointer nowhere itself:
    // where it ends is the overlay's doing.
    const auto key = [&](WPARAM vk, bool shift) {
        BYTE keys[256]{};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, vk, 0);
        const ULONGLONG pressed = ::GetTickCount64();
        POINT last{};
        ::GetCursorPos(&last);
        int steady = 0;
        PumpUntil([&] {
            POINT now{};
            ::GetCursorPos(&now);
            steady = now.x == last.x && now.y == last.y ? steady + 1 : 0;
            last = now;
            return steady >= 5 && ::GetTickCount64() - pressed >= 100;
        });
    };
    key(VK_RIGHT, false);
    EXPECT_EQ(overlay_.Selection().currentX, 151.0f);
    key(VK_DOWN, true);
    EXPECT_EQ(overlay_.Selection().currentY, 140.0f);
    key(VK_UP, false);
    key(VK_RIGHT, true);
    key(VK_LEFT, false);
    key(VK_SHIFT, false);
    POINT at{};
    ::GetCursorPos(&at);
    EXPECT_EQ(at.x, screen_.left + 160) << "the pointer itself moved";
    EXPECT_EQ(at.y, screen_.top + 139);
    EXPECT_EQ(overlay_.RubberBand().width, 60.0f);
    EXPECT_EQ(overlay_.RubberBand().height, 39.0f);
    EXPECT_EQ(overlay_.Scene().labelText, SizeLabelText(60, 39));
    Send(WM_LBUTTONUP, 0, 160, 139);
    ASSERT_EQ(clipboard_.set.size(), 1u);
    EXPECT_EQ(clipboard_.set[0].width, 60);
    EXPECT_EQ(clipboard_.set[0].height, 39);
}

TEST_F(Overlay, ALateReportOfWhereTheLastArrowKeyStartedUndoesNoStepAndTheHandAlwaysWins) {
    // Every message goes through the test's own loop below, which sees what Wine reports.
    pump_.quiet = true;
    ParkPointerAt(150, 130);
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 130);
    const auto cursor = [&] {
        POINT p{};
        ::GetCursorPos(&p);
        return PixelPoint{p.x - screen_.left, p.y - screen_.top};
    };
    // Dispatches what comes until the pointer has stayed put for five rounds of messages, or for
    // `least` ms when `until` comes first (or five seconds have passed); returns whether the
    // overlay got a mouse move at `until`.
    const auto settle = [&](std::optional<PixelPoint> until = std::nullopt, ULONGLONG least = 0) {
        const ULONGLONG start = ::GetTickCount64();
        PixelPoint last = cursor();
        int steady = 0;
        bool seen = false;
        while (::GetTickCount64() - start < 5000) {
            MSG m;
            while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                seen = seen || (m.message == WM_MOUSEMOVE && m.hwnd == overlay_.hwnd() && until &&
                                PixelPoint{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)} == *until);
                ::TranslateMessage(&m);
                ::DispatchMessageW(&m);
            }
            if (seen || (steady >= 5 && ::GetTickCount64() - start >= least))
                break;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            const PixelPoint now = cursor();
            steady = now == last ? steady + 1 : 0;
            last = now;
        }
        return seen;
    };
    // An arrow key, and Wine's late report of the place it left: the window system takes it for the
    // pointer's place and the overlay hears a mouse move there. Wine makes one by itself after some
    // moves and not after others, within milliseconds; where it did not, the test sends the
    // overlay its mouse move, as soon after the key as Wine's would come.
    const auto keyAndLateReport = [&](WPARAM vk, PixelPoint left) {
        ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, vk, 0);
        if (!settle(left, 100)) {
            // Only the mouse move: moving the pointer there would move the X pointer too, whose
            // own late report of that place, after the overlay puts the pointer back, Wine never
            // makes by itself.
            Send(WM_MOUSEMOVE, MK_LBUTTON, left.x, left.y);
        }
        settle();
    };
    // The hand on the mouse, still pressing its button: its move reported, and where the band's
    // corner is at once after that one report (a hand gets no second chance); then the pointer
    // parked there for what follows.
    const auto hand = [&](int x, int y) {
        Send(WM_MOUSEMOVE, MK_LBUTTON, x, y);
        const PointF corner{overlay_.Selection().currentX, overlay_.Selection().currentY};
        ParkPointerAt(x, y);
        Send(WM_MOUSEMOVE, MK_LBUTTON, x, y);
        return corner;
    };

    keyAndLateReport(VK_RIGHT, {150, 130});
    EXPECT_EQ(overlay_.Selection().currentX, 151.0f) << "the step stands";
    EXPECT_EQ(cursor(), (PixelPoint{151, 130})) << "the pointer is put back where the key put it";
    EXPECT_EQ(overlay_.Aids().pointer, (PixelPoint{151, 130})) << "and so is the magnifier";
    keyAndLateReport(VK_DOWN, {151, 130});
    keyAndLateReport(VK_DOWN, {151, 131});
    EXPECT_EQ(cursor(), (PixelPoint{151, 132})) << "each key one pixel from the last key's place";
    EXPECT_EQ(overlay_.Selection().currentY, 132.0f);
    EXPECT_EQ(overlay_.Scene().labelText, SizeLabelText(51, 32));

    // The hand moves back along the keys' trail, to a place an earlier key left: it is followed.
    EXPECT_EQ(hand(151, 130), (PointF{151, 130})) << "the hand wins over the keys' trail";
    EXPECT_EQ(cursor(), (PixelPoint{151, 130})) << "and the pointer stays where it put it";
    EXPECT_EQ(overlay_.Scene().labelText, SizeLabelText(51, 30));
    // The place the last key left counts as late only once: the hand going there after it is followed.
    keyAndLateReport(VK_RIGHT, {151, 130});
    EXPECT_EQ(overlay_.Selection().currentX, 152.0f);
    EXPECT_EQ(hand(151, 130), (PointF{151, 130})) << "a second report of the place just left is the hand's";
    // The hand anywhere else: from then on the keys step from where it put the pointer.
    EXPECT_EQ(hand(170, 140), (PointF{170, 140}));
    keyAndLateReport(VK_LEFT, {170, 140});
    EXPECT_EQ(cursor(), (PixelPoint{169, 140}));
    Send(WM_LBUTTONUP, 0, 169, 140);
    ASSERT_EQ(clipboard_.set.size(), 1u);
    EXPECT_EQ(clipboard_.set[0].width, 69);
    EXPECT_EQ(clipboard_.set[0].height, 40);
}

TEST_F(Overlay, ArrowKeysBeforeTheDragMoveOnlyThePointerAndTheMagnifier) {
    ParkPointerAt(0, 0);
    OpenIn(CaptureMode::Copy);
    ASSERT_TRUE(overlay_.Scene().magnifier) << "the magnifier shows from the opening";
    PumpUntil([&] { return !overlay_.Scene().pick.IsEmpty(); }); // the windows listed
    ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, VK_LEFT, 0);
    ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    POINT at{};
    ::GetCursorPos(&at);
    EXPECT_EQ(at.x, screen_.left) << "kept on the screen";
    EXPECT_EQ(at.y, screen_.top + 1);
    EXPECT_FALSE(overlay_.RubberBand().visible);
    // No band: the label measures the outlined rectangle under the pointer.
    const PixelRect pick = overlay_.Scene().pick;
    ASSERT_FALSE(pick.IsEmpty());
    EXPECT_EQ(overlay_.Scene().labelText, SizeLabelText(pick.Width(), pick.Height()));
    EXPECT_EQ(overlay_.Aids().pointer, (PixelPoint{0, 1}));
    EXPECT_EQ(overlay_.Scene().position.rfind(PositionText(screen_.left, screen_.top + 1) + L"  #", 0), 0u);
}

// A desk of monitors this machine does not have, over its one screen: a monitor at 100 % on the
// left half, and on the right half a shorter one at 200 %, with space below it that no monitor shows.
class DeskOfMonitors final : public IDisplayMonitors {
  public:
    std::vector<DisplayMonitor> List() const override { return monitors; }
    std::vector<DisplayMonitor> monitors;
};

TEST_F(Overlay, TheAidsKeepToTheMonitorUnderThePointerAtThatMonitorsDpi) {
    DeskOfMonitors desk;
    desk.monitors = {{{screen_.left, screen_.top, screen_.left + 512, screen_.top + 768}, 96},
                     {{screen_.left + 512, screen_.top, screen_.left + 1024, screen_.top + 400}, 192}};
    CaptureOverlay overlay(::GetModuleHandleW(nullptr), state_, messages_, pump_, snapshot_, output_, desk,
                           markup_);
    const auto pixel = [&](int x, int y) {
        WindowDC dc(overlay.hwnd());
        const COLORREF c = ::GetPixel(dc.get(), x, y);
        return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const auto key = [&](WPARAM vk, bool shift) {
        BYTE keys[256]{};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::SendMessageW(overlay.hwnd(), WM_KEYDOWN, vk, 1);
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        ParkPointerAt(overlay.Aids().pointer.x, overlay.Aids().pointer.y);
    };
    const AidsMetrics large = AidsAtDpi(192);
    ParkPointerAt(700, 360);
    state_.SelectCaptureMode(CaptureMode::Copy);
    overlay.Open(menu_, true);
    ASSERT_TRUE(overlay.IsLoaded());
    ASSERT_EQ(overlay.Monitors().size(), 2u);

    // On the short monitor at 200 %: twice the size, and above the pointer, since below it the
    // magnifier would reach into the space under that monitor.
    ASSERT_TRUE(overlay.Scene().magnifier);
    Magnifier m = *overlay.Scene().magnifier;
    EXPECT_EQ(m.box.Width(), large.MagnifierWidth());
    EXPECT_EQ(m.box.left, 700 + large.magnifierGap);
    EXPECT_EQ(m.box.bottom, 360 - large.magnifierGap);
    EXPECT_EQ(m.info.Height(), OverlayPainter(192).InfoHeight()) << "the position in the 200 % font";
    EXPECT_GT(m.info.Height(), OverlayPainter(96).InfoHeight());
    ::UpdateWindow(overlay.hwnd());
    for (const POINT p :
         {POINT{m.crosshair.left, m.crosshair.top}, POINT{m.crosshair.right - 1, m.crosshair.bottom - 1}})
        EXPECT_EQ(pixel(p.x, p.y), PatternAt(screen_.left + 700, screen_.top + 360))
            << "the pointer's pixel, as a square of " << large.zoom << " at " << p.x << "," << p.y;
    EXPECT_EQ(pixel(m.box.left + 1, m.box.top + 1), Rgb(255, 255, 255)) << "a border two pixels wide";

    // The arrow keys stop at the short monitor's bottom, above the space no monitor shows.
    key(VK_DOWN, true);
    key(VK_DOWN, true);
    key(VK_DOWN, true);
    key(VK_DOWN, true);
    EXPECT_EQ(overlay.Aids().pointer, (PixelPoint{700, 399}));

    // The band's dashes at 200 %, on the monitor of the pointer.
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(600, 100));
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(800, 300));
    ::UpdateWindow(overlay.hwnd());
    int wrong = 0;
    for (int x = 600; x < 800; ++x)
        wrong += pixel(x, 100) !=
                 (BandToneAt(x, 100, large.dash) == Tone::Dark ? Rgb(0, 0, 0) : Rgb(255, 255, 255));
    EXPECT_EQ(wrong, 0) << "dashes of " << large.dash << " pixels along the top edge";
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONUP, 0, At(800, 300));
    ASSERT_EQ(clipboard_.set.size(), 1u);
    EXPECT_EQ(clipboard_.set[0].width, 200);
    EXPECT_EQ(clipboard_.set[0].at(0, 0), PatternAt(screen_.left + 600, screen_.top + 100))
        << "the aids' size changes nothing of the capture";

    // A drag from the left monitor onto the short one: the label keeps to the monitor of the band's
    // corner, not the pointer's. Its corner lies a few pixels left of the seam, so the label, pushed
    // back onto the corner's monitor, ends at the seam; kept to the pointer's, it would start there.
    overlay.Open(menu_, true);
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, 0, At(505, 100));
    ::SendMessageW(overlay.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(505, 100));
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(700, 300));
    const PixelRect label = overlay.Scene().label;
    ASSERT_FALSE(label.IsEmpty());
    EXPECT_EQ(label.right, 512) << "the label on the left monitor, where the band's corner is";
    EXPECT_EQ(label.bottom, 100 - large.labelGap) << "above the band";
    overlay.Unload();

    // The left monitor at 100 %: a key towards the space under the short monitor stops at its own
    // edge, and the magnifier, its normal size again, flips to stay on it.
    overlay.Open(menu_, true);
    ParkPointerAt(505, 500);
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, 0, At(505, 500));
    key(VK_RIGHT, true);
    EXPECT_EQ(overlay.Aids().pointer, (PixelPoint{511, 500}));
    m = *overlay.Scene().magnifier;
    EXPECT_EQ(m.box.Width(), aids::kMagnifierWidth);
    EXPECT_EQ(m.box.right, 511 - aids::kMagnifierGap);
    // And a key across onto the short monitor where it shows.
    ParkPointerAt(505, 300);
    ::SendMessageW(overlay.hwnd(), WM_MOUSEMOVE, 0, At(505, 300));
    key(VK_RIGHT, true);
    EXPECT_EQ(overlay.Aids().pointer, (PixelPoint{515, 300}));
    EXPECT_EQ(overlay.Scene().magnifier->box.Width(), large.MagnifierWidth());
    overlay.Unload();
}

// One step of a capture made with the keyboard, and the mouse where it joins in.
struct Input {
    enum Kind { Key, ShiftKey, CtrlKey, HeldKey, MouseAt, LeftDown, LeftUp, CtrlLeftUp } kind;
    WPARAM vk = 0;
    POINT at{};
};
Input K(WPARAM vk) {
    return {Input::Key, vk};
}
Input ShiftK(WPARAM vk) {
    return {Input::ShiftKey, vk};
}
Input CtrlK(WPARAM vk) {
    return {Input::CtrlKey, vk};
}
// The key's auto-repeat while it is held.
Input Repeat(WPARAM vk) {
    return {Input::HeldKey, vk};
}
Input Mouse(int x, int y) {
    return {Input::MouseAt, 0, {x, y}};
}
Input Down(int x, int y) {
    return {Input::LeftDown, 0, {x, y}};
}
Input Up(int x, int y) {
    return {Input::LeftUp, 0, {x, y}};
}
// A release with Ctrl held: markup instead of the delivery.
Input CtrlUp(int x, int y) {
    return {Input::CtrlLeftUp, 0, {x, y}};
}

struct KeyboardCapture {
    const char* name;
    POINT pointer; // where the pointer is when the overlay opens
    std::vector<Input> inputs;
    // The capture delivered, as the mouse dragged between the same two pixels would deliver it;
    // width 0 when nothing is delivered.
    RECT delivered;
};

class OverlayKeyboard : public Overlay, public ::testing::WithParamInterface<KeyboardCapture> {
  protected:
    void Apply(const Input& in) {
        const auto key = [&](WPARAM vk, bool shift, bool repeat, bool ctrl = false) {
            BYTE keys[256]{};
            ::GetKeyboardState(keys);
            keys[VK_SHIFT] = shift ? 0x80 : 0;
            keys[VK_CONTROL] = ctrl ? 0x80 : 0;
            ::SetKeyboardState(keys);
            ::SendMessageW(overlay_.hwnd(), WM_KEYDOWN, vk, repeat ? (LPARAM{1} << 30) | 1 : 1);
            keys[VK_SHIFT] = 0;
            keys[VK_CONTROL] = 0;
            ::SetKeyboardState(keys);
        };
        switch (in.kind) {
        case Input::Key:
            key(in.vk, false, false);
            break;
        case Input::ShiftKey:
            key(in.vk, true, false);
            break;
        case Input::CtrlKey:
            key(in.vk, false, false, true);
            break;
        case Input::HeldKey:
            key(in.vk, false, true);
            break;
        case Input::MouseAt:
            ParkPointerAt(X(in.at.x), Y(in.at.y));
            Send(WM_MOUSEMOVE, 0, X(in.at.x), Y(in.at.y));
            break;
        case Input::LeftDown:
            Send(WM_LBUTTONDOWN, MK_LBUTTON, X(in.at.x), Y(in.at.y));
            break;
        case Input::LeftUp:
            Send(WM_LBUTTONUP, 0, X(in.at.x), Y(in.at.y));
            break;
        case Input::CtrlLeftUp:
            Send(WM_LBUTTONUP, MK_CONTROL, X(in.at.x), Y(in.at.y));
            break;
        }
        // Whatever the window system still reports of the pointer's moves, handled before the
        // next input, as a hand pressing one key after another gives it time to.
        if (overlay_.IsLoaded())
            ParkPointerAt(overlay_.Aids().pointer.x, overlay_.Aids().pointer.y);
    }
};

TEST_P(OverlayKeyboard, EnterOrSpaceSetsTheCornerAndDeliversTheBandAsTheMouseWould) {
    const KeyboardCapture& c = GetParam();
    ParkPointerAt(X(c.pointer.x), Y(c.pointer.y));
    OpenIn(CaptureMode::Copy);
    for (const Input& in : c.inputs) {
        ASSERT_TRUE(overlay_.IsLoaded()) << "the capture ended before its last input";
        Apply(in);
    }
    EXPECT_FALSE(overlay_.IsLoaded()) << "the last input ends the capture";
    const int w = c.delivered.right - c.delivered.left, h = c.delivered.bottom - c.delivered.top;
    if (w == 0) {
        EXPECT_TRUE(clipboard_.set.empty());
        EXPECT_TRUE(state_.copy) << "an abandoned capture resets no flag";
        return;
    }
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(got.at(x, y), PatternAt(c.delivered.left + x, c.delivered.top + y)) << x << "," << y;
    EXPECT_FALSE(state_.copy) << "a delivered capture resets the flags";
    EXPECT_TRUE(messages_.shown.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, OverlayKeyboard,
    ::testing::Values(
        KeyboardCapture{"enter_arrows_with_shift_enter", {200, 150},
            {K(VK_RETURN), ShiftK(VK_RIGHT), ShiftK(VK_RIGHT), ShiftK(VK_RIGHT), ShiftK(VK_DOWN), ShiftK(VK_DOWN),
             K(VK_RIGHT), K(VK_DOWN), K(VK_RETURN)},
            {200, 150, 231, 171}},
        KeyboardCapture{"space_up_and_left", {300, 200},
            {K(VK_SPACE), ShiftK(VK_LEFT), ShiftK(VK_LEFT), K(VK_UP), K(VK_UP), K(VK_UP), K(VK_SPACE)},
            {280, 197, 300, 200}},
        KeyboardCapture{"aimed_with_the_keys_before_the_first_corner", {100, 100},
            {ShiftK(VK_RIGHT), K(VK_DOWN), K(VK_RETURN), ShiftK(VK_RIGHT), ShiftK(VK_RIGHT), ShiftK(VK_DOWN),
             ShiftK(VK_DOWN), K(VK_SPACE)},
            {110, 101, 130, 121}},
        KeyboardCapture{"a_held_key_repeats_nothing", {100, 100},
            {K(VK_RETURN), Repeat(VK_RETURN), Repeat(VK_RETURN), ShiftK(VK_RIGHT), Repeat(VK_SPACE), ShiftK(VK_DOWN),
             K(VK_RETURN)},
            {100, 100, 110, 110}},
        KeyboardCapture{"the_mouse_moves_the_corner", {100, 100},
            {K(VK_RETURN), ShiftK(VK_RIGHT), Mouse(160, 140), K(VK_RETURN)},
            {100, 100, 160, 140}},
        KeyboardCapture{"the_keys_move_on_from_the_mouse", {100, 100},
            {K(VK_RETURN), Mouse(160, 140), ShiftK(VK_LEFT), K(VK_UP), K(VK_RETURN)},
            {100, 100, 150, 139}},
        KeyboardCapture{"a_mouse_press_starts_the_band_again", {100, 100},
            {K(VK_RETURN), ShiftK(VK_RIGHT), Mouse(200, 200), Down(200, 200), Mouse(240, 230), Up(240, 230)},
            {200, 200, 240, 230}},
        KeyboardCapture{"a_key_ends_a_mouse_drag", {100, 100},
            {Down(100, 100), Mouse(130, 125), K(VK_SPACE)},
            {100, 100, 130, 125}},
        KeyboardCapture{"escape_after_the_first_enter", {100, 100},
            {K(VK_RETURN), ShiftK(VK_RIGHT), ShiftK(VK_DOWN), K(VK_ESCAPE)},
            {}},
        // Markup: the band stays through it (the arrow keys move only the pointer), Enter delivers
        // it as it was released, Esc nothing.
        KeyboardCapture{"a_ctrl_release_marks_up_then_enter_delivers", {100, 100},
            {Down(100, 100), Mouse(150, 130), CtrlUp(150, 130), ShiftK(VK_RIGHT), K(VK_DOWN), K(VK_RETURN)},
            {100, 100, 150, 130}},
        KeyboardCapture{"ctrl_enter_as_the_second_corner_marks_up", {100, 100},
            {K(VK_RETURN), ShiftK(VK_RIGHT), ShiftK(VK_DOWN), CtrlK(VK_RETURN), Repeat(VK_RETURN), K(VK_RETURN)},
            {100, 100, 110, 110}},
        KeyboardCapture{"ctrl_space_as_the_second_corner_marks_up", {100, 100},
            {K(VK_SPACE), ShiftK(VK_RIGHT), ShiftK(VK_DOWN), CtrlK(VK_SPACE), Mouse(300, 300), K(VK_RETURN)},
            {100, 100, 110, 110}},
        KeyboardCapture{"escape_in_markup_delivers_nothing", {100, 100},
            {Down(100, 100), Mouse(150, 130), CtrlUp(150, 130), K('X'), K(VK_ESCAPE)},
            {}}),
    [](const ::testing::TestParamInfo<KeyboardCapture>& info) { return std::string(info.param.name); });
// clang-format on

// Markup on a real window: the band stays, the screen around it dims, the toolbar shows, a
// redaction drawn live is in the delivered picture to the pixel and nothing else of the markup is.
TEST_F(Overlay, ACtrlReleaseMarksTheBandUpAndEnterDeliversItWithItsMarksOnly) {
    pump_.quiet = true;
    ParkPointerAt(500, 400);
    OpenIn(CaptureMode::Copy);
    const HWND w = overlay_.hwnd();
    const auto pixel = [&](int x, int y) {
        WindowDC dc(w);
        const COLORREF c = ::GetPixel(dc.get(), x, y);
        return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const auto pattern = [&](int x, int y) { return PatternAt(screen_.left + x, screen_.top + y); };
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 150);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 500, 400);
    Send(WM_LBUTTONUP, MK_CONTROL, 500, 400);
    ASSERT_TRUE(overlay_.IsLoaded()) << "a Ctrl release delivers nothing yet";
    EXPECT_TRUE(clipboard_.set.empty());
    ASSERT_TRUE(markup_.IsActive());
    EXPECT_EQ(markup_.Band(), (PixelRect{200, 150, 500, 400}));
    EXPECT_FALSE(overlay_.Scene().magnifier) << "no magnifier over the marks";

    // A redaction box across the band's left edge, and a rectangle in its middle.
    Send(WM_KEYDOWN, 'X', 150, 0);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 180, 200);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 240, 260);
    Send(WM_LBUTTONUP, 0, 240, 260);
    ::UpdateWindow(w);
    for (const POINT p : {POINT{200, 200}, POINT{239, 259}, POINT{220, 230}})
        EXPECT_EQ(pixel(p.x, p.y), Rgb(0, 0, 0)) << "the redaction, live, at " << p.x << "," << p.y;
    EXPECT_EQ(pixel(300, 300), pattern(300, 300)) << "the band's pixels as they were";
    // Outside the band at half its light, also where the redaction was dragged past the band.
    for (const POINT p : {POINT{100, 100}, POINT{190, 220}, POINT{700, 600}}) {
        const std::uint32_t was = pattern(p.x, p.y), now = pixel(p.x, p.y);
        for (const int shift : {16, 8, 0}) {
            const int before = static_cast<int>((was >> shift) & 0xFF),
                      after = static_cast<int>((now >> shift) & 0xFF);
            EXPECT_NEAR(after, before / 2, 2) << "dimmed at " << p.x << "," << p.y;
        }
    }
    const MarkupToolbar& bar = markup_.Toolbar();
    EXPECT_GE(bar.box.top, 400) << "the toolbar below the band";
    const ToolbarButton& swatch = bar.buttons[kMarkToolCount];
    EXPECT_EQ(pixel((swatch.box.left + swatch.box.right) / 2, (swatch.box.top + swatch.box.bottom) / 2),
              Rgb(kMarkPalette[0].red, kMarkPalette[0].green, kMarkPalette[0].blue))
        << "the first colour's swatch";

    Send(WM_KEYDOWN, VK_RETURN, 0, 0);
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_FALSE(markup_.IsActive()) << "no mark outlives its capture";
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, 300);
    ASSERT_EQ(got.height, 250);
    int wrong = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const bool hidden = x < 40 && y >= 50 && y < 110;
            wrong += got.at(x, y) != (hidden ? Rgb(0, 0, 0) : pattern(200 + x, 150 + y));
        }
    EXPECT_EQ(wrong, 0) << "the redaction to the pixel, the rest the snapshot: no dimming, toolbar or caret";
}

TEST_F(Overlay, TheLastRegionOpensReleasedIntoMarkupAndEnterDeliversItsPixels) {
    const PixelRect off{screen_.right - 50, screen_.top + 10, screen_.right + 50, screen_.top + 60};
    EXPECT_FALSE(overlay_.OpenMarkingUp(menu_, true, off)) << "a band off today's screen";
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_EQ(snapshot_.takes, 0);

    pump_.quiet = true;
    ParkPointerAt(600, 500);
    state_.SelectCaptureMode(CaptureMode::Copy);
    ASSERT_TRUE(overlay_.OpenMarkingUp(
        menu_, true, {screen_.left + 120, screen_.top + 80, screen_.left + 420, screen_.top + 320}));
    ASSERT_TRUE(overlay_.IsLoaded());
    ASSERT_TRUE(markup_.IsActive());
    EXPECT_EQ(markup_.Band(), (PixelRect{120, 80, 420, 320}));
    EXPECT_FALSE(overlay_.Scene().magnifier) << "no aids over a band already released";
    EXPECT_TRUE(clipboard_.set.empty());
    Send(WM_KEYDOWN, VK_RETURN, 0, 0);
    EXPECT_FALSE(overlay_.IsLoaded());
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, 300);
    ASSERT_EQ(got.height, 240);
    int wrong = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            wrong += got.at(x, y) != PatternAt(screen_.left + 120 + x, screen_.top + 80 + y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Overlay, WithTheTickEveryReleaseMarksUp) {
    options_.markUp = true;
    ParkPointerAt(300, 300);
    OpenIn(CaptureMode::Copy);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 300, 300);
    Send(WM_LBUTTONUP, 0, 300, 300);
    EXPECT_TRUE(markup_.IsActive());
    EXPECT_TRUE(clipboard_.set.empty());
    // The right press opens the tray menu as elsewhere in the overlay, and ends the markup with it.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 150, 150);
    EXPECT_EQ(menu_.calls, 1);
    EXPECT_FALSE(overlay_.IsLoaded());
    EXPECT_FALSE(markup_.IsActive());
    EXPECT_TRUE(clipboard_.set.empty());
}

TEST_F(Overlay, PrintModeDeliversThenPrintsThenUnloads) {
    ParkPointerAt(296, 148);
    OpenIn(CaptureMode::Print);
    log_.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 296, 148);
    Send(WM_LBUTTONUP, 0, 296, 148);

    const EventLog expected{"clipboard set", "scale", "paint", "enddoc", "dir", "kill"};
    EXPECT_EQ(log_, expected);
    EXPECT_FALSE(overlay_.IsLoaded());
    ASSERT_EQ(printer_.drawn.size(), 1u);
    EXPECT_EQ(printer_.drawn[0].x, 100);
    EXPECT_EQ(printer_.drawn[0].y, 300);
    EXPECT_EQ(printer_.drawn[0].width, 96);
    EXPECT_EQ(printer_.drawn[0].height, 48);
    EXPECT_FALSE(FileExists(TempPrintFile(temp_.path()))) << "the printing removes its file";
    EXPECT_TRUE(state_.print && !state_.fileAndClipboard);
    EXPECT_EQ(shell_.calls, 1) << "the print mode still looks the desktop up";
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(Overlay, UnloadedFromInsideTheDeliveryDoesNotLoseThePicture) {
    // A message box of the delivery lets other events run; one of them unloads the overlay.
    shell_.answer.reset();
    messages_.onShow = [this] { overlay_.Unload(); };
    ParkPointerAt(30, 20);
    state_.SelectCaptureMode(CaptureMode::Print);
    overlay_.Open(menu_, false);
    ASSERT_TRUE(overlay_.IsLoaded());
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 30, 20);
    Send(WM_LBUTTONUP, 0, 30, 20);
    EXPECT_FALSE(overlay_.IsLoaded());
    ASSERT_EQ(clipboard_.set.size(), 1u);
    EXPECT_EQ(clipboard_.set[0].width, 20);
    EXPECT_EQ(clipboard_.set[0].at(0, 0), PatternAt(screen_.left + 10, screen_.top + 10));
    ASSERT_EQ(printer_.drawn.size(), 1u) << "the printing still runs";
}

} // namespace
} // namespace tarnwick
