#pragma once
// What one delivery did, for whoever tells the user about it afterwards (the tray's notification)
// and keeps its rectangle (the last region, captured again on request). Every failure has already
// been told to the user in its own message box by then; a part that failed is simply left empty.
#include <string>

#include "core/desktop_geometry.h"

namespace tarnwick {

struct DeliveryReport {
    // The delivered rectangle in screen pixels (the crop as cut from the virtual screen).
    PixelRect region;
    // The full path of the file written on the desktop; empty when none was.
    std::wstring savedFile;
    // The picture's size when it went on the clipboard; 0 × 0 when it did not.
    int copiedWidth = 0;
    int copiedHeight = 0;
    // The printer the page was sent to; empty when nothing was printed.
    std::wstring printerName;
    // The colour put on the clipboard as text by C in the overlay; empty when none was.
    std::wstring copiedColour;

    bool Saved() const { return !savedFile.empty(); }
    bool Copied() const { return copiedWidth > 0 && copiedHeight > 0; }
    bool Printed() const { return !printerName.empty(); }
    bool AnyDelivered() const { return Saved() || Copied() || Printed() || !copiedColour.empty(); }
};

// Told once at the end of every delivery that cut a picture (not for an abandoned capture), after
// the delivery's own message boxes and the print job.
class IDeliveryObserver {
  public:
    virtual ~IDeliveryObserver() = default;
    virtual void Delivered(const DeliveryReport& report) = 0;
};

} // namespace tarnwick
