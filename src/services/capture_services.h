#pragma once
// The Windows-side services of a capture: the clipboard, the printer and the shell's desktop folder.
// The real ones are in real_capture_services.h; tests stand in for each.
#include <windows.h>

#include <optional>
#include <string>

#include "imaging/dib_section.h"
#include "services/services.h"

namespace tarnwick {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Empties the clipboard and puts a copy of the picture on it (the caller keeps its section).
    // False for an empty section, and when the clipboard stayed held by another program; the
    // implementation has already retried for about a second by then.
    virtual bool SetPicture(const cDIBSection& picture) = 0;
    // Empties the clipboard; false when it could not be opened.
    virtual bool Clear() = 0;
};

// The system's default printer, one document at a time. The first drawing starts the document and
// its page; EndDoc ends it and readies the printer for the next job.
class IPrinter {
public:
    virtual ~IPrinter() = default;
    // Coordinates from here on are printer pixels; false when there is no usable default printer.
    virtual bool SetScaleModePixels() = 0;
    // Draws the bitmap with its top-left corner at (x, y) printer pixels, at its own size (its size
    // at 96 pixels per inch, shrunk to fit the page when needed).
    virtual bool PaintPicture(HBITMAP picture, int x, int y) = 0;
    virtual bool EndDoc() = 0;
};

// The shell's desktop folder.
class IShellFolders {
public:
    virtual ~IShellFolders() = default;
    // The desktop folder's file-system path; nullopt when the shell does not give it.
    virtual std::optional<std::wstring> DesktopFolder() = 0;
};

} // namespace tarnwick
