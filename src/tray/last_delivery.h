#pragma once
// What the tray keeps of the last delivery, told by the delivery at its end (IDeliveryObserver): the
// band, in screen pixels, stored per user so that "Capture Last Region" and Shift+Print Screen
// capture it again, also after a restart. It then hands the report on to the balloon
// (DeliveryBalloon), which tells the user where the capture went.
#include <optional>

#include "capture/delivery_report.h"
#include "capture/region_capture.h"
#include "core/capture_mode.h"
#include "core/desktop_geometry.h"

namespace tarnwick {

class DeliveryBalloon;
class UserSettings;

class LastDelivery final : public IDeliveryObserver {
  public:
    // `settings` keeps the band, `capture` takes it again, and `balloon` hears of every delivery.
    LastDelivery(UserSettings& settings, IRegionCapture& capture, DeliveryBalloon& balloon);
    LastDelivery(const LastDelivery&) = delete;
    LastDelivery& operator=(const LastDelivery&) = delete;

    // Keeps the band (whatever became of its parts: the capture that failed to save is the one the
    // user takes again once the cause is mended) and has the balloon shown.
    void Delivered(const DeliveryReport& report) override;

    // Captures the last band again with `flags`, at once and without the overlay. False when there
    // is none, or it no longer lies wholly on today's virtual screen: nothing has happened then,
    // and the caller opens the overlay instead.
    [[nodiscard]] bool CaptureAgain(CaptureFlags& flags);

    // The band of the last delivery, from this run or, until there is one, as stored; none when
    // nothing (or nothing readable) is stored. Markup opens it in the overlay instead.
    std::optional<PixelRect> Region();

  private:
    UserSettings& settings_;
    IRegionCapture& capture_;
    DeliveryBalloon& balloon_;
    std::optional<PixelRect> region_;
};

} // namespace tarnwick
