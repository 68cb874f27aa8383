#pragma once
// What the tray keeps of the last delivery, told by the delivery at its end (IDeliveryObserver):
// - the band, in screen pixels, stored per user so that "Capture Last Region" and Shift+Print
//   Screen capture it again, also after a restart;
// - a balloon from the tray icon that says where the capture went, unless "Notifications" is off
//   or the user is not to be disturbed now; a click on the balloon of a saved file opens its folder
//   with the file selected.
// A part that failed was told in its own message box by then, and gets no sentence; a delivery
// that failed wholly gets no balloon.
#include <optional>
#include <string>

#include "capture/delivery_report.h"
#include "capture/region_capture.h"
#include "core/capture_mode.h"
#include "core/desktop_geometry.h"
#include "core/output_options.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/user_settings.h"
#include "tray/notification_shell.h"
#include "tray/tray_icon.h"

namespace tarnwick {

class LastDelivery final : public IDeliveryObserver {
  public:
    // `icon` shows the balloons, whose wording `options` switches on and off; `settings` (under
    // `app`'s title) keeps the band; `shell` says whether the user may be told and opens the
    // folder, and `messages` tells when it could not; `capture` takes the band again.
    LastDelivery(TrayIcon& icon, const OutputOptions& options, UserSettings& settings, IApplication& app,
                 INotificationShell& shell, IMessageBox& messages, IRegionCapture& capture);
    LastDelivery(const LastDelivery&) = delete;
    LastDelivery& operator=(const LastDelivery&) = delete;

    // Keeps the band (whatever became of its parts: the capture that failed to save is the one the
    // user takes again once the cause is mended) and shows the balloon.
    void Delivered(const DeliveryReport& report) override;

    // NIN_BALLOONUSERCLICK: the folder of the file the last balloon named, with the file selected.
    // Nothing when that balloon named no file.
    void BalloonClicked();

    // Captures the last band again with `flags`, at once and without the overlay. False when there
    // is none, or it no longer lies wholly on today's virtual screen: nothing has happened then,
    // and the caller opens the overlay instead.
    [[nodiscard]] bool CaptureAgain(CaptureFlags& flags);

  private:
    // The band of the last delivery, from this run or, until there is one, as stored; none when
    // nothing (or nothing readable) is stored.
    std::optional<PixelRect> Region();

    TrayIcon& icon_;
    const OutputOptions& options_;
    UserSettings& settings_;
    IApplication& app_;
    INotificationShell& shell_;
    IMessageBox& messages_;
    IRegionCapture& capture_;
    std::optional<PixelRect> region_;
    // The file the balloon on show names (empty: it names none). A later balloon replaces the
    // shown one, so only the last one shown can be clicked.
    std::wstring balloonFile_;
};

} // namespace tarnwick
