#pragma once
// Picture1, the child of Form1 whose window owns the tray icon: the shell sends the icon's
// notifications here as kTrayCallbackMessage, with the mouse message in lParam.
#include "platform/window.h"

namespace tarnwick {

class Form1;

class Picture1 final : public Window {
  public:
    // `form1` hears every notification; it owns this window.
    explicit Picture1(Form1& form1) : form1_(form1) {}
    bool Load(HINSTANCE instance, HWND parent);

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    Form1& form1_;
};

} // namespace tarnwick
