#include "tray/print_screen_key.h"

#include <utility>

#include "platform/trace.h"

namespace tarnwick {

bool PrintScreenKey::Register(HWND owner) {
    if (owner_ == owner && owner)
        return true;
    Unregister();
    if (!owner || !::RegisterHotKey(owner, kHotKeyId, MOD_NOREPEAT, VK_SNAPSHOT)) {
        // ERROR_HOTKEY_ALREADY_REGISTERED (1409) when another program holds it.
        trace::FailureLastError("print screen key", "RegisterHotKey");
        return false;
    }
    owner_ = owner;
    lastRegionKey_ =
        ::RegisterHotKey(owner, kLastRegionHotKeyId, MOD_SHIFT | MOD_NOREPEAT, VK_SNAPSHOT) != FALSE;
    if (!lastRegionKey_)
        trace::FailureLastError("print screen key", "RegisterHotKey(Shift+Print Screen)");
    // Held elsewhere, the menu's countdown items still do what it would.
    countdownKey_ =
        ::RegisterHotKey(owner, kCountdownHotKeyId, MOD_CONTROL | MOD_NOREPEAT, VK_SNAPSHOT) != FALSE;
    if (!countdownKey_)
        trace::FailureLastError("print screen key", "RegisterHotKey(Ctrl+Print Screen)");
    return true;
}

void PrintScreenKey::Unregister() {
    if (!owner_)
        return;
    // Each fails only when the window is already gone, which took the registrations with it.
    if (lastRegionKey_)
        (void)::UnregisterHotKey(owner_, kLastRegionHotKeyId);
    if (countdownKey_)
        (void)::UnregisterHotKey(owner_, kCountdownHotKeyId);
    (void)::UnregisterHotKey(owner_, kHotKeyId);
    owner_ = nullptr;
    lastRegionKey_ = false;
    countdownKey_ = false;
}

SnippingToolSetting::SnippingToolSetting(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}

bool SnippingToolSetting::HoldsPrintScreen() const {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // Missing, or of another type than REG_DWORD: Windows does not take the key for itself then.
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, keyPath_.c_str(), L"PrintScreenKeyForSnippingEnabled",
                       RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 1;
}

} // namespace tarnwick
