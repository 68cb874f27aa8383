#include "capture/capture_output.h"

#include "imaging/dib_section.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {

void CaptureOutput::Deliver(const CropRect& crop, ShowInTray& state) {
    if (delivering_)
        return;
    struct Delivering {
        bool& flag;
        explicit Delivering(bool& f) : flag(f) { flag = true; }
        ~Delivering() { flag = false; }
    } delivering(delivering_);

    // The picture lives on this frame, not in any window: whatever is unloaded inside the
    // delivery's message boxes or the print job, the picture they use stays alive.
    const cDIBSection picture = snapshot_.CutOut(crop);
    // Only the cut-out is needed from here on; the whole screen's copy goes at once.
    snapshot_.Release();
    if (!picture.DIBSectionBitsPtr())
        return; // the rectangle lay wholly off the snapshot
    trace::Event(trace::kCropDone);

    // Delivered with the flags of this moment: a mode chosen meanwhile (inside a message box) is
    // for the next capture.
    ShowInTray flags = state;
    delivery_.DeliverCapture(picture, flags);
    state.ResetAfterDelivery();
    if (flags.Prints()) {
        printWindow_.Show();
        printWindow_.Unload();
    }
}

} // namespace tarnwick
