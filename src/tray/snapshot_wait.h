#pragma once
// SnapshotWait: a capture chosen from the tray menu (or asked for inside a menu's loop) waits for
// the menu to close and its fade-out to go before anything reads the screen: a snapshot taken
// sooner would hold the menu, and a menu still open would keep the mouse and the keys meant for the
// overlay. The wait runs on a timer of the window given, rather than blocking: the fade is drawn by
// this thread's own message processing, and nothing else of the program is held up meanwhile.
#include <windows.h>

#include <functional>
#include <utility>

namespace tarnwick {

class IMenuPlatform;

class SnapshotWait {
  public:
    // The closed menu's fade is waited for kFadeWaitMs at the most, and then kSettleMs more while
    // what lay under the menu and its fade is drawn again; checked every kPollMs. While a menu of this thread
    // is open the wait waits for that menu to close first, however long it stays.
    static constexpr UINT_PTR kTimerId = 2;
    static constexpr UINT kPollMs = 15;
    static constexpr ULONGLONG kSettleMs = 40;
    static constexpr ULONGLONG kFadeWaitMs = 300;

    // Milliseconds since some fixed moment; tests pass their own clock.
    using Clock = std::function<ULONGLONG()>;

    // `menus` says whether a menu is open and whether a closed one still fades out.
    explicit SnapshotWait(
        IMenuPlatform& menus, Clock clock = [] { return ::GetTickCount64(); })
        : menus_(menus), clock_(std::move(clock)) {}
    ~SnapshotWait() { Stop(); }
    SnapshotWait(const SnapshotWait&) = delete;
    SnapshotWait& operator=(const SnapshotWait&) = delete;

    // Runs `then` on the timer of `timerWindow` once no menu is open, the closed menu's fade has gone
    // and the screen has settled, kSettleMs after the fade (or, with none seen, after the start). A
    // wait asked for again replaces one still waiting, which would otherwise run a second time
    // later. Without a timer it runs at once, unless a menu is open: no capture then rather than
    // one under the menu.
    void Start(HWND timerWindow, std::function<void()> then);
    // Drops a wait still under way (its `then` never runs); nothing when none is.
    void Drop();
    bool Waiting() const { return deadline_ != 0; }

    // The timer window's WM_TIMER: true when it was this wait's.
    bool OnTimer(WPARAM timerId);

  private:
    void Stop();
    void Run();

    IMenuPlatform& menus_;
    Clock clock_;
    HWND timerWindow_ = nullptr;
    ULONGLONG deadline_ = 0;  // non-zero while waiting
    ULONGLONG goneSince_ = 0; // when the fade was first seen gone, while waiting
    bool fadeSeen_ = false;   // a closed menu's fade was on the screen during this wait
    std::function<void()> then_;
};

} // namespace tarnwick
