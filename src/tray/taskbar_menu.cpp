#include "tray/taskbar_menu.h"

namespace tarnwick {

std::optional<RECT> DesktopMenuPlatform::RaiseTaskbar() {
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!taskbar)
        return std::nullopt;
    // 0x53: no size, no move, no activation, shown. Neither result changes what follows: the menu
    // opens even when the taskbar could not be raised or measured (it is then asked for at 0, -25).
    (void)::SetWindowPos(taskbar, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RECT rect{};
    (void)::GetWindowRect(taskbar, &rect);
    return rect;
}

void DesktopMenuPlatform::TrackMenu(HMENU menu, int x, int y, HWND owner, bool byKeyboard) {
    // Without the foreground the menu would not close when the user clicks elsewhere, nor hear the
    // keys; the WM_NULL afterwards makes the owner's thread leave the menu state cleanly.
    ::SetForegroundWindow(owner);
    // The menu's own loop takes the key from the queue as its first: the first item is selected,
    // as in every menu opened from the keyboard.
    if (byKeyboard)
        ::PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 0);
    // Top-aligned, chosen with the left button, on the side the user's menus drop to (read at each
    // opening: the setting can change meanwhile). No TPM_RETURNCMD, so the command arrives as
    // WM_COMMAND once the menu has closed.
    const UINT align = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    (void)::TrackPopupMenu(menu, align, x, y, 0, owner, nullptr);
    ::PostMessageW(owner, WM_NULL, 0, 0);
}

bool DesktopMenuPlatform::MenuFadeShowing() {
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"SysFader", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"SysFader", nullptr))
        if (::IsWindowVisible(w))
            return true;
    return false;
}

bool DesktopMenuPlatform::MenuOpen() {
    // GUI_INMENUMODE is set for every menu loop of the thread, a popup's and a window's menu bar or
    // system menu alike (Wine 8 sets it too, without GUI_POPUPMENUMODE).
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetCurrentThreadId(), &info))
        return false; // not known: as before this check, nothing is held back
    return (info.flags & GUI_INMENUMODE) != 0;
}

void DesktopMenuPlatform::CloseMenu() {
    // FALSE only when no menu is open, which leaves nothing to do.
    (void)::EndMenu();
}

} // namespace tarnwick
