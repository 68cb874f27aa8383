#pragma once
// The program's message loop, and the nested message processing some handlers run (tests stand in
// for that through IMessagePump).
#include <windows.h>

namespace tarnwick {

class IMessagePump {
  public:
    virtual ~IMessagePump() = default;
    // Dispatches the pending window messages once, nested inside the caller's handler.
    virtual void ProcessPending() = 0;
};

class WinMessagePump final : public IMessagePump {
  public:
    void ProcessPending() override;
    // The program's message loop; returns the code WM_QUIT carried.
    int Run();

  private:
    // Gives modeless dialogs (the About box) their keyboard: Tab, Enter, Esc.
    static bool DialogTookMessage(MSG& msg);
    static void Dispatch(MSG& msg);
};

} // namespace tarnwick
