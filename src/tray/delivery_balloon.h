#pragma once
// DeliveryBalloon, the balloon from the tray icon after each delivery: it says where the capture
// went, unless "Notifications" is off or the user is not to be disturbed now; a click on the
// balloon of a saved file opens its folder with the file selected. A part that failed was told in
// its own message box by then, and gets no sentence; a delivery that failed wholly gets no
// balloon.
#include <string>

namespace tarnwick {

class IMessageBox;
class INotificationShell;
class TrayIcon;
struct DeliveryReport;
struct OutputOptions;

class DeliveryBalloon {
  public:
    // `icon` shows the balloons, which `options` switches on and off; `shell` says whether the user
    // may be told and opens the folder, and `messages` tells when it could not.
    DeliveryBalloon(TrayIcon& icon, const OutputOptions& options, INotificationShell& shell,
                    IMessageBox& messages);
    DeliveryBalloon(const DeliveryBalloon&) = delete;
    DeliveryBalloon& operator=(const DeliveryBalloon&) = delete;

    // The balloon for this delivery, when the user takes notifications.
    void Show(const DeliveryReport& report);

    // NIN_BALLOONUSERCLICK: the folder of the file the last balloon named, with the file selected.
    // Nothing when that balloon named no file.
    void Clicked();

  private:
    TrayIcon& icon_;
    const OutputOptions& options_;
    INotificationShell& shell_;
    IMessageBox& messages_;
    // The file the balloon on show names (empty: it names none). A later balloon replaces the
    // shown one, so only the last one shown can be clicked.
    std::wstring file_;
};

} // namespace tarnwick
