#pragma once
// TrayCallbackWindow, the child of TrayWindow whose window the shell knows the tray icon by: the shell sends
// the icon's notifications here as kTrayCallbackMessage, with the event in lParam (TrayCallbackEvent), and
// TrayCallbackWindow hands that event on to whoever made it.
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/window.h"

namespace tarnwick {

class TrayCallbackWindow final : public Window {
  public:
    // Hears the event of every notification over the icon (WM_MOUSEMOVE, WM_LBUTTONDOWN and their
    // siblings, the keyboard's NIN_SELECT, NIN_KEYSELECT and WM_CONTEXTMENU, and the balloon's NIN_
    // messages).
    using EventHandler = std::function<void(std::int64_t event)>;

    explicit TrayCallbackWindow(EventHandler onEvent) : onEvent_(std::move(onEvent)) {}
    bool Load(HINSTANCE instance, HWND parent);

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    EventHandler onEvent_;
};

} // namespace tarnwick
