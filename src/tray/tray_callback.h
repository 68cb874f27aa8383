#pragma once
// Picture1, the child of Form1 whose window owns the tray icon: the shell sends the icon's
// notifications here as kTrayCallbackMessage, with the mouse message in lParam.
#include <cstdint>

#include "platform/window.h"

namespace tarnwick {

class ITrayNotificationSink {
  public:
    virtual ~ITrayNotificationSink() = default;
    virtual void OnTrayNotification(std::int64_t mouseMessage) = 0;
};

class Picture1 final : public Window {
  public:
    explicit Picture1(ITrayNotificationSink& sink) : sink_(sink) {}
    bool Load(HINSTANCE instance, HWND parent);

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    ITrayNotificationSink& sink_;
};

} // namespace tarnwick
