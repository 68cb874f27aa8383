#include "services/app_services.h"

#include <vector>

#include "services/trace.h"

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

// ---- application object ---------------------------------------------------------------------------

WinApplication::WinApplication(std::wstring mutexName) : mutexName_(std::move(mutexName)) {}

bool WinApplication::PrevInstance() {
    if (!prevInstance_) {
        ::SetLastError(ERROR_SUCCESS);
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName_.c_str());
        DWORD error = ::GetLastError();
        mutex_.reset(mutex);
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

// ---- message boxes --------------------------------------------------------------------------------

void WinMessageBox::Show(std::wstring_view text, MessageIcon icon, std::wstring_view title) {
    std::wstring caption(title.empty() ? kAppTitle : title);
    std::wstring body(text);
    // No owner: the program's windows are all hidden. MB_SETFOREGROUND, because a tray program
    // rarely holds the foreground and the box would otherwise open behind the user's windows.
    ::MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK | MB_SETFOREGROUND | static_cast<UINT>(icon));
}

// ---- settings store -------------------------------------------------------------------------------

namespace {

constexpr char kSettingsStep[] = "save setting";

} // namespace

RegistrySettingsStore::RegistrySettingsStore(std::wstring basePath, HKEY root)
    : basePath_(std::move(basePath)), root_(root) {}

std::wstring RegistrySettingsStore::KeyPath(std::wstring_view app, std::wstring_view section) const {
    std::wstring path = basePath_;
    path += L'\\';
    path += app;
    path += L'\\';
    path += section;
    return path;
}

std::wstring RegistrySettingsStore::Read(std::wstring_view app, std::wstring_view section,
                                         std::wstring_view key, std::wstring_view defaultText) {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root_, KeyPath(app, section).c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return std::wstring(defaultText);
    unique_hkey hkey(raw);
    std::wstring name(key);
    DWORD type = 0;
    DWORD bytes = 0;
    LSTATUS status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::wstring(defaultText);
    if (status != ERROR_SUCCESS || type != REG_SZ || bytes > (kMaxTextLength + 1) * sizeof(wchar_t))
        return {};
    // One spare character: REG_SZ data need not end in a zero, nor have an even length.
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &size);
    // The value can change between the two calls; a changed one is as unrecognised as a bad one.
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return {};
    std::wstring text(data.data(), size / sizeof(wchar_t));
    // The text ends at its first zero, as every string call of Windows reads it.
    if (std::size_t zero = text.find(L'\0'); zero != std::wstring::npos)
        text.resize(zero);
    if (text.size() > kMaxTextLength)
        return {};
    return text;
}

void RegistrySettingsStore::Save(std::wstring_view app, std::wstring_view section, std::wstring_view key,
                                 std::wstring_view text) {
    HKEY raw = nullptr;
    // Neither failure is told to the user (the next start falls back to the default mode and the
    // callers go on with the mode chosen), but the user does lose the setting, so both are traced.
    const LSTATUS created = ::RegCreateKeyExW(root_, KeyPath(app, section).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                              nullptr, &raw, nullptr);
    if (created != ERROR_SUCCESS) {
        trace::Failure(kSettingsStep, "RegCreateKeyExW", static_cast<unsigned long>(created));
        return;
    }
    unique_hkey hkey(raw);
    std::wstring name(key);
    std::wstring data(text);
    const LSTATUS set = ::RegSetValueExW(hkey.get(), name.c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(data.c_str()),
                                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS)
        trace::Failure(kSettingsStep, "RegSetValueExW", static_cast<unsigned long>(set));
}

// ---- message pump ---------------------------------------------------------------------------------

bool WinMessagePump::DialogTookMessage(MSG& msg) {
    if (!msg.hwnd)
        return false;
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    // 32770 is the atom of the system's dialog class (#32770).
    if (!root || ::GetClassLongPtrW(root, GCW_ATOM) != 32770)
        return false;
    return ::IsDialogMessageW(root, &msg) != FALSE;
}

void WinMessagePump::Dispatch(MSG& msg) {
    if (DialogTookMessage(msg))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

void WinMessagePump::ProcessPending() {
    // Bounded, so a handler that keeps posting to itself cannot hold the caller here for ever.
    constexpr int kMaxMessages = 10000;
    MSG msg;
    for (int i = 0; i < kMaxMessages && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            // The quit belongs to the program's own loop: put it back for Run to see.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

int WinMessagePump::Run() {
    MSG msg;
    for (;;) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(msg.wParam);
        if (got == -1)
            return 1;
        Dispatch(msg);
    }
}

} // namespace tarnwick
