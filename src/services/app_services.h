#pragma once
// The real application services of the program: the application object, message boxes, the
// per-user settings store in the registry and the message pump.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/handles.h"
#include "services/services.h"

namespace tarnwick {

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

class WinMessageBox final : public IMessageBox {
  public:
    void Show(std::wstring_view text, MessageIcon icon = MessageIcon::None,
              std::wstring_view title = {}) override;
};

// The per-user settings store. Values live under <root>\<basePath>\<app>\<section>, one REG_SZ
// per key. The program uses HKEY_CURRENT_USER\Software; tests pass a scratch base path.
class RegistrySettingsStore final {
  public:
    explicit RegistrySettingsStore(std::wstring basePath = L"Software", HKEY root = HKEY_CURRENT_USER);

    // The stored text, or the default when no value is stored. A value that is not REG_SZ, or is
    // longer than kMaxTextLength, reads as the empty text: nothing any caller recognises, and
    // nothing is rewritten.
    std::wstring Read(std::wstring_view app, std::wstring_view section, std::wstring_view key,
                      std::wstring_view defaultText);
    void Save(std::wstring_view app, std::wstring_view section, std::wstring_view key, std::wstring_view text);

    static constexpr std::size_t kMaxTextLength = 1024;

  private:
    std::wstring KeyPath(std::wstring_view app, std::wstring_view section) const;
    std::wstring basePath_;
    HKEY root_;
};

class WinMessagePump final : public IMessagePump {
  public:
    void ProcessPending() override;
    // The program's message loop; returns the code WM_QUIT carried.
    int Run();

  private:
    // Gives modeless dialogs (the About box) their keyboard: Tab, Enter, Esc.
    static bool DialogTookMessage(MSG& msg);
    static void Dispatch(MSG& msg);
};

} // namespace tarnwick
