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
    file_ = report.savedFile;
}

void DeliveryBalloon::Clicked() {
    if (file_.empty())
        return;
    switch (shell_.ShowInFolder(file_)) {
    case INotificationShell::ShowResult::Shown:
        break;
    case INotificationShell::ShowResult::FileGone:
        messages_.Show(std::wstring(kMsgSavedFileGoneBefore) + file_ + std::wstring(kMsgSavedFileGoneAfter));
        break;
    case INotificationShell::ShowResult::Failed:
        messages_.Show(std::wstring(kMsgFolderNotOpenedBefore) + file_ +
                       std::wstring(kMsgFolderNotOpenedAfter));
        break;
    }
}

} // namespace tarnwick
