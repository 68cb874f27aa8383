#pragma once
// The Print Screen key as the program's hot key, with Shift+Print Screen beside it: registered for
// one window, which then hears each press as WM_HOTKEY. Only one program at a time can hold a key;
// the registrations are given back when this object goes, at the latest.
#include <windows.h>

#include <string>

#include "core/tray_logic.h"

namespace tarnwick {

class PrintScreenKey {
  public:
    // WM_HOTKEY's wParam for Print Screen (a capture) and Shift+Print Screen (the last region).
    static constexpr int kHotKeyId = 1;
    static constexpr int kLastRegionHotKeyId = 2;
    // Ctrl+Print Screen: a capture after a countdown. It comes and goes with Print Screen.
    static constexpr int kCountdownHotKeyId = 3;

    PrintScreenKey() = default;
    ~PrintScreenKey() { Unregister(); }
    PrintScreenKey(const PrintScreenKey&) = delete;
    PrintScreenKey& operator=(const PrintScreenKey&) = delete;

    // Makes Print Screen and Shift+Print Screen ours for `owner`, each on its own: a key another
    // program holds (traced) leaves the other ours all the same, and asked again, only the keys
    // not yet ours are tried. None is ours when the window is gone. A held key's auto-repeat
    // sends nothing more (MOD_NOREPEAT).
    [[nodiscard]] PrintScreenKeys Register(HWND owner);
    // Ctrl+Print Screen is taken with Print Screen whenever Print Screen is ours (held elsewhere,
    // traced, the menu's countdown items still work).
    // Gives every key back; nothing when they are not ours.
    void Unregister();
    bool PrintScreenRegistered() const { return ours_.printScreen; }
    bool LastRegionKeyRegistered() const { return ours_.lastRegion; }
    bool CountdownKeyRegistered() const { return countdownKey_; }

  private:
    HWND owner_ = nullptr;
    PrintScreenKeys ours_;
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
