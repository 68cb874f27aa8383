#pragma once
// The tray icon's records and the one call that passes them to the shell, behind a seam so tests
// can record every add, modify, version, balloon and delete.
#include <windows.h>

#include <shellapi.h>

#include <string_view>

#include "core/user_texts.h"

namespace tarnwick {

inline constexpr UINT TrayIconId = 9999;
// The icon's notifications arrive as this message (the value of WM_LBUTTONDOWN) at its owner.
inline constexpr UINT kTrayCallbackMessage = 513;

// The add and modify record, built afresh for every call: message, icon and tip. The tip is asked
// for as the standard one (NIF_SHOWTIP): under the current callback layout the shell would
// otherwise leave it to the program to draw.
NOTIFYICONDATAW MakeTrayIconRecord(HWND owner, HICON icon, std::wstring_view tip = kTrayTip);
// NIM_SETVERSION to the current layout (NOTIFYICON_VERSION_4), which the shell forgets with the
// icon: every add that it takes is followed by one. Without it no balloon click is reported.
NOTIFYICONDATAW MakeTrayVersionRecord(HWND owner);
// A balloon (NIM_MODIFY with NIF_INFO) above the icon: the info icon, no sound, and, as the shell
// offers it, neither shown in the user's quiet time nor held back to be shown late (NIF_REALTIME):
// a word about a capture means nothing minutes afterwards. Texts longer than the record's fields
// are cut to fit.
NOTIFYICONDATAW MakeTrayBalloonRecord(HWND owner, std::wstring_view title, std::wstring_view text);
// The delete record: size, owner and id; every other field zero.
NOTIFYICONDATAW MakeTrayDeleteRecord(HWND owner);

// NIM_MODIFY that takes the icon's balloon away, shown or still waiting to be shown (NIF_INFO with
// an empty text, as the shell documents it).
NOTIFYICONDATAW MakeTrayBalloonWithdrawRecord(HWND owner);

class ITrayIconShell {
  public:
    virtual ~ITrayIconShell() = default;
    // NIM_ADD, NIM_MODIFY, NIM_SETVERSION or NIM_DELETE; false when the shell refused.
    virtual bool Notify(DWORD message, const NOTIFYICONDATAW& record) = 0;
    // Takes down the tip the shell shows over its tray while the pointer rests there (ours, when it
    // rests on our icon); true when one was showing.
    virtual bool PopTip() = 0;
};

class ShellTrayIcon final : public ITrayIconShell {
  public:
    bool Notify(DWORD message, const NOTIFYICONDATAW& record) override;
    // TTM_POP to each visible tip window of the taskbar's process: a message without data, so it
    // may cross to the shell's process.
    bool PopTip() override;
};

} // namespace tarnwick
