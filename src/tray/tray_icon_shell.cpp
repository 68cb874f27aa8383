#include "tray/tray_icon_shell.h"

#include <cwchar>

#include "platform/trace.h"

namespace tarnwick {

NOTIFYICONDATAW MakeTrayIconRecord(HWND owner, HICON icon) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof(record);
    record.hWnd = owner;
    record.uID = TrayIconId;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = kTrayCallbackMessage;
    record.hIcon = icon;
    std::wcsncpy(record.szTip, kTrayTip, sizeof(record.szTip) / sizeof(record.szTip[0]) - 1);
    return record;
}

NOTIFYICONDATAW MakeTrayDeleteRecord(HWND owner) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof(record);
    record.hWnd = owner;
    record.uID = TrayIconId;
    return record;
}

bool ShellTrayIcon::Notify(DWORD message, const NOTIFYICONDATAW& record) {
    // The shell API takes a non-const pointer but does not write through it.
    if (::Shell_NotifyIconW(message, const_cast<NOTIFYICONDATAW*>(&record)))
        return true;
    trace::FailureLastError("tray icon",
                            message == NIM_ADD      ? "Shell_NotifyIconW(NIM_ADD)"
                            : message == NIM_MODIFY ? "Shell_NotifyIconW(NIM_MODIFY)"
                                                    : "Shell_NotifyIconW(NIM_DELETE)");
    return false;
}

} // namespace tarnwick
