#include "services/message_box.h"

#include <windows.h>

#include <string>

#include "services/application.h"

namespace tarnwick {

void WinMessageBox::Show(std::wstring_view text, MessageIcon icon, std::wstring_view title) {
    std::wstring caption(title.empty() ? kAppTitle : title);
    std::wstring body(text);
    // No owner: the program's windows are all hidden. MB_SETFOREGROUND, because a tray program
    // rarely holds the foreground and the box would otherwise open behind the user's windows.
    ::MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK | MB_SETFOREGROUND | static_cast<UINT>(icon));
}

} // namespace tarnwick
