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
// The events the current layout (NOTIFYICON_VERSION_4) adds. NIN_SELECT: the icon chosen, after a
// left click or with Enter once the mouse has selected it; NIN_KEYSELECT: chosen with Space or
// Enter; WM_CONTEXTMENU: its menu asked for, after a right click or with Shift+F10 or the menu key.
inline constexpr std::int64_t kTraySelect = 0x400;
inline constexpr std::int64_t kTrayKeySelect = 0x401;
inline constexpr std::int64_t kTrayContextMenu = 0x7B;
// The balloon the icon last showed: hidden (the icon went, or quiet time held it back), timed out
// or closed, and clicked.
inline constexpr std::int64_t kTrayBalloonHide = 0x403;
inline constexpr std::int64_t kTrayBalloonTimeout = 0x404;
inline constexpr std::int64_t kTrayBalloonClick = 0x405;

// The event a tray callback carries in its lParam. The icon asks for the shell's current layout
// (NOTIFYICON_VERSION_4), where the low word is the event and the high word the icon's id; a shell
// that keeps the older layout sends the event alone, which the low word holds all the same.
inline std::int64_t TrayCallbackEvent(std::int64_t lParam) {
    return lParam & 0xFFFF;
}

enum class TrayAction { None, StartCapture, ShowMenu, ShowMenuByKeyboard, BalloonClicked, BalloonGone };

// What each event over the icon does, in the order the shell sends them. Only a left press captures
// and only a right release opens the menu, so a double click starts one capture (from its first
// press) and a right click opens one menu. The current layout follows a left click with NIN_SELECT
// and a right click with WM_CONTEXTMENU, which then do nothing more; from the keyboard (no button
// came just before) select captures as the left press does, and the context event opens the menu
// for the keyboard. A click on the balloon is told (what it opens depends on what the balloon
// said), and so is the balloon's going.
class TrayEventReader {
  public:
    TrayAction Read(std::int64_t event);

  private:
    // The last button event since the last select or context event; 0 for none.
    std::int64_t lastButton_ = 0;
};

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

// Which of the two keys are Tarnwick's: Print Screen (a capture) and Shift+Print Screen (the last
// region again). Each is registered on its own, so the one that is free works.
struct PrintScreenKeys {
    bool printScreen = false;
    bool lastRegion = false;
    bool operator==(const PrintScreenKeys&) const = default;
};

// What the Print Screen key's item says when it is turned on and `ours` are the keys it got: which
// key is not Tarnwick's, and where Windows keeps Print Screen for itself when `snippingTool` (its
// Snipping Tool has the key); nothing when both keys are ours.
std::optional<std::wstring_view> PrintScreenKeyMessage(PrintScreenKeys ours, bool snippingTool);

// The AutoStart value's data: the executable's full path, joined plainly from its folder and base
// name, in double quotes so that a folder with blanks in its name cannot make Windows start some
// other program when it parses the command line.
std::wstring AutoStartData(std::wstring_view folder, std::wstring_view exeName);

} // namespace tarnwick
