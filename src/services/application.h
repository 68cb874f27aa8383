#pragma once
// The application object: the single-instance rule, the executable's folder and name, the user's
// temporary folder. Tests stand in for it through IApplication.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/handles.h"

namespace tarnwick {

inline constexpr std::wstring_view kAppTitle = L"tarnwick";

class IApplication {
  public:
    virtual ~IApplication() = default;
    // Another instance of the program runs in this session.
    virtual bool PrevInstance() = 0;
    // The executable's folder, without a trailing backslash (unless it is a drive's root).
    virtual std::wstring Path() = 0;
    // The executable's base name without extension.
    virtual std::wstring EXEName() = 0;
    virtual std::wstring Title() { return std::wstring(kAppTitle); }
    // The user's own temporary folder, without a trailing backslash.
    virtual std::wstring TempFolder() = 0;
};

// One per user session: a second start in the same session sees it and refuses to run.
inline constexpr wchar_t kSingleInstanceMutex[] = L"Local\\tarnwick-single-instance";

// Before anything can load a DLL: only System32 is searched, never the program's or the current
// folder, so a DLL planted beside the .exe (a downloads folder, say) is never picked up.
void RestrictDllSearchToSystem32();

class WinApplication final : public IApplication {
  public:
    explicit WinApplication(std::wstring mutexName = kSingleInstanceMutex);

    // The first call makes the named mutex and keeps it for the life of this object; every call
    // gives the answer of that first one.
    bool PrevInstance() override;
    std::wstring Path() override;
    std::wstring EXEName() override;
    std::wstring TempFolder() override;

    // The folder part of a full path: no trailing backslash, except a drive's root keeps its own.
    static std::wstring FolderOf(std::wstring_view fullPath);
    // The file name of a full path without its last extension.
    static std::wstring BaseNameOf(std::wstring_view fullPath);

  private:
    std::wstring mutexName_;
    unique_handle mutex_;
    std::optional<bool> prevInstance_;
};

} // namespace tarnwick
