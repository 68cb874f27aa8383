/*
 * Converts between typed settings and the texts kept in the store. The getters and setters go
 * through the private Read and Save, which supply the program's name and the shared section.
 * Nothing is cached here, so each call reaches the store.
 */
#include "services/user_settings.h"

#include <utility>

#include "core/last_region.h"
#include "services/settings_store.h"

namespace tarnwick {

// Only a reference is kept, so the store must outlive this object.
UserSettings::UserSettings(RegistrySettingsStore& store, std::wstring appName)
    : store_(store), appName_(std::move(appName)) {}

std::wstring UserSettings::Read(std::wstring_view key, std::wstring_view defaultText) {
    return store_.Read(appName_, kSettingSection, key, defaultText);
}

void UserSettings::Save(std::wstring_view key, std::wstring_view text) {
    store_.Save(appName_, kSettingSection, key, text);
}

std::optional<CaptureMode> UserSettings::Mode() {
    return ParseModeSetting(Read(kModeSettingKey, kModeSettingDefault));
}

void UserSettings::SaveMode(CaptureMode mode) {
    Save(kModeSettingKey, ModeText(mode));
}

bool UserSettings::Get(const OnOffSetting& setting) {
    // A missing value takes the setting's default text through the same parser as a stored one.
    return setting.Parse(Read(setting.key, setting.DefaultText()));
}

void UserSettings::Set(const OnOffSetting& setting, bool on) {
    Save(setting.key, OnOffText(on));
}

std::wstring UserSettings::Get(const TextSetting& setting) {
    // Missing, empty and unrecognised values all come back as the empty text.
    return Read(setting.key, L"");
}

void UserSettings::Set(const TextSetting& setting, std::wstring_view text) {
    Save(setting.key, text);
}

std::optional<PixelRect> UserSettings::LastRegion() {
    return ParseRegion(Read(kLastRegionSettingKey, L""));
}

void UserSettings::SaveLastRegion(const PixelRect& region) {
    Save(kLastRegionSettingKey, RegionText(region));
}

} // namespace tarnwick
