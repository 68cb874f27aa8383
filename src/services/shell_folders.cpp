#include "services/shell_folders.h"

#include <shlobj.h>

#include <knownfolders.h>

#include "platform/trace.h"
#include "platform/wine_quirks.h"

namespace tarnwick {

std::optional<std::wstring> WinShellFolders::DesktopFolder() {
    if (RunsOnWine()) {
        // Wine's shell32 allocates the known folder's text with CoTaskMemAlloc, which maps ole32,
        // combase and the RPC runtime (about 1 MiB of private memory kept for good) at the first
        // capture to the desktop; its older call gives the same folder without COM. Windows keeps
        // the known-folder call.
        wchar_t folder[MAX_PATH] = {};
        const HRESULT hr =
            ::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder);
        if (SUCCEEDED(hr))
            return std::wstring(folder);
        trace::FailureHr("desktop folder", "SHGetFolderPathW", hr);
        return std::nullopt;
    }
    PWSTR path = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    std::optional<std::wstring> result;
    if (SUCCEEDED(hr) && path)
        result = std::wstring(path);
    else
        trace::FailureHr("desktop folder", "SHGetKnownFolderPath", hr);
    // The shell allocates the text even on some failures. Freed through the shell's own allocator
    // (the task allocator as well) so that ole32 is not loaded for this one call.
    if (path) {
        IMalloc* malloc = nullptr;
        if (SUCCEEDED(::SHGetMalloc(&malloc)) && malloc) {
            malloc->Free(path);
            malloc->Release();
        }
    }
    return result;
}

} // namespace tarnwick
