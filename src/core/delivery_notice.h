#pragma once
// What the tray icon's balloon says after a delivery. Plain text over plain numbers, so the
// wording is checked natively.
#include <string>
#include <string_view>

namespace tarnwick {

// What one delivery achieved; an empty text or a zero size is a part that did not happen (it
// failed, and was told in its own message box, or the mode does not make it).
struct DeliveredParts {
    std::wstring_view savedFile; // the file's full path
    int copiedWidth = 0;
    int copiedHeight = 0;
    std::wstring_view printerName;
    // The folder chosen with "Save Folder…" that the file went to; empty for the desktop.
    std::wstring_view savedFolder;
    // The colour C in the overlay put on the clipboard as text ("#1E90FF"); empty when none.
    std::wstring_view copiedColour;
};

// One sentence per part, in the order file, printer, clipboard, joined by a blank:
// "Saved Tarnwick3.jpg on the Desktop." (or "Saved Tarnwick3.png in Screenshots." for a folder of
// the user's), "Sent to the printer <name>.", "Copied 320 × 240 pixels to
// the clipboard.". The print mode also puts the picture on the clipboard; a page that was printed
// says so alone, as the print mode's own word, and only a page that failed leaves the clipboard's
// sentence to tell where the picture went. Empty when nothing was delivered: no balloon then.
std::wstring DeliveryNotice(const DeliveredParts& parts);

// The last part of a path, after its last backslash or slash; the whole text when there is none.
std::wstring_view FileNameOf(std::wstring_view path);

} // namespace tarnwick
