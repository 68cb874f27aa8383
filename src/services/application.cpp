#include "services/application.h"

#include <vector>

#include "platform/trace.h"

namespace tarnwick {

void RestrictDllSearchToSystem32() {
    // Looked up by hand: older mingw headers and Windows 7 without its 2011 loader update lack it.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
                                   ::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                             : nullptr;
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // At least take the current folder out of the search.
        ::SetDllDirectoryW(L"");
    }
}

WinApplication::WinApplication(std::wstring mutexName) : mutexName_(std::move(mutexName)) {}

bool WinApplication::PrevInstance() {
    if (!prevInstance_) {
        ::SetLastError(ERROR_SUCCESS);
        // Born in its owner. The wrapper is empty here (this runs once), so reset closes nothing and
        // the last error is still CreateMutexW's.
        mutex_.reset(::CreateMutexW(nullptr, FALSE, mutexName_.c_str()));
        const DWORD error = ::GetLastError();
        const bool mutex = static_cast<bool>(mutex_);
        // Access denied means the mutex exists but belongs to an instance we may not open (one
        // started elevated, say): that is another instance all the same. Any other failure is no
        // evidence of one, so the program runs.
        prevInstance_ = (mutex && error == ERROR_ALREADY_EXISTS) || (!mutex && error == ERROR_ACCESS_DENIED);
    }
    return *prevInstance_;
}

namespace {

std::wstring ModulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::wstring WinApplication::FolderOf(std::wstring_view fullPath) {
    std::size_t slash = fullPath.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos)
        return {};
    // "C:\snap.exe" lives in "C:\", not in "C:".
    if (slash == 2 && fullPath[1] == L':')
        return std::wstring(fullPath.substr(0, 3));
    return std::wstring(fullPath.substr(0, slash));
}

std::wstring WinApplication::BaseNameOf(std::wstring_view fullPath) {
    std::size_t slash = fullPath.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? fullPath : fullPath.substr(slash + 1);
    std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::wstring(name);
}

std::wstring WinApplication::Path() {
    return FolderOf(ModulePath());
}

std::wstring WinApplication::EXEName() {
    return BaseNameOf(ModulePath());
}

std::wstring WinApplication::TempFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (n == 0 || n >= buffer.size())
        return {};
    std::wstring folder(buffer.data(), n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

} // namespace tarnwick
