#pragma once
// What the tray keeps of the last delivery, told by the delivery at its end (IDeliveryObserver): the
// band, in screen pixels, stored per user so that "Capture Last Region" and Shift+Print Screen
// capture it again, also after a restart. It then hands the report on to the balloon
// (DeliveryBalloon), which tells the user where the capture went.
#include <optional>

#include "capture/delivery_report.h"
#include "core/capture_mode.h"
#include "core/desktop_geometry.h"

namespace tarnwick {

class DeliveryBalloon;
class UserSettings;

// A rectangle of the screen captured at once, without the overlay: the end of a capture that
// needs no band. Tests stand in for it.
class IRegionCapture {
  public:
    virtual ~IRegionCapture() = default;
    // The virtual screen as the monitors make it now.
    virtual PixelRect VirtualScreen() = 0;
    // Snapshots `screenRect`, cuts it and delivers it as a capture from the overlay in the mode
    // `flags` was set to would be (the observer is told); false when the rectangle does not lie
    // wholly on the virtual screen or the screen could not be read, and then nothing happened.
    // Returns when the delivery and its print job are over.
    virtual bool CaptureRegion(const PixelRect& screenRect, CaptureFlags& flags) = 0;
};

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

  private:
    // The band of the last delivery, from this run or, until there is one, as stored; none when
    // nothing (or nothing readable) is stored.
    std::optional<PixelRect> Region();

    UserSettings& settings_;
    IRegionCapture& capture_;
    DeliveryBalloon& balloon_;
    std::optional<PixelRect> region_;
};

} // namespace tarnwick
