#include "services/folder_picker.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/system_library.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
using CoTaskMemFreeFn = void(WINAPI*)(void*);
using SHCreateItemFromParsingNameFn = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);

// A COM pointer released when it goes.
template <typename T>
class ComRef {
  public:
    ComRef() = default;
    // A copy would release the same reference twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_)
            p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // For a COM call to store its new reference in. What is already held is not released first, so
    // use it only on an empty ComRef.
    void** out() { return reinterpret_cast<void**>(&p_); }

  private:
    T* p_ = nullptr;
};

} // namespace

IFolderPicker::Result WinFolderPicker::PickFolder(HWND owner, const std::wstring& startFolder) {
    if (!com_.Start())
        return {};
    const auto create = SystemProc<CoCreateInstanceFn>(L"ole32.dll", "CoCreateInstance");
    const auto freeText = SystemProc<CoTaskMemFreeFn>(L"ole32.dll", "CoTaskMemFree");
    if (!create || !freeText) {
        trace::FailureLastError("folder picker", "ole32 CoCreateInstance");
        return {};
    }
    ComRef<IFileOpenDialog> dialog;
    HRESULT hr =
        create(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.out());
    if (FAILED(hr)) {
        trace::FailureHr("folder picker", "CoCreateInstance(FileOpenDialog)", hr);
        return {};
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options)))
        options |= FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    else
        options = FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    hr = dialog->SetOptions(options);
    if (FAILED(hr)) {
        trace::FailureHr("folder picker", "IFileOpenDialog::SetOptions", hr);
        return {};
    }
    // With no folder chosen yet, files go to the desktop: the picker opens there.
    std::wstring openAt = startFolder;
    if (openAt.empty()) {
        wchar_t desktop[MAX_PATH] = {};
        if (SUCCEEDED(
                ::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop)))
            openAt = desktop;
    }
    if (!openAt.empty()) {
        // A start folder that has gone leaves the dialog where it would open anyway: the user is
        // choosing a new one.
        const auto parse =
            SystemProc<SHCreateItemFromParsingNameFn>(L"shell32.dll", "SHCreateItemFromParsingName");
        ComRef<IShellItem> start;
        if (parse && SUCCEEDED(parse(openAt.c_str(), nullptr, IID_IShellItem, start.out())))
            (void)dialog->SetFolder(start.get()); // only where it opens; the choice is unaffected
    }
    hr = dialog->Show(owner);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return {Outcome::Cancelled, {}};
    if (FAILED(hr)) {
        trace::FailureHr("folder picker", "IFileOpenDialog::Show", hr);
        return {};
    }
    ComRef<IShellItem> chosen;
    hr = dialog->GetResult(reinterpret_cast<IShellItem**>(chosen.out()));
    if (FAILED(hr)) {
        trace::FailureHr("folder picker", "IFileOpenDialog::GetResult", hr);
        return {};
    }
    PWSTR path = nullptr;
    hr = chosen->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr) || !path) {
        trace::FailureHr("folder picker", "IShellItem::GetDisplayName(SIGDN_FILESYSPATH)", hr);
        return {};
    }
    Result result{Outcome::Chosen, path};
    freeText(path);
    return result;
}

} // namespace tarnwick
