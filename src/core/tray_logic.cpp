#include "core/tray_logic.h"

#include <cmath>
#include <limits>

namespace tarnwick {

TrayAction TrayNotificationAction(std::int64_t mouseMessage) {
    switch (mouseMessage) {
    case kTrayLeftDown:
        return TrayAction::StartCapture;
    case kTrayRightUp:
        return TrayAction::ShowMenu;
    default:
        return TrayAction::None;
    }
}

int RoundHalfEven(float value) {
    if (std::isnan(value))
        return 0;
    double v = value;
    double whole = std::floor(v);
    double rest = v - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

MenuPoint PlaceTrayMenu(ShowInTray& state, int taskbarRight, int taskbarBottom) {
    int x = taskbarRight;
    int y = taskbarBottom;
    if (state.bMenuFromOverlay) {
        state.bMenuFromOverlay = false;
        x = RoundHalfEven(state.MenuX);
        y = RoundHalfEven(state.MenuY);
    }
    // Subtract in 64 bits so an anchor at the far top cannot overflow.
    long long lifted = static_cast<long long>(y) - kMenuLift;
    if (lifted < std::numeric_limits<int>::min())
        lifted = std::numeric_limits<int>::min();
    return {x, static_cast<int>(lifted)};
}

ModeTicks TicksForMode(std::optional<CaptureMode> mode) {
    ModeTicks ticks;
    if (mode) {
        ticks.copy = *mode == CaptureMode::Copy;
        ticks.print = *mode == CaptureMode::Print;
        ticks.jpg = *mode == CaptureMode::Jpg;
    }
    return ticks;
}

std::optional<CaptureMode> ModeToCapture(ModeTicks ticks) {
    if (ticks.copy)
        return CaptureMode::Copy;
    if (ticks.print)
        return CaptureMode::Print;
    if (ticks.jpg)
        return CaptureMode::Jpg;
    return std::nullopt;
}

ModeCommand ModeCommandFor(CaptureMode mode) {
    return {mode, ModeText(mode), TicksForMode(mode)};
}

std::wstring AutoStartData(std::wstring_view folder, std::wstring_view exeName) {
    std::wstring data;
    data.reserve(folder.size() + exeName.size() + 7);
    data += L'"';
    data += folder;
    data += L'\\';
    data += exeName;
    data += L".exe\"";
    return data;
}

} // namespace tarnwick
