#include "tray/last_delivery.h"

#include "core/delivery_notice.h"
#include "core/last_region.h"
#include "core/user_texts.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {

LastDelivery::LastDelivery(TrayIcon& icon, const OutputOptions& options, UserSettings& settings,
                           IApplication& app, INotificationShell& shell, IMessageBox& messages,
                           IRegionCapture& capture)
    : icon_(icon), options_(options), settings_(settings), app_(app), shell_(shell), messages_(messages),
      capture_(capture) {}

void LastDelivery::Delivered(const DeliveryReport& report) {
    if (!report.region.IsEmpty()) {
        region_ = report.region;
        settings_.SaveLastRegion(report.region);
    }
    if (!options_.notifications)
        return;
    const std::wstring notice =
        DeliveryNotice({report.savedFile, report.copiedWidth, report.copiedHeight, report.printerName});
    if (notice.empty())
        return; // every part failed, and its message box has said so
    if (!shell_.UserTakesNotifications()) {
        trace::Event(trace::kBalloonHeldBack);
        return;
    }
    if (!icon_.ShowBalloon(kNoticeTitle, notice)) {
        // No line of our own: the shell's refusal is traced where it answered, with its code, and
        // an icon not in the tray is one whose add (or modify) the shell refused, traced then.
        return;
    }
    trace::Event(trace::kBalloonShown);
    balloonFile_ = report.savedFile;
}

void LastDelivery::BalloonClicked() {
    if (balloonFile_.empty())
        return;
    switch (shell_.ShowInFolder(balloonFile_)) {
    case INotificationShell::ShowResult::Shown:
        break;
    case INotificationShell::ShowResult::FileGone:
        messages_.Show(std::wstring(kMsgSavedFileGoneBefore) + balloonFile_ +
                       std::wstring(kMsgSavedFileGoneAfter));
        break;
    case INotificationShell::ShowResult::Failed:
        messages_.Show(std::wstring(kMsgFolderNotOpenedBefore) + balloonFile_ +
                       std::wstring(kMsgFolderNotOpenedAfter));
        break;
    }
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
