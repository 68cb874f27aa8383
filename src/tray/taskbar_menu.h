#pragma once
// What the tray menu needs of the desktop: the taskbar (raised, and its rectangle) and the popup
// menu itself. A seam, so tests can see where the menu was asked for without a modal menu loop.
#include <windows.h>

#include <optional>

namespace tarnwick {

class IMenuPlatform {
  public:
    virtual ~IMenuPlatform() = default;
    // Finds the taskbar, shows it above all windows that are not topmost and gives its rectangle;
    // nullopt when there is no taskbar.
    virtual std::optional<RECT> RaiseTaskbar() = 0;
    // Shows the menu with its corner asked for at (x, y), its top-left one or, where the user's
    // menus drop to the left (SM_MENUDROPALIGNMENT), its top-right one, and returns when it closes;
    // the chosen item's WM_COMMAND reaches the owner afterwards, through its queue. Opened from the
    // keyboard, the menu has its first item selected, so the arrows and Enter go on from there.
    virtual void TrackMenu(HMENU menu, int x, int y, HWND owner, bool byKeyboard) = 0;
    // Whether a closed menu is still fading out on the screen. With the menu fade (a Windows
    // default) the chosen item lingers for a fraction of a second in a layered window of class
    // "SysFader" after its command has arrived; a snapshot taken meanwhile would hold it.
    virtual bool MenuFadeShowing() = 0;
    // Whether a menu of this thread is open: the tray menu, or any other (a system menu), whose own
    // message loop then dispatches our messages. Nothing that takes the screen or the keyboard may
    // start meanwhile: a snapshot would hold the menu, and the menu would keep the mouse and the
    // keys.
    virtual bool MenuOpen() = 0;
    // Closes the open menu of this thread as Esc would, without a command; its loop ends once the
    // handler that asks has returned.
    virtual void CloseMenu() = 0;
};

class DesktopMenuPlatform final : public IMenuPlatform {
  public:
    std::optional<RECT> RaiseTaskbar() override;
    void TrackMenu(HMENU menu, int x, int y, HWND owner, bool byKeyboard) override;
    bool MenuFadeShowing() override;
    bool MenuOpen() override;
    void CloseMenu() override;
};

} // namespace tarnwick
