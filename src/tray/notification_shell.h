#pragma once
// What the tray's notifications ask of the shell besides the icon itself: whether the user may be
// told anything at this moment, and a folder window that shows a file. Behind a seam, so tests can
// say "not now" and see every folder asked for without opening one.
#include <string>
#include <vector>

#include "platform/com_on_thread.h"

namespace tarnwick {

class INotificationShell {
  public:
    virtual ~INotificationShell() = default;
    // False while a full-screen program, a presentation, the lock screen or the user's quiet time
    // means no one should be disturbed (the balloon's own flags ask the shell for the same, where
    // it offers it).
    virtual bool UserTakesNotifications() = 0;

    enum class ShowResult { Shown, FileGone, Failed };
    // Opens the folder of the last of `paths` with each of them that is still there and in that
    // folder selected; FileGone when none of them is there.
    virtual ShowResult ShowInFolder(const std::vector<std::wstring>& paths) = 0;
};

class WinNotificationShell final : public INotificationShell {
  public:
    WinNotificationShell() = default;
    WinNotificationShell(const WinNotificationShell&) = delete;
    WinNotificationShell& operator=(const WinNotificationShell&) = delete;

    // SHQueryUserNotificationState; when it cannot answer, yes, and the shell's flags decide.
    bool UserTakesNotifications() override;
    // Whether a QUERY_USER_NOTIFICATION_STATE lets the user be told now.
    static bool TakesNotificationsIn(int state);
    // SHOpenFolderAndSelectItems, which needs COM on the calling thread: the first call starts it
    // there (the UI thread, single-threaded apartment) and this object ends it again.
    ShowResult ShowInFolder(const std::vector<std::wstring>& paths) override;

  private:
    // Started at the first click on a saved file's balloon; left as it was found when this goes.
    ComOnThread com_{"show in folder"};
};

} // namespace tarnwick
