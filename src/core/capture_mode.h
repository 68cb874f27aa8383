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

// The routing of the capture under way: which of the file, the clipboard and the printer it goes to.
// The application owns one; tests make fresh ones.
struct CaptureFlags {
    bool saveFile = false;
    bool copy = false;
    bool print = false;
    bool fileAndClipboard = false;

    // Sets all four flags for the mode. Save and Copy sets saveFile and copy, not fileAndClipboard:
    // fileAndClipboard stays the overlay's default alone, so the print mode's routing is the only one it
    // changes.
    void SelectCaptureMode(CaptureMode mode);
    // When saveFile, copy and fileAndClipboard are all false, fileAndClipboard becomes true; never clears a
    // flag.
    void ApplyOverlayDefault();
    // copy, saveFile and fileAndClipboard false; print kept, since printing reads it after the
    // delivery. CaptureOutput calls it once per delivered capture.
    void ResetAfterDelivery();
    // Start-up clears the same three flags as ResetAfterDelivery.
    void ClearAtStartup() { ResetAfterDelivery(); }

    // A file of the capture is written: on the desktop, a JPEG or, with "Save as PNG" ticked, a
    // PNG; in the print mode, the JPEG temporary print file.
    bool WritesFile() const { return fileAndClipboard || saveFile; }
    // Only meaningful when WritesFile: the file is the temporary print file.
    bool FileIsTempPrintFile() const { return print; }
    // The clipboard is emptied and the capture put on it.
    bool WritesClipboard() const { return copy || fileAndClipboard; }
    // The capture is printed from the temporary print file.
    bool Prints() const { return print; }
};

} // namespace tarnwick
