#pragma once
// UserSettings: the user's stored choices, typed. The stored names, their defaults and how each text
// is read are in core/stored_settings.h; this reads and writes them in the registry store under the
// program's own key. The windows ask this, never the registry.
#include <optional>
#include <string>
#include <string_view>

#include "core/capture_mode.h"
#include "core/desktop_geometry.h"
#include "core/stored_settings.h"

namespace tarnwick {

class RegistrySettingsStore;

class UserSettings {
  public:
    // `store` is the registry (tests pass one on a scratch key); `appName` names the program's key.
    UserSettings(RegistrySettingsStore& store, std::wstring appName);
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // The stored mode; nullopt for a text that names none (it stays stored until SaveMode).
    std::optional<CaptureMode> Mode();
    void SaveMode(CaptureMode mode);

    bool Get(const OnOffSetting& setting);
    void Set(const OnOffSetting& setting, bool on);

    std::wstring Get(const TextSetting& setting);
    void Set(const TextSetting& setting, std::wstring_view text);

    // The last delivered band; nullopt when none is stored or its text is not one (left as it is).
    std::optional<PixelRect> LastRegion();
    void SaveLastRegion(const PixelRect& region);

  private:
    std::wstring Read(std::wstring_view key, std::wstring_view defaultText);
    void Save(std::wstring_view key, std::wstring_view text);

    RegistrySettingsStore& store_;
    std::wstring appName_;
};

} // namespace tarnwick
