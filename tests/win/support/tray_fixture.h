#pragma once
// What the tray tests share: recorders for the tray icon calls, the menu, the overlay, the message
// boxes, the shell's notification answers and a capture without the overlay, a scratch registry key,
// and a fixture that builds the tray windows over them.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/overlay_control.h"
#include "core/capture_mode.h"
#include "core/output_options.h"
#include "core/tray_logic.h"
#include "resource.h"
#include "services/message_box.h"
#include "services/message_pump.h"
#include "services/settings_store.h"
#include "services/user_settings.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/delivery_balloon.h"
#include "tray/last_delivery.h"
#include "tray/menu_window.h"
#include "tray/notification_shell.h"
#include "tray/print_screen_key.h"
#include "tray/snapshot_wait.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_choices.h"
#include "tray/tray_icon.h"
#include "tray/tray_icon_shell.h"
#include "tray/tray_services.h"
#include "tray/tray_window.h"
#include "win/support/scratch_key.h"
#include "win/support/service_fakes.h"

namespace tarnwick::tray_test {

using fakes::EventLog;
using fakes::FakeApplication;
using fakes::RecordingMessageBox;

class RecordingTrayShell final : public ITrayIconShell {
  public:
    explicit RecordingTrayShell(EventLog& log) : log_(log) {}
    struct Call {
        DWORD message;
        NOTIFYICONDATAW record;
    };
    std::vector<Call> calls;
    int Count(DWORD message) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.message == message;
        return n;
    }
    // The last call of this kind; null when there is none.
    const Call* Last(DWORD message) const {
        for (auto c = calls.rbegin(); c != calls.rend(); ++c) {
            if (c->message == message)
                return &*c;
        }
        return nullptr;
    }
    bool Notify(DWORD message, const NOTIFYICONDATAW& record) override {
        calls.push_back({message, record});
        log_.push_back(message == NIM_ADD                                    ? "icon add"
                       : message == NIM_MODIFY && (record.uFlags & NIF_INFO) ? "icon balloon"
                       : message == NIM_MODIFY                               ? "icon modify"
                       : message == NIM_SETVERSION                           ? "icon version"
                                                                             : "icon delete");
        return result;
    }
    bool PopTip() override {
        const bool popped = tipShowing;
        if (popped)
            log_.push_back("tip popped");
        tipShowing = false;
        return popped;
    }
    // What the shell answers; false as when the taskbar is not there.
    bool result = true;
    // Whether the shell's tip shows over the tray.
    bool tipShowing = false;

  private:
    EventLog& log_;
};

class RecordingMenuPlatform final : public IMenuPlatform {
  public:
    explicit RecordingMenuPlatform(EventLog& log) : log_(log) {}
    std::optional<RECT> taskbar = RECT{0, 738, 1024, 768};
    struct Track {
        HMENU menu;
        int x, y;
        HWND owner;
        bool byKeyboard;
    };
    std::vector<Track> tracks;
    // Runs while the menu is "open", as the user's choice would, or a key dispatched inside the
    // menu's loop.
    std::function<void()> whileOpen;
    // Whether a menu of the thread is open: during TrackMenu, or as a test says (another menu).
    bool open = false;
    // CloseMenu's calls; the menu of TrackMenu closes when whileOpen returns.
    int closes = 0;

    std::optional<RECT> RaiseTaskbar() override {
        log_.push_back("taskbar");
        return taskbar;
    }
    void TrackMenu(HMENU menu, int x, int y, HWND owner, bool byKeyboard) override {
        log_.push_back(byKeyboard ? "menu by keyboard" : "menu");
        tracks.push_back({menu, x, y, owner, byKeyboard});
        const bool before = open;
        open = true;
        if (whileOpen)
            whileOpen();
        open = before;
    }
    bool MenuOpen() override { return open; }
    void CloseMenu() override {
        ++closes;
        log_.push_back("menu closed by the program");
    }
    // How many more times a closed menu's fade is seen on the screen.
    int fadeLooks = 0;
    int fadeChecks = 0;
    bool MenuFadeShowing() override {
        ++fadeChecks;
        if (fadeLooks <= 0) {
            if (fadeGoneAt == 0)
                fadeGoneAt = ::GetTickCount64();
            return false;
        }
        --fadeLooks;
        return true;
    }
    ULONGLONG fadeGoneAt = 0; // when a look first found no fade

  private:
    EventLog& log_;
};

class FakeOverlay final : public IOverlay {
  public:
    explicit FakeOverlay(EventLog& log) : log_(log) {}
    std::vector<bool> opens;       // the focusAndProcessMessages of each Open
    std::vector<ITrayMenu*> menus; // the menu each Open was given
    bool loaded = false;
    std::vector<ULONGLONG> openedAt;
    void Open(ITrayMenu& menu, bool focusAndProcessMessages) override {
        opens.push_back(focusAndProcessMessages);
        openedAt.push_back(::GetTickCount64());
        menus.push_back(&menu);
        loaded = true;
        log_.push_back(focusAndProcessMessages ? "overlay open focused" : "overlay open");
    }
    bool OpenMarkingUp(ITrayMenu& menu, bool focusAndProcessMessages, const PixelRect& screenRect) override {
        markedUp.push_back(screenRect);
        Open(menu, focusAndProcessMessages);
        return true;
    }
    std::vector<PixelRect> markedUp; // the rectangle of each OpenMarkingUp
    void Unload() override {
        loaded = false;
        log_.push_back("overlay unload");
    }
    bool IsLoaded() const override { return loaded; }
    bool IsCapturing() const override { return loaded || delivering; }
    bool delivering = false; // as from a release to the end of its delivery

  private:
    EventLog& log_;
};

// The shell's side of the notifications: a chosen answer to "may the user be told now", and every
// folder asked for, which it does not open.
class RecordingNotificationShell final : public INotificationShell {
  public:
    explicit RecordingNotificationShell(EventLog& log) : log_(log) {}
    bool takesNotifications = true;
    ShowResult showResult = ShowResult::Shown;
    std::vector<std::vector<std::wstring>> shown; // the paths of each folder asked for, in order
    bool UserTakesNotifications() override { return takesNotifications; }
    ShowResult ShowInFolder(const std::vector<std::wstring>& paths) override {
        shown.push_back(paths);
        log_.push_back("show in folder");
        return showResult;
    }

  private:
    EventLog& log_;
};

// A capture of a screen rectangle without the overlay, as CaptureOutput makes it: the rectangles
// asked for and the flags they came with, and an observer told as the delivery tells it.
class FakeRegionCapture final : public IRegionCapture {
  public:
    explicit FakeRegionCapture(EventLog& log) : log_(log) {}
    PixelRect screen{0, 0, 1024, 768};
    struct Capture {
        PixelRect rect;
        CaptureFlags flags;
    };
    std::vector<Capture> captures;
    bool accepts = true;
    // Told of each capture it accepted, as the delivery tells its observer.
    IDeliveryObserver* observer = nullptr;
    bool CaptureRegion(const PixelRect& rect, CaptureFlags& flags) override {
        log_.push_back("capture region");
        // As CaptureOutput refuses it: off today's screen, or a screen that cannot be read.
        if (!RegionLiesWithin(rect, screen) || !accepts)
            return false;
        captures.push_back({rect, flags});
        if (observer) {
            DeliveryReport report;
            report.region = rect;
            observer->Delivered(report);
        }
        flags.ResetAfterDelivery();
        return true;
    }

  private:
    EventLog& log_;
};

inline constexpr wchar_t kSettingKeySub[] = L"tarnwick\\Startup";
inline constexpr wchar_t kRunSub[] = L"Run";
// Stands where HKCU\Control Panel\Keyboard is, with Windows' Print Screen setting.
inline constexpr wchar_t kKeyboardSub[] = L"Keyboard";

// Pumps this thread's messages until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// True when a WM_QUIT was waiting in this thread's queue (and takes it out).
inline bool TakeQuit() {
    MSG msg;
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// A file a delivery saved, as the balloon names it.
inline constexpr wchar_t kSaved[] = L"C:\\users\\ann\\Desktop\\Tarnwick3.jpg";

// What a delivery tells its observer.
inline DeliveryReport Report(PixelRect region, std::wstring saved, int width, int height,
                             std::wstring printer) {
    DeliveryReport report;
    report.region = region;
    report.savedFile = std::move(saved);
    report.copiedWidth = width;
    report.copiedHeight = height;
    report.printerName = std::move(printer);
    return report;
}

// The text of the last balloon the shell was given; nullopt when none was.
inline std::optional<std::wstring> LastBalloon(const RecordingTrayShell& shell) {
    for (auto c = shell.calls.rbegin(); c != shell.calls.rend(); ++c) {
        if (c->message == NIM_MODIFY && (c->record.uFlags & NIF_INFO))
            return std::wstring(c->record.szInfo);
    }
    return std::nullopt;
}

// TrayWindow and TrayMenuWindow wired to each other as the program wires them: TrayWindow is TrayMenuWindow's
// host and the menu its overlay opens.
// The folder picker as a test scripts it: answers `result`, and keeps where it was asked to open.
class ScriptedFolderPicker final : public IFolderPicker {
  public:
    Result PickFolder(HWND, const std::wstring& startFolder) override {
        startFolders.push_back(startFolder);
        return result;
    }
    Result result{Outcome::Cancelled, {}};
    std::vector<std::wstring> startFolders;
};

struct TrayWindows {
    TrayWindows(const TrayServices& services, TrayIcon& trayIcon, LastDelivery& lastDelivery,
                DeliveryBalloon& balloon, AboutBox& about)
        : trayWindow(services, trayIcon, lastDelivery, balloon, menuWindow),
          menuWindow(services, trayWindow, about, folderPicker) {}
    // The menu's "Save Folder…" asks it; made before the windows, which hold it.
    ScriptedFolderPicker folderPicker;
    TrayWindow trayWindow;
    TrayMenuWindow menuWindow;
};

// The tray windows over recorders, with the settings and the Run key in a scratch key.
class TrayFixture : public ::testing::Test {
  protected:
    TrayFixture()
        : trayShell(log), menuPlatform(log), overlay(log), messages(&log), store(scratch.path()),
          settings(store, app.Title()), autostart(scratch.Sub(kRunSub)), about(::GetModuleHandleW(nullptr)),
          trayIcon(::GetModuleHandleW(nullptr), trayShell), snipping(scratch.Sub(kKeyboardSub)),
          notificationShell(log), regionCapture(log), balloon(trayIcon, options, notificationShell, messages),
          lastDelivery(settings, regionCapture, balloon), services{::GetModuleHandleW(nullptr),
                                                                   app,
                                                                   messages,
                                                                   settings,
                                                                   autostart,
                                                                   snipping,
                                                                   menuPlatform,
                                                                   overlay,
                                                                   state,
                                                                   choices},
          windows(services, trayIcon, lastDelivery, balloon, about), trayWindow(windows.trayWindow),
          menuWindow(windows.menuWindow) {
        scratch.CreateKey(kRunSub);
        regionCapture.observer = &lastDelivery;
    }
    ~TrayFixture() override {
        trayWindow.Unload();
        menuWindow.Unload();
        about.Unload();
        TakeQuit();
        for (const fakes::ShownMessage& m : messages.shown) {
            EXPECT_EQ(m.icon, MessageIcon::None) << "the tray's messages have no icon";
            EXPECT_TRUE(m.title.empty()) << "the tray's messages carry the application title";
        }
    }

    StartResult Start() {
        StartResult result = trayWindow.Load();
        log.clear();
        return result;
    }
    void Command(UINT id) { ::SendMessageW(menuWindow.hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void Notify(LPARAM mouseMessage) {
        ::SendMessageW(trayWindow.callbackWindow(), kTrayCallbackMessage, TrayIconId, mouseMessage);
    }
    // The mode as if the user had chosen it earlier (nullopt: a stored text that names none).
    void ChooseMode(std::optional<CaptureMode> mode) {
        choices.mode = mode;
        menuWindow.ShowChoices();
    }
    // What the menu's items show.
    bool Ticked(UINT id) const {
        HMENU menu = menuWindow.TrayMenu();
        return menu && (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    ModeTicks TicksShown() const {
        return {Ticked(IDM_COPY), Ticked(IDM_PRINT), Ticked(IDM_JPG), Ticked(IDM_BOTH)};
    }

    ScratchKey scratch;
    EventLog log;
    RecordingTrayShell trayShell;
    RecordingMenuPlatform menuPlatform;
    FakeOverlay overlay;
    RecordingMessageBox messages;
    FakeApplication app;
    RegistrySettingsStore store;
    UserSettings settings;
    WinMessagePump pump;
    CaptureFlags state;
    TrayChoices choices;
    OutputOptions& options = choices.output;
    AutoStartKey autostart;
    AboutBox about;
    TrayIcon trayIcon;
    SnippingToolSetting snipping;
    RecordingNotificationShell notificationShell;
    FakeRegionCapture regionCapture;
    DeliveryBalloon balloon;
    LastDelivery lastDelivery;
    TrayServices services;
    TrayWindows windows;
    TrayWindow& trayWindow;
    TrayMenuWindow& menuWindow;
    ScriptedFolderPicker& folderPicker{windows.folderPicker};
};

} // namespace tarnwick::tray_test
