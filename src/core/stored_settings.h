#pragma once
// Every value Tarnwick keeps for the user, with its stored name, its default and how its text is
// read. A new setting is one line here; UserSettings (services/user_settings.h) reads and writes
// them, and nothing else knows a stored name. Plain C++: no window system.
#include <optional>
#include <string>
#include <string_view>

#include "core/capture_mode.h"
#include "core/desktop_geometry.h"

namespace tarnwick {

// All values live under one section of the program's settings key.
inline constexpr std::wstring_view kSettingSection = L"Startup";

// A choice that is on or off, stored as "on" or "off". Only the other exact text turns it from its
// default: an unknown text (a hand edit, a later version's value) reads as the default, as nothing
// stored does, so only a user's own choice changes what everyone expects.
inline constexpr std::wstring_view kSettingOn = L"on";
inline constexpr std::wstring_view kSettingOff = L"off";
inline constexpr std::wstring_view OnOffText(bool on) {
    return on ? kSettingOn : kSettingOff;
}

struct OnOffSetting {
    std::wstring_view key;
    bool byDefault;
    constexpr bool Parse(std::wstring_view text) const {
        return byDefault ? text != kSettingOff : text == kSettingOn;
    }
    constexpr std::wstring_view DefaultText() const { return OnOffText(byDefault); }
};

inline constexpr OnOffSetting kSavePngSetting{L"png", false};
inline constexpr OnOffSetting kPrintScreenSetting{L"printscreen", true};
inline constexpr OnOffSetting kNotificationsSetting{L"notifications", true};
inline constexpr OnOffSetting kMarkUpSetting{L"markup", false};
inline constexpr OnOffSetting kDateNamesSetting{L"datenames", false};

// A free text (a folder, a style), stored as it is; the empty text when nothing is stored.
struct TextSetting {
    std::wstring_view key;
};

// The folder files are saved in; the desktop when nothing is stored.
inline constexpr TextSetting kSaveFolderSetting{L"savefolder"};

// Every markup tool's colour and size, as MarkStyles::Text writes them (core/markup.h).
inline constexpr TextSetting kMarkStylesSetting{L"markupstyles"};

// The mode: "jpg", "print", "copy" or "both", "jpg" when nothing is stored. Any other text is no
// mode (nullopt): it ticks none and stays stored until the user chooses one.
inline constexpr std::wstring_view kModeSettingKey = L"function";
inline constexpr std::wstring_view kModeSettingDefault = L"jpg";
inline std::optional<CaptureMode> ParseModeSetting(std::wstring_view text) {
    return ModeFromText(text);
}

// The last delivered band, "left,top,right,bottom" in screen pixels (core/last_region.h).
inline constexpr std::wstring_view kLastRegionSettingKey = L"lastregion";

} // namespace tarnwick
