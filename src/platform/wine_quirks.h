#pragma once
// Where the program must allow for a behaviour of Wine that Windows does not have. Each answer is
// false on Windows, so a workaround that asks here changes nothing there.
#include <windows.h>

namespace tarnwick {

// Wine's ntdll exports its version; Windows' never has.
inline bool RunsOnWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether a SetCursorPos is followed, a moment later, by one more report of the place the pointer
// left, which the window system takes for the pointer's place. Seen under Wine 8 on X (its virtual
// desktop's EnterNotify after the grab of the warp); Windows reports only the new place.
inline bool CursorMovesReportedLate() {
    return RunsOnWine();
}

} // namespace tarnwick
