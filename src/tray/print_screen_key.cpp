#include "tray/print_screen_key.h"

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
    return true;
}

void PrintScreenKey::Unregister() {
    if (!owner_)
        return;
    // Fails only when the window is already gone, which took the registration with it.
    (void)::UnregisterHotKey(owner_, kHotKeyId);
    owner_ = nullptr;
}

} // namespace tarnwick
