#include "tray/last_delivery.h"

#include "platform/trace.h"
#include "platform/trace_events.h"
#include "services/user_settings.h"
#include "tray/delivery_balloon.h"

namespace tarnwick {

LastDelivery::LastDelivery(UserSettings& settings, IRegionCapture& capture, DeliveryBalloon& balloon)
    : settings_(settings), capture_(capture), balloon_(balloon) {}

void LastDelivery::Delivered(const DeliveryReport& report) {
    if (!report.region.IsEmpty()) {
        region_ = report.region;
        settings_.SaveLastRegion(report.region);
    }
    balloon_.Show(report);
}

std::optional<PixelRect> LastDelivery::Region() {
    if (!region_) {
        // The band of an earlier run, until this run delivers one. Unreadable text is left as it
        // is (no region) until a delivery replaces it.
        region_ = settings_.LastRegion();
    }
    return region_;
}

bool LastDelivery::CaptureAgain(CaptureFlags& flags) {
    // Whether it still lies on today's screen is the capture's to say.
    const std::optional<PixelRect> region = Region();
    return region && capture_.CaptureRegion(*region, flags);
}

} // namespace tarnwick
