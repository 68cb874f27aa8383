#pragma once
// The tray shell's decisions, kept apart from the windows so they can be checked natively: what a
// notification from the tray icon does, where the tray menu opens, which menu item a mode ticks,
// and the data of the AutoStart value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/capture_mode.h"
#include "core/desktop_geometry.h"

namespace tarnwick {

// The mouse messages the shell reports in the tray callback's lParam (the values of WM_MOUSEMOVE
// and its siblings; this header stays free of <windows.h>).
inline constexpr std::int64_t kTrayMouseMove = 0x200;
inline constexpr std::int64_t kTrayLeftDown = 0x201;
inline constexpr std::int64_t kTrayLeftUp = 0x202;
inline constexpr std::int64_t kTrayLeftDoubleClick = 0x203;
inline constexpr std::int64_t kTrayRightDown = 0x204;
inline constexpr std::int64_t kTrayRightUp = 0x205;
// NIN_BALLOONUSERCLICK: the user clicked the balloon the icon last showed.
inline constexpr std::int64_t kTrayBalloonClick = 0x405;

// The event a tray callback carries in its lParam. The icon asks for the shell's current layout
// (NOTIFYICON_VERSION_4), where the low word is the event and the high word the icon's id; a shell
// that keeps the older layout sends the event alone, which the low word holds all the same.
inline std::int64_t TrayCallbackEvent(std::int64_t lParam) {
    return lParam & 0xFFFF;
}

enum class TrayAction { None, StartCapture, ShowMenu, BalloonClicked };

// Only a left press captures and only a right release opens the menu, so a double click starts one
// capture (from its first press) and a right click opens one menu. A click on the balloon is told
// (what it opens depends on what the balloon said).
TrayAction TrayNotificationAction(std::int64_t mouseMessage);

struct MenuPoint {
    int x = 0;
    int y = 0;
    bool operator==(const MenuPoint&) const = default;
};

// How far above the anchor the menu's top-left corner is asked for.
inline constexpr int kMenuLift = 25;

// The point the tray menu is asked for: 25 pixels above the taskbar's bottom-right corner, or above
// `overlayPress`, the right press in the overlay (screen pixels) that opened it, when there is one.
MenuPoint PlaceTrayMenu(std::optional<PointF> overlayPress, int taskbarRight, int taskbarBottom);

// The point for the tray menu, given the taskbar's bottom-right corner when there is a taskbar.
// Without one (no shell runs, and the capture came from the Print Screen key) a right press in the
// overlay still gets its menu at the press point; with neither, no menu (nullopt): a right release on
// the icon needs a shell anyway.
std::optional<MenuPoint> TrayMenuPoint(std::optional<PointF> overlayPress,
                                       std::optional<MenuPoint> taskbarCorner);

// The ticks of the four mode items of the tray menu, which show the mode chosen.
struct ModeTicks {
    bool copy = false;
    bool print = false;
    bool jpg = false;
    bool both = false;
    bool operator==(const ModeTicks&) const = default;
};

// Exactly the mode's item ticked; no mode, no tick.
ModeTicks TicksForMode(std::optional<CaptureMode> mode);

// The AutoStart value's data: the executable's full path, joined plainly from its folder and base
// name, in double quotes so that a folder with blanks in its name cannot make Windows start some
// other program when it parses the command line.
std::wstring AutoStartData(std::wstring_view folder, std::wstring_view exeName);

} // namespace tarnwick
