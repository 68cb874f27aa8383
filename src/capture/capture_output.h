#pragma once
// CaptureOutput: the end of a capture, wherever it was aimed, and the front door of a capture
// without the overlay (IRegionCapture: the last region again). From a crop rectangle of the held
// snapshot it makes the cut-out, lets the snapshot go, hands the cut-out to the delivery (file,
// clipboard) with the flags of that moment, runs the print job when those flags print, and tells
// whoever watches what was delivered.
//
// It is not a window and lives as long as the program, so the picture it delivers does not depend
// on the window that asked for it: the delivery's message boxes and the print job run nested
// message loops, and the overlay may be unloaded from inside them while the picture is in use.
//
// The print window is loaded only inside Deliver, and unloaded there once its job is over. Exit
// chosen from inside the job (its message processing, one of its message boxes) lets the job run to
// its end, since the program's loop sees the quit only afterwards; nothing of the program outlives
// it loaded.
#include <functional>
#include <string>

#include "capture/delivery_report.h"
#include "capture/region_capture.h"
#include "core/capture_mode.h"
#include "core/desktop_geometry.h"
#include "core/selection_rect.h"

namespace tarnwick {

class CaptureDelivery;
class DesktopSnapshot;
class DibSection;
class PrintJob;

// A marked delivery's picture, as the markup session has it.
struct MarkedPicture {
    // Moves the band's picture, marks drawn, into the section given; false when none is kept.
    std::function<bool(DibSection&)> take;
    // Draws the marks into the cut-out.
    std::function<void(DibSection&)> draw;
};

class CaptureOutput final : public IRegionCapture {
  public:
    // `snapshot` is the one the overlay fills; `printWindow` prints a print-mode capture.
    CaptureOutput(DesktopSnapshot& snapshot, CaptureDelivery& delivery, PrintJob& printWindow)
        : snapshot_(snapshot), delivery_(delivery), printWindow_(printWindow) {}
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    // Told at the end of every delivery that cut a picture; null: nobody is.
    void SetObserver(IDeliveryObserver* observer) { observer_ = observer; }

    // The colour under the pointer, as text ("#1E90FF"), put on the clipboard in place of a
    // picture; a failure is told, and the observer hears of a success.
    void DeliverColour(const std::wstring& colour);

    // Cuts `crop` (snapshot pixels) out of the snapshot, releases the snapshot, runs `afterCut` (the
    // overlay hides there: the cut-out is made from memory, so it need not wait for the screen, and
    // every message box of the delivery comes once the overlay is gone), then delivers the cut-out
    // as `state`'s flags route it and prints it when they say so; the flags of one capture are
    // reset. A crop that lies wholly off the snapshot delivers nothing and resets no flag. Does
    // nothing, not even `afterCut`, while another delivery is under way. Returns when the delivery
    // and the print job are over.
    // `marks`, when given, makes the picture the markup's: its `take` hands over the band with its
    // marks when the markup keeps it ready (then nothing is cut), or else `draw` draws them into the
    // cut-out after `afterCut`; either way before anything is made from it, so every output holds
    // what the marks drew and none what they covered.
    void Deliver(const CropRect& crop, CaptureFlags& state, const std::function<void()>& afterCut = {},
                 const MarkedPicture* marks = nullptr);

    // A region captured again without the overlay: that rectangle of the screen (screen pixels) is
    // snapshotted alone, cut and delivered as an overlay capture in the mode `state` was set to
    // would be (the print mode's default routing included), and the observer is told. False, with
    // nothing done and no flag touched, when the rectangle does not lie wholly inside today's
    // virtual screen (the one place that is checked), or the screen could not be read (the caller
    // then opens the overlay, which says so if it cannot read it either). True when delivered, and
    // while another capture is open or being delivered (nothing is done then, as for a second
    // overlay).
    bool CaptureRegion(const PixelRect& screenRect, CaptureFlags& state) override;

    // From the cut-out to the end of the print job: no other capture may start, nor change the
    // mode flags, meanwhile.
    bool IsDelivering() const { return delivering_; }

  private:
    void DeliverPicture(const DibSection& picture, const PixelRect& region, CaptureFlags& state);

    DesktopSnapshot& snapshot_;
    CaptureDelivery& delivery_;
    PrintJob& printWindow_;
    IDeliveryObserver* observer_ = nullptr;
    bool delivering_ = false;
};

} // namespace tarnwick
