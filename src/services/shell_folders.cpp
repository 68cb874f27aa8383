#include "services/shell_folders.h"

#include <shlobj.h>

#include <knownfolders.h>

#include "platform/trace.h"

namespace tarnwick {

std::optional<std::wstring> WinShellFolders::DesktopFolder() {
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
