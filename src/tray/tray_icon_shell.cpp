#include "tray/tray_icon_shell.h"

#include <commctrl.h>

#include <cwchar>
#include <string_view>

#include "platform/trace.h"

namespace tarnwick {
namespace {

template <std::size_t N>
void CopyCut(wchar_t (&field)[N], std::wstring_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::wmemcpy(field, text.data(), n);
    field[n] = L'\0';
}

const char* CallName(DWORD message) {
    switch (message) {
    case NIM_ADD:
        return "Shell_NotifyIconW(NIM_ADD)";
    case NIM_MODIFY:
        return "Shell_NotifyIconW(NIM_MODIFY)";
    case NIM_SETVERSION:
        return "Shell_NotifyIconW(NIM_SETVERSION)";
    default:
        return "Shell_NotifyIconW(NIM_DELETE)";
    }
}

// What the shell knows our icon by: every record names it this way.
NOTIFYICONDATAW RecordOf(HWND owner) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof(record);
    record.hWnd = owner;
    record.uID = TrayIconId;
    return record;
}

} // namespace

NOTIFYICONDATAW MakeTrayIconRecord(HWND owner, HICON icon, std::wstring_view tip) {
    NOTIFYICONDATAW record = RecordOf(owner);
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    record.uCallbackMessage = kTrayCallbackMessage;
    record.hIcon = icon;
    CopyCut(record.szTip, tip);
    return record;
}

NOTIFYICONDATAW MakeTrayVersionRecord(HWND owner) {
    NOTIFYICONDATAW record = RecordOf(owner);
    record.uVersion = NOTIFYICON_VERSION_4;
    return record;
}

NOTIFYICONDATAW MakeTrayBalloonRecord(HWND owner, std::wstring_view title, std::wstring_view text) {
    NOTIFYICONDATAW record = RecordOf(owner);
    record.uFlags = NIF_INFO | NIF_REALTIME;
    record.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND | NIIF_RESPECT_QUIET_TIME;
    CopyCut(record.szInfoTitle, title);
    CopyCut(record.szInfo, text);
    return record;
}

NOTIFYICONDATAW MakeTrayBalloonWithdrawRecord(HWND owner) {
    NOTIFYICONDATAW record = RecordOf(owner);
    record.uFlags = NIF_INFO;
    return record;
}

NOTIFYICONDATAW MakeTrayDeleteRecord(HWND owner) {
    NOTIFYICONDATAW record = RecordOf(owner);
    return record;
}

bool ShellTrayIcon::Notify(DWORD message, const NOTIFYICONDATAW& record) {
    // The shell API takes a non-const pointer but does not write through it.
    if (::Shell_NotifyIconW(message, const_cast<NOTIFYICONDATAW*>(&record)))
        return true;
    trace::FailureLastError("tray icon", CallName(message));
    return false;
}

bool ShellTrayIcon::PopTip() {
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!taskbar)
        return false;
    DWORD shellProcess = 0;
    ::GetWindowThreadProcessId(taskbar, &shellProcess);
    if (shellProcess == 0)
        return false;
    bool popped = false;
    // The tip windows alone (the search by class is the window system's own), so a capture's start
    // pays for no walk over every window of the desktop.
    for (HWND tip = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip;
         tip = ::FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(tip, &process);
        if (process != shellProcess || !::IsWindowVisible(tip))
            continue;
        // Bounded: a shell that hangs keeps no capture waiting.
        DWORD_PTR unused = 0;
        if (::SendMessageTimeoutW(tip, TTM_POP, 0, 0, SMTO_ABORTIFHUNG, 200, &unused) != 0)
            popped = true;
    }
    return popped;
}

} // namespace tarnwick
