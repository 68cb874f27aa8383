#include "tray/notification_shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "platform/trace.h"

namespace tarnwick {
namespace {

struct IdListFree {
    void operator()(ITEMIDLIST* list) const { ::ILFree(list); }
};
using unique_idlist = std::unique_ptr<ITEMIDLIST, IdListFree>;

} // namespace

WinNotificationShell::~WinNotificationShell() {
    if (comStarted_)
        ::CoUninitialize();
}

bool WinNotificationShell::UserTakesNotifications() {
    QUERY_USER_NOTIFICATION_STATE state{};
    const HRESULT hr = ::SHQueryUserNotificationState(&state);
    if (FAILED(hr)) {
        trace::FailureHr("notification", "SHQueryUserNotificationState", hr);
        return true;
    }
    // QUNS_APP (a Store app in the foreground, Windows 8 and later) and anything newer are treated
    // as busy: the answer that disturbs no one.
    return state == QUNS_ACCEPTS_NOTIFICATIONS;
}

INotificationShell::ShowResult WinNotificationShell::ShowInFolder(const std::wstring& path) {
    if (!comTried_) {
        comTried_ = true;
        const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // S_FALSE: COM was already started on this thread, and is owed a CoUninitialize all the
        // same. RPC_E_CHANGED_MODE: started in another mode, which the call below copes with.
        comStarted_ = SUCCEEDED(hr);
        if (FAILED(hr) && hr != RPC_E_CHANGED_MODE)
            trace::FailureHr("show in folder", "CoInitializeEx", hr);
    }
    // The file's own item list: given with no children, the shell opens its parent folder and
    // selects it there.
    unique_idlist item(::ILCreateFromPathW(path.c_str()));
    if (!item) {
        trace::FailureLastError("show in folder", "ILCreateFromPathW");
        return ShowResult::FileGone;
    }
    const HRESULT hr = ::SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0);
    if (FAILED(hr)) {
        trace::FailureHr("show in folder", "SHOpenFolderAndSelectItems", hr);
        return ShowResult::Failed;
    }
    return ShowResult::Shown;
}

} // namespace tarnwick
