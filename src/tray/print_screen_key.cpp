/*
 * Claims Print Screen and its Shift and Ctrl combinations as hot keys for one window, and reads
 * from the registry whether Windows keeps Print Screen for itself. Register and Unregister share a
 * record of the owner and the keys held, so a repeated Register tries only missing keys. The
 * registry check is independent of that record.
 */
#include "tray/print_screen_key.h"

#include <utility>

#include "platform/trace.h"

namespace tarnwick {

PrintScreenKeys PrintScreenKey::Register(HWND owner) {
    // Hot keys belong to a window, so a different owner, null included, first gives back the old
    // one's keys.
    if (owner_ != owner)
        Unregister();
    if (!owner)
        return ours_;
    // ERROR_HOTKEY_ALREADY_REGISTERED (1409) when another program holds the key.
    if (!ours_.printScreen) {
        ours_.printScreen = ::RegisterHotKey(owner, kHotKeyId, MOD_NOREPEAT, VK_SNAPSHOT) != FALSE;
        if (!ours_.printScreen)
            trace::FailureLastError("print screen key", "RegisterHotKey(Print Screen)");
    }
    if (!ours_.lastRegion) {
        ours_.lastRegion =
            ::RegisterHotKey(owner, kLastRegionHotKeyId, MOD_SHIFT | MOD_NOREPEAT, VK_SNAPSHOT) != FALSE;
        if (!ours_.lastRegion)
            trace::FailureLastError("print screen key", "RegisterHotKey(Shift+Print Screen)");
    }
    if (ours_.printScreen && !countdownKey_) {
        countdownKey_ =
            ::RegisterHotKey(owner, kCountdownHotKeyId, MOD_CONTROL | MOD_NOREPEAT, VK_SNAPSHOT) != FALSE;
        if (!countdownKey_)
            trace::FailureLastError("print screen key", "RegisterHotKey(Ctrl+Print Screen)");
    }
    // Ctrl+Print Screen needs no test here: it is held only alongside Print Screen. With neither
    // key held, the null owner makes Unregister return at once.
    owner_ = ours_.printScreen || ours_.lastRegion ? owner : nullptr;
    return ours_;
}

void PrintScreenKey::Unregister() {
    if (!owner_)
        return;
    // Each fails only when the window is already gone, which took the registrations with it.
    if (ours_.lastRegion)
        (void)::UnregisterHotKey(owner_, kLastRegionHotKeyId);
    if (ours_.printScreen)
        (void)::UnregisterHotKey(owner_, kHotKeyId);
    if (countdownKey_)
        (void)::UnregisterHotKey(owner_, kCountdownHotKeyId);
    owner_ = nullptr;
    ours_ = {};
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
    // A failed read gives false, and so does a DWORD other than 1, such as 0.
    return status == ERROR_SUCCESS && value == 1;
}

} // namespace tarnwick
