#include "core/tray_logic.h"

#include "core/rounding.h"
#include "core/user_texts.h"

#include <cmath>
#include <limits>

namespace tarnwick {

TrayAction TrayEventReader::Read(std::int64_t event) {
    switch (event) {
    case kTrayMouseMove:
        return TrayAction::None; // the pointer passing over leaves the last button as it was
    case kTrayLeftDown:
        lastButton_ = event;
        return TrayAction::StartCapture;
    case kTrayRightUp:
        lastButton_ = event;
        return TrayAction::ShowMenu;
    case kTraySelect:
    case kTrayKeySelect: {
        // NIN_KEYSELECT is the keyboard's alone; NIN_SELECT right after a left release is that
        // click's, whose press has captured already.
        const bool afterClick = event == kTraySelect && lastButton_ == kTrayLeftUp;
        lastButton_ = 0;
        return afterClick ? TrayAction::None : TrayAction::StartCapture;
    }
    case kTrayContextMenu: {
        const bool afterClick = lastButton_ == kTrayRightUp;
        lastButton_ = 0;
        return afterClick ? TrayAction::None : TrayAction::ShowMenuByKeyboard;
    }
    case kTrayBalloonClick:
        return TrayAction::BalloonClicked;
    case kTrayBalloonHide:
    case kTrayBalloonTimeout:
        return TrayAction::BalloonGone;
    default:
        // The other buttons' events: the last one is what a select or context event follows.
        if (event > kTrayMouseMove && event <= 0x20E)
            lastButton_ = event;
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

std::optional<std::wstring_view> PrintScreenKeyMessage(PrintScreenKeys ours, bool snippingTool) {
    if (ours.printScreen)
        return ours.lastRegion ? std::nullopt : std::optional(kMsgShiftPrintScreenInUse);
    if (ours.lastRegion)
        return snippingTool ? kMsgPrintScreenSnipping : kMsgPrintScreenInUse;
    return snippingTool ? kMsgPrintScreenSnippingShiftInUse : kMsgPrintScreenKeysInUse;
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
