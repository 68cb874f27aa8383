#include "tray/notification_shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "platform/system_library.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

// COM is needed only for a click on a saved file's balloon. Imported, ole32 (and the RPC runtime
// it brings) would be loaded at start-up and kept for the program's whole life: over a megabyte of
// private memory under Wine, for a call most runs never make.
using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
using CoUninitializeFn = void(WINAPI*)();

struct IdListFree {
    void operator()(ITEMIDLIST* list) const { ::ILFree(list); }
};
using unique_idlist = std::unique_ptr<ITEMIDLIST, IdListFree>;

} // namespace

WinNotificationShell::~WinNotificationShell() {
    if (!comStarted_)
        return;
    // Loaded by the CoInitializeEx that started COM, and never let go: found at once.
    if (const auto uninitialize = SystemProc<CoUninitializeFn>(L"ole32.dll", "CoUninitialize"))
        uninitialize();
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
        const auto initialize = SystemProc<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx");
        if (!initialize) {
            // Without COM the shell's call below fails and says so.
            trace::FailureLastError("show in folder", "ole32 CoInitializeEx");
        } else {
            const HRESULT hr = initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            // S_FALSE: COM was already started on this thread, and is owed a CoUninitialize all the
            // same. RPC_E_CHANGED_MODE: started in another mode, which the call below copes with.
            comStarted_ = SUCCEEDED(hr);
            if (FAILED(hr) && hr != RPC_E_CHANGED_MODE)
                trace::FailureHr("show in folder", "CoInitializeEx", hr);
        }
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
