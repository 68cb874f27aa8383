#include "core/tray_logic.h"

#include "core/rounding.h"

#include <cmath>
#include <limits>

namespace tarnwick {

TrayAction TrayNotificationAction(std::int64_t mouseMessage) {
    switch (mouseMessage) {
    case kTrayLeftDown:
        return TrayAction::StartCapture;
    case kTrayRightUp:
        return TrayAction::ShowMenu;
    case kTrayBalloonClick:
        return TrayAction::BalloonClicked;
    default:
        return TrayAction::None;
    }
}

MenuPoint PlaceTrayMenu(std::optional<PointF> overlayPress, int taskbarRight, int taskbarBottom) {
    int x = taskbarRight;
    int y = taskbarBottom;
    if (overlayPress) {
        x = RoundHalfEven<int>(overlayPress->x);
        y = RoundHalfEven<int>(overlayPress->y);
    }
    // Subtract in 64 bits so an anchor at the far top cannot overflow.
    long long lifted = static_cast<long long>(y) - kMenuLift;
    if (lifted < std::numeric_limits<int>::min())
        lifted = std::numeric_limits<int>::min();
    return {x, static_cast<int>(lifted)};
}

std::optional<MenuPoint> TrayMenuPoint(std::optional<PointF> overlayPress,
                                       std::optional<MenuPoint> taskbarCorner) {
    if (taskbarCorner)
        return PlaceTrayMenu(overlayPress, taskbarCorner->x, taskbarCorner->y);
    if (overlayPress)
        return PlaceTrayMenu(overlayPress, 0, 0); // the press replaces the corner
    return std::nullopt;
}

ModeTicks TicksForMode(std::optional<CaptureMode> mode) {
    ModeTicks ticks;
    if (mode) {
        ticks.copy = *mode == CaptureMode::Copy;
        ticks.print = *mode == CaptureMode::Print;
        ticks.jpg = *mode == CaptureMode::Jpg;
        ticks.both = *mode == CaptureMode::Both;
    }
    return ticks;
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
