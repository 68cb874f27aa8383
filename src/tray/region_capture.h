#pragma once
// The capture of a screen rectangle without the overlay, as the program's capture output makes it:
// what "Capture Last Region" and Shift+Print Screen deliver.
#include "capture/capture_output.h"
#include "tray/last_delivery.h"

namespace tarnwick {

class OutputRegionCapture final : public IRegionCapture {
  public:
    explicit OutputRegionCapture(CaptureOutput& output) : output_(output) {}

    PixelRect VirtualScreen() override;
    bool CaptureRegion(const PixelRect& screenRect, CaptureFlags& flags) override;

  private:
    CaptureOutput& output_;
};

} // namespace tarnwick
