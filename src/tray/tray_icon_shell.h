#pragma once
// The tray icon's records and the one call that passes them to the shell, behind a seam so tests
// can record every add, modify and delete.
#include <windows.h>

#include <shellapi.h>

#include "core/user_texts.h"

namespace tarnwick {

inline constexpr UINT TrayIconId = 9999;
// The icon's notifications arrive as this message (the value of WM_LBUTTONDOWN) at its owner.
inline constexpr UINT kTrayCallbackMessage = 513;

// The add and modify record, built afresh for every call: message, icon and tip.
NOTIFYICONDATAW MakeTrayIconRecord(HWND owner, HICON icon);
// The delete record: size, owner and id; every other field zero.
NOTIFYICONDATAW MakeTrayDeleteRecord(HWND owner);

class ITrayIconShell {
  public:
    virtual ~ITrayIconShell() = default;
    // NIM_ADD, NIM_MODIFY or NIM_DELETE; false when the shell refused.
    virtual bool Notify(DWORD message, const NOTIFYICONDATAW& record) = 0;
};

class ShellTrayIcon final : public ITrayIconShell {
  public:
    bool Notify(DWORD message, const NOTIFYICONDATAW& record) override;
};

} // namespace tarnwick
