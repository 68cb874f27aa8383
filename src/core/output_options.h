#pragma once
// The user's choices about what a delivery makes, beside the mode: kept by the tray (its menu's
// ticks, stored per user) and read by the delivery at each capture. The application owns one.
#include <string>

namespace tarnwick {

struct OutputOptions {
    // "Save as PNG": a capture that goes to a file on the desktop is a lossless PNG instead of the
    // JPEG. The print mode's temporary file stays a JPEG.
    bool savePng = false;
    // "Notifications": a balloon from the tray icon after each delivery.
    bool notifications = true;
    // "Mark Up Before Delivering": every release opens markup, as a release with Ctrl held does.
    bool markUp = false;
    // "Save Folder…": the folder files go to; empty for the desktop. Once chosen it is the only
    // place: a folder that has gone gets its message, and the file goes nowhere else.
    std::wstring saveFolder;
    // "Name by Date and Time": "Tarnwick 2026-12-19 08.30.12.png" instead of the first free
    // "Tarnwick.png", "Tarnwick2.png", ...
    bool dateNames = false;
};

} // namespace tarnwick
