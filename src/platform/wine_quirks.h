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

// Wine 8's imm32 starts COM on a thread the first time one of its windows takes the focus with an
// input method (ImmSetActiveContext): ole32, combase and the RPC runtime, about 1 MiB of private
// memory for as long as the program runs, mapped at the overlay's first activation. No window of
// this program takes text, so under Wine its thread goes without the input method; on Windows
// nothing is changed.
inline void LeaveInputMethodOffOnWine() {
    if (!RunsOnWine())
        return;
    // imm32 is loaded with user32 in every process that has windows: nothing new is mapped.
    using DisableImeFn = BOOL(WINAPI*)(DWORD);
    if (const HMODULE imm = ::GetModuleHandleW(L"imm32.dll"))
        if (const auto disable = reinterpret_cast<DisableImeFn>(
                reinterpret_cast<void (*)()>(::GetProcAddress(imm, "ImmDisableIME"))))
            disable(::GetCurrentThreadId());
}

} // namespace tarnwick
