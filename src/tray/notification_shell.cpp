#include "tray/notification_shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "platform/trace.h"

namespace tarnwick {
namespace {

struct IdListFree {
    void operator()(ITEMIDLIST* list) const { ::ILFree(list); }
};
using unique_idlist = std::unique_ptr<ITEMIDLIST, IdListFree>;

// QUNS_APP, Windows 8 and later: the headers name it only for programs that require Windows 8.
constexpr int kQunsApp = 7;

} // namespace

bool WinNotificationShell::UserTakesNotifications() {
    QUERY_USER_NOTIFICATION_STATE state{};
    const HRESULT hr = ::SHQueryUserNotificationState(&state);
    if (FAILED(hr)) {
        trace::FailureHr("notification", "SHQueryUserNotificationState", hr);
        return true;
    }
    return TakesNotificationsIn(state);
}

bool WinNotificationShell::TakesNotificationsIn(int state) {
    switch (state) {
    case QUNS_NOT_PRESENT:             // the screen saver, a locked machine, another user's session
    case QUNS_BUSY:                    // a full-screen program, or presentation settings
    case QUNS_RUNNING_D3D_FULL_SCREEN: // a full-screen Direct3D program
    case QUNS_PRESENTATION_MODE:       // the user asked for no notifications
    case QUNS_QUIET_TIME:              // the first hour of a new account
        return false;
    case QUNS_ACCEPTS_NOTIFICATIONS:
    // QUNS_APP (Windows 8 and later) says only that a Store app runs, which on Windows 10 and later
    // is any window among the others: nothing in it asks not to be disturbed, and the shell itself
    // keeps the balloon off a full-screen app.
    case kQunsApp:
        return true;
    default:
        // A state newer than these: the answer that disturbs no one.
        return false;
    }
}

INotificationShell::ShowResult WinNotificationShell::ShowInFolder(const std::vector<std::wstring>& paths) {
    if (paths.empty())
        return ShowResult::FileGone;
    // Without COM the shell's call below fails and says so.
    com_.Start();
    // Each file's own item list, relative to the folder of the last one: the shell opens that
    // folder and selects them there. A file that is gone has no item list.
    const std::wstring& last = paths.back();
    const std::size_t slash = last.find_last_of(L"\\/");
    const std::wstring folderPath = slash == std::wstring::npos ? std::wstring() : last.substr(0, slash);
    std::vector<unique_idlist> items;
    for (const std::wstring& path : paths) {
        const std::size_t cut = path.find_last_of(L"\\/");
        if (cut == std::wstring::npos || path.compare(0, cut, folderPath) != 0 || cut != folderPath.size())
            continue; // not in that folder
        if (unique_idlist item{::ILCreateFromPathW(path.c_str())})
            items.push_back(std::move(item));
    }
    if (items.empty()) {
        trace::FailureLastError("show in folder", "ILCreateFromPathW");
        return ShowResult::FileGone;
    }
    unique_idlist folder(::ILCreateFromPathW(folderPath.c_str()));
    if (!folder) {
        trace::FailureLastError("show in folder", "ILCreateFromPathW(folder)");
        return ShowResult::Failed;
    }
    std::vector<PCUITEMID_CHILD> children;
    for (const unique_idlist& item : items)
        children.push_back(::ILFindLastID(item.get()));
    const HRESULT hr =
        ::SHOpenFolderAndSelectItems(folder.get(), static_cast<UINT>(children.size()), children.data(), 0);
    if (FAILED(hr)) {
        trace::FailureHr("show in folder", "SHOpenFolderAndSelectItems", hr);
        return ShowResult::Failed;
    }
    return ShowResult::Shown;
}

} // namespace tarnwick
