#pragma once
// The Print Screen key as the program's hot key, with Shift+Print Screen beside it: registered for
// one window, which then hears each press as WM_HOTKEY. Only one program at a time can hold a key;
// the registrations are given back when this object goes, at the latest.
#include <windows.h>

#include <string>

namespace tarnwick {

class PrintScreenKey {
  public:
    // WM_HOTKEY's wParam for Print Screen (a capture) and Shift+Print Screen (the last region).
    static constexpr int kHotKeyId = 1;
    static constexpr int kLastRegionHotKeyId = 2;
    // Ctrl+Print Screen: a capture after a countdown.
    static constexpr int kCountdownHotKeyId = 3;

    PrintScreenKey() = default;
    ~PrintScreenKey() { Unregister(); }
    PrintScreenKey(const PrintScreenKey&) = delete;
    PrintScreenKey& operator=(const PrintScreenKey&) = delete;

    // Makes Print Screen ours for `owner`, and Shift+Print Screen and Ctrl+Print Screen with it; false when
    // another program holds Print Screen (or the window is gone), and then neither is ours. Shift+Print
    // Screen held elsewhere leaves Print Screen ours all the same (traced): the menu's "Capture
    // Last Region" still does what it would. A held key's auto-repeat sends nothing more
    // (MOD_NOREPEAT).
    [[nodiscard]] bool Register(HWND owner);
    // Gives both keys back; nothing when they are not ours.
    void Unregister();
    bool IsRegistered() const { return owner_ != nullptr; }
    bool LastRegionKeyRegistered() const { return lastRegionKey_; }
    bool CountdownKeyRegistered() const { return countdownKey_; }

  private:
    HWND owner_ = nullptr;
    bool lastRegionKey_ = false;
    bool countdownKey_ = false;
};

// Windows' own use of the Print Screen key: with HKCU\Control Panel\Keyboard
// PrintScreenKeyForSnippingEnabled = 1 (REG_DWORD; the default on Windows 11) the key opens the
// Snipping Tool and no other program can register it. Read when asked, since the user changes it
// in Settings while the program runs.
class SnippingToolSetting {
  public:
    // Tests pass a scratch key under HKEY_CURRENT_USER.
    explicit SnippingToolSetting(std::wstring keyPath = L"Control Panel\\Keyboard");
    bool HoldsPrintScreen() const;

  private:
    std::wstring keyPath_;
};

} // namespace tarnwick
