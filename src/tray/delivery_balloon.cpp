#include "tray/delivery_balloon.h"

#include "capture/delivery_report.h"
#include "core/delivery_notice.h"
#include "core/output_options.h"
#include "core/user_texts.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "services/message_box.h"
#include "tray/notification_shell.h"
#include "tray/tray_icon.h"

namespace tarnwick {

DeliveryBalloon::DeliveryBalloon(TrayIcon& icon, const OutputOptions& options, INotificationShell& shell,
                                 IMessageBox& messages)
    : icon_(icon), options_(options), shell_(shell), messages_(messages) {}

void DeliveryBalloon::Show(const DeliveryReport& report) {
    if (!options_.notifications)
        return;
    const std::wstring notice =
        DeliveryNotice({report.savedFile, report.copiedWidth, report.copiedHeight, report.printerName,
                        options_.saveFolder, report.copiedColour});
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
    showing_ = true;
    lastFile_ = report.savedFile;
    if (!lastFile_.empty()) {
        files_.push_back(lastFile_);
        if (files_.size() > kFilesKept)
            files_.erase(files_.begin());
    }
}

void DeliveryBalloon::Clicked() {
    std::vector<std::wstring> files;
    if (showing_) {
        if (!lastFile_.empty())
            files.push_back(lastFile_);
    } else {
        files = files_;
    }
    showing_ = false; // a click closes the balloon
    if (files.empty())
        return;
    // The newest file names the folder, and the message when none could be shown.
    const std::wstring& named = files.back();
    switch (shell_.ShowInFolder(files)) {
    case INotificationShell::ShowResult::Shown:
        break;
    case INotificationShell::ShowResult::FileGone:
        messages_.Show(std::wstring(kMsgSavedFileGoneBefore) + named + std::wstring(kMsgSavedFileGoneAfter));
        break;
    case INotificationShell::ShowResult::Failed:
        messages_.Show(std::wstring(kMsgFolderNotOpenedBefore) + named +
                       std::wstring(kMsgFolderNotOpenedAfter));
        break;
    }
}

void DeliveryBalloon::Gone() {
    showing_ = false;
}

bool DeliveryBalloon::Withdraw() {
    if (!showing_)
        return false;
    showing_ = false;
    icon_.WithdrawBalloon();
    return true;
}

} // namespace tarnwick
