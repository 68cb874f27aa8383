#include "capture/capture_output.h"
#include "capture/deliver_capture.h"
#include "capture/desktop_snapshot.h"
#include "capture/print_job.h"

#include "imaging/dib_section.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {
namespace {

// While it lives, the output counts as delivering.
class DeliveringScope {
  public:
    explicit DeliveringScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~DeliveringScope() { flag_ = false; }
    DeliveringScope(const DeliveringScope&) = delete;
    DeliveringScope& operator=(const DeliveringScope&) = delete;

  private:
    bool& flag_;
};

} // namespace

void CaptureOutput::Deliver(const CropRect& crop, CaptureFlags& state, const std::function<void()>& afterCut,
                            const MarkedPicture* marks) {
    if (delivering_)
        return;
    const DeliveringScope delivering(delivering_);

    // The picture lives on this frame, not in any window: whatever is unloaded inside the
    // delivery's message boxes or the print job, the picture they use stays alive.
    // Not const: the markup draws its marks into it before anything is made from it.
    SnapshotCut cut;
    const bool taken = marks && marks->take && marks->take(cut.picture);
    if (taken)
        cut.screenArea = snapshot_.ScreenAreaOf(crop);
    else
        cut = snapshot_.CutOut(crop);
    DibSection& picture = cut.picture;
    // Only the cut-out is needed from here on; the whole screen's copy goes at once.
    snapshot_.Release();
    if (picture.Bits())
        trace::Event(trace::kCropDone);
    if (afterCut) {
        afterCut();
        trace::Event(trace::kOverlayHidden);
    }
    if (!picture.Bits())
        return; // the rectangle lay wholly off the snapshot
    if (!taken && marks && marks->draw)
        marks->draw(picture);
    DeliverPicture(picture, cut.screenArea, state);
}

bool CaptureOutput::CaptureRegion(const PixelRect& screenRect, CaptureFlags& state) {
    // The overlay holds the snapshot while its capture is open: that capture is left alone.
    if (delivering_ || snapshot_.IsHeld())
        return true;
    if (!RegionLiesWithin(screenRect, CurrentVirtualScreen()))
        return false;
    trace::Event(trace::kLastRegionCapture);
    if (!snapshot_.Take(screenRect))
        return false; // traced by the snapshot
    trace::Event(trace::kSnapshotTaken);
    // As the overlay's opening would: the print mode also copies, and no mode chosen means both.
    state.ApplyOverlayDefault();
    Deliver(
        {0, 0, static_cast<std::int16_t>(screenRect.Width()), static_cast<std::int16_t>(screenRect.Height())},
        state);
    return true;
}

void CaptureOutput::DeliverColour(const std::wstring& colour) {
    if (!delivery_.CopyColour(colour))
        return;
    DeliveryReport report;
    report.copiedColour = colour;
    if (observer_)
        observer_->Delivered(report);
}

void CaptureOutput::DeliverPicture(const DibSection& picture, const PixelRect& region, CaptureFlags& state) {
    // Delivered with the flags of this moment: a mode chosen meanwhile (inside a message box) is
    // for the next capture. The flags of this one are reset here and nowhere else, whatever became
    // of its parts.
    const CaptureFlags flags = state;
    const DeliveryOutcome parts = delivery_.DeliverCapture(picture, flags);
    state.ResetAfterDelivery();

    DeliveryReport report;
    report.region = region;
    report.savedFile = parts.savedFile;
    if (parts.copied) {
        report.copiedWidth = picture.Width();
        report.copiedHeight = picture.Height();
    }
    if (flags.Prints()) {
        // Only this capture's own picture is ever printed: a print file that could not be written
        // may still hold an older capture's.
        if (!parts.printFileWritten)
            printWindow_.RefuseUnwrittenFile();
        else if (printWindow_.Show())
            report.printerName = printWindow_.PrinterName();
        printWindow_.Unload();
    }
    if (observer_)
        observer_->Delivered(report);
}

} // namespace tarnwick
