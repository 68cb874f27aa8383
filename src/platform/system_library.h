#pragma once
// Functions of system DLLs that the program needs only now and then (the printer's name, COM for a
// balloon's click, the common controls of the About box), looked up on first use. Importing them
// would load the whole DLL at start-up, which under Wine costs megabytes of private memory for one
// call each.
#include <windows.h>

namespace tarnwick {

// Loads a DLL from the system folder only, never from the program's or the current folder. The
// module stays loaded for the life of the process.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // A system without the search flags: name the system folder in full.
    wchar_t path[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + 1 + ::lstrlenW(name) >= MAX_PATH)
        return nullptr;
    path[n] = L'\\';
    ::lstrcpyW(path + n + 1, name);
    return ::LoadLibraryW(path);
}

template <typename Fn>
Fn SystemProc(const wchar_t* dll, const char* name) {
    HMODULE module = LoadSystemLibrary(dll);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace tarnwick
