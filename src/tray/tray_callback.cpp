#include "tray/tray_callback.h"

#include "core/tray_logic.h"
#include "tray/tray_icon_shell.h"

namespace tarnwick {
namespace {
constexpr wchar_t kClassName[] = L"Tarnwick.Picture1";
}

bool TrayCallbackWindow::Load(HINSTANCE instance, HWND parent) {
    if (!RegisterWindowClass(instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr))
        return false;
    return CreateWindowObject(0, kClassName, L"", WS_CHILD, 8, 8, 32, 32, parent, nullptr, instance);
}

LRESULT TrayCallbackWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The callback message is WM_LBUTTONDOWN itself; the window is never shown, so every one that
    // arrives comes from the shell and carries the event over the icon in lParam.
    if (msg == kTrayCallbackMessage) {
        if (onEvent_)
            onEvent_(TrayCallbackEvent(static_cast<std::int64_t>(lParam)));
        return 0;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
