#pragma once
// The tray icon while a capture counts down: the seconds left as white digits on a blue square,
// drawn at the icon's size (the notification area's small-icon size at the current DPI), so the
// digits are as sharp at 200 % as at 100 %.
#include <windows.h>

#include <string_view>

#include "platform/handles.h"

namespace tarnwick {

inline constexpr COLORREF kCountdownBackground = RGB(0, 90, 170);
inline constexpr COLORREF kCountdownDigits = RGB(255, 255, 255);

// An icon `size` pixels square showing `digits`; null (traced) when it could not be made.
unique_hicon MakeCountdownIcon(int size, std::wstring_view digits);

} // namespace tarnwick
