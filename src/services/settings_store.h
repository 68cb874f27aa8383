#pragma once
// The per-user settings store in the registry. Values live under <root>\<basePath>\<app>\<section>,
// one REG_SZ per key. The program uses HKEY_CURRENT_USER\Software; tests pass a scratch base path
// rather than standing in for the class, so they read and write the real registry.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

class RegistrySettingsStore final {
  public:
    explicit RegistrySettingsStore(std::wstring basePath = L"Software", HKEY root = HKEY_CURRENT_USER);

    // The stored text, or the default when no value is stored. A value that is not REG_SZ, or is
    // longer than kMaxTextLength, reads as the empty text: nothing any caller recognises, and
    // nothing is rewritten.
    std::wstring Read(std::wstring_view app, std::wstring_view section, std::wstring_view key,
                      std::wstring_view defaultText);
    void Save(std::wstring_view app, std::wstring_view section, std::wstring_view key,
              std::wstring_view text);

    static constexpr std::size_t kMaxTextLength = 1024;

  private:
    std::wstring KeyPath(std::wstring_view app, std::wstring_view section) const;
    std::wstring basePath_;
    HKEY root_;
};

} // namespace tarnwick
