#pragma once
// The capture of a screen rectangle without the overlay, over the program's own snapshot and
// capture output: what "Capture Last Region" and Shift+Print Screen deliver.
#include "capture/capture_output.h"
#include "capture/desktop_snapshot.h"
#include "tray/last_delivery.h"

namespace tarnwick {

class OutputRegionCapture final : public IRegionCapture {
  public:
    OutputRegionCapture(DesktopSnapshot& snapshot, CaptureOutput& output)
        : snapshot_(snapshot), output_(output) {}

    PixelRect VirtualScreen() override;
    bool CaptureRegion(const PixelRect& screenRect, ShowInTray& flags) override;

  private:
    DesktopSnapshot& snapshot_;
    CaptureOutput& output_;
};

} // namespace tarnwick
