#pragma once
// DeliveryBalloon, the balloon from the tray icon after each delivery: it says where the capture
// went, unless "Notifications" is off or the user is not to be disturbed now; a click on the
// balloon of a saved file opens its folder with the file selected. A part that failed was told in
// its own message box by then, and gets no sentence; a delivery that failed wholly gets no
// balloon. The balloon is a window of the shell's process while it shows: it is taken away before
// the next capture reads the screen.
#include <cstddef>
#include <string>
#include <vector>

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

    // NIN_BALLOONUSERCLICK, which does not say which notice was clicked. While the last balloon is
    // on the screen it is that one: the folder of the file it named, with the file selected, or
    // nothing when it named none. Once it has gone, the click came from the notices Windows 10 and
    // later keep in the notification centre, any of them: the folder with every file they named
    // selected, so the clicked one is among them and no other is shown in its place.
    void Clicked();
    // NIN_BALLOONTIMEOUT or NIN_BALLOONHIDE: the balloon has left the screen.
    void Gone();
    // Takes the balloon off the screen for a capture; true when one was there (or on its way), and
    // the screen under it is then to be given a moment before it is read.
    [[nodiscard]] bool Withdraw();

    // The files of the notices a click can still come from: the last ones of this run.
    static constexpr std::size_t kFilesKept = 20;

  private:
    TrayIcon& icon_;
    const OutputOptions& options_;
    INotificationShell& shell_;
    IMessageBox& messages_;
    // Whether the last balloon is on the screen (or waiting there to be shown).
    bool showing_ = false;
    // The file the last balloon names (empty: it names none).
    std::wstring lastFile_;
    // Every file a balloon of this run named, oldest first.
    std::vector<std::wstring> files_;
};

} // namespace tarnwick
