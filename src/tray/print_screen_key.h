#pragma once
// The Print Screen key as the program's hot key: registered for one window, which then hears each
// press as WM_HOTKEY. Only one program at a time can hold it; the registration is given back when
// this object goes, at the latest.
#include <windows.h>

namespace tarnwick {

class PrintScreenKey {
  public:
    // WM_HOTKEY's wParam for our key.
    static constexpr int kHotKeyId = 1;

    PrintScreenKey() = default;
    ~PrintScreenKey() { Unregister(); }
    PrintScreenKey(const PrintScreenKey&) = delete;
    PrintScreenKey& operator=(const PrintScreenKey&) = delete;

    // Makes the key ours for `owner`; false when another program holds it (or the window is gone).
    // A held key's auto-repeat sends nothing more (MOD_NOREPEAT).
    [[nodiscard]] bool Register(HWND owner);
    // Gives the key back; nothing when it is not ours.
    void Unregister();
    bool IsRegistered() const { return owner_ != nullptr; }

  private:
    HWND owner_ = nullptr;
};

} // namespace tarnwick
