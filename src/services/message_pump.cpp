#include "services/message_pump.h"

namespace tarnwick {

bool WinMessagePump::DialogTookMessage(MSG& msg) {
    if (!msg.hwnd)
        return false;
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    // 32770 is the atom of the system's dialog class (#32770).
    if (!root || ::GetClassLongPtrW(root, GCW_ATOM) != 32770)
        return false;
    return ::IsDialogMessageW(root, &msg) != FALSE;
}

void WinMessagePump::Dispatch(MSG& msg) {
    if (DialogTookMessage(msg))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

void WinMessagePump::ProcessPending() {
    // Bounded, so a handler that keeps posting to itself cannot hold the caller here for ever.
    constexpr int kMaxMessages = 10000;
    MSG msg;
    for (int i = 0; i < kMaxMessages && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            // The quit belongs to the program's own loop: put it back for Run to see.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

int WinMessagePump::Run() {
    MSG msg;
    for (;;) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(msg.wParam);
        if (got == -1)
            return 1;
        Dispatch(msg);
    }
}

} // namespace tarnwick
