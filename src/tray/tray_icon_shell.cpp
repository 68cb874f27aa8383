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

NOTIFYICONDATAW MakeTrayIconRecord(HWND owner, HICON icon) {
    NOTIFYICONDATAW record = RecordOf(owner);
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    record.uCallbackMessage = kTrayCallbackMessage;
    record.hIcon = icon;
    CopyCut(record.szTip, kTrayTip);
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

namespace {

struct TipSearch {
    DWORD shellProcess = 0;
    bool popped = false;
};

BOOL CALLBACK PopShellTip(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TipSearch*>(param);
    wchar_t cls[32] = {};
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != search->shellProcess || !::IsWindowVisible(window) || !::GetClassNameW(window, cls, 32) ||
        std::wstring_view(cls) != TOOLTIPS_CLASSW)
        return TRUE;
    // Bounded: a shell that hangs keeps no capture waiting.
    DWORD_PTR unused = 0;
    if (::SendMessageTimeoutW(window, TTM_POP, 0, 0, SMTO_ABORTIFHUNG, 200, &unused) != 0)
        search->popped = true;
    return TRUE;
}

} // namespace

bool ShellTrayIcon::PopTip() {
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!taskbar)
        return false;
    TipSearch search;
    ::GetWindowThreadProcessId(taskbar, &search.shellProcess);
    if (search.shellProcess == 0)
        return false;
    ::EnumWindows(&PopShellTip, reinterpret_cast<LPARAM>(&search));
    return search.popped;
}

} // namespace tarnwick
