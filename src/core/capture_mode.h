#pragma once
// Output modes, the four mode flags and the routing rules that turn them into a file, the
// clipboard and the printer. Plain C++: no window system.
#include <optional>
#include <string_view>

namespace tarnwick {

// Both is "Save and Copy": the desktop file and the clipboard from one release.
enum class CaptureMode { Jpg, Print, Copy, Both };

// The text under which a mode is saved: "jpg", "print", "copy", "both".
std::wstring_view ModeText(CaptureMode mode);
// Exact, case-sensitive match against the four texts, in the order jpg, print, copy, both;
// anything else (the empty text included) is an unrecognised mode.
std::optional<CaptureMode> ModeFromText(std::wstring_view text);

// The settings store's address of the saved mode.
inline constexpr std::wstring_view kSettingSection = L"Startup";
inline constexpr std::wstring_view kSettingKey = L"function";
inline constexpr std::wstring_view kSettingDefault = L"jpg";

// The process-wide state of one running program: the mode flags and the overlay's menu anchor.
// The application owns one; tests make fresh ones.
struct ShowInTray {
    bool bJpg = false;
    bool bCopy = false;
    bool bPrint = false;
    bool bBoth = false;

    bool bMenuFromOverlay = false;
    float MenuX = 0.0f;
    float MenuY = 0.0f;

    // Sets all four flags for the mode. Save and Copy sets bJpg and bCopy, not bBoth: bBoth stays
    // the overlay's default alone, so the print mode's routing is the only one it changes.
    void SelectCaptureMode(CaptureMode mode);
    // When bJpg, bCopy and bBoth are all false, bBoth becomes true; never clears a flag.
    void ApplyOverlayDefault();
    // bCopy, bJpg and bBoth false; bPrint kept, since printing reads it after the delivery.
    void ResetAfterDelivery();
    // Start-up clears the same three flags as ResetAfterDelivery.
    void ClearAtStartup() { ResetAfterDelivery(); }

    // R1: a JPEG file of the capture is written.
    bool WritesFile() const { return bBoth || bJpg; }
    // R2 (only meaningful when R1 holds): the file is the temporary print file.
    bool FileIsTempPrintFile() const { return bPrint; }
    // R3: the clipboard is emptied and the capture put on it.
    bool WritesClipboard() const { return bCopy || bBoth; }
    // R4: the capture is printed from the temporary print file.
    bool Prints() const { return bPrint; }
};

} // namespace tarnwick
