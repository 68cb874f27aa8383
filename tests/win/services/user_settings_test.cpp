// The user's stored choices, typed: each on/off choice, the mode and the last band read back as
// stored, and what a hand edit or another program left there read as the default and left alone.
#include <string>

#include "services/settings_store.h"
#include "services/user_settings.h"
#include "win/support/scratch_key.h"

namespace tarnwick::tray_test {
namespace {

// Checks the typed settings on top of a real registry store, with scratch planting and reading the
// raw values beneath them. One test goes through every kind of setting and back, one plants values
// the settings never write, and one follows an unknown mode through other writes. A missing value
// and an unrecognised one both read as the default, except for the mode, where only a missing one
// does. This path has to name the key the settings use, or the raw checks would look in the wrong
// place.
constexpr wchar_t kSection[] = L"tarnwick\\Startup";

class UserSettingsTest : public ::testing::Test {
  protected:
    // Each member is built from the one above it, and members are constructed in declaration
    // order, so this order must stay.
    ScratchKey scratch;
    RegistrySettingsStore store{scratch.path()};
    UserSettings settings{store, L"tarnwick"};
};

TEST_F(UserSettingsTest, EachChoiceIsStoredAsItsExactTextAndReadBack) {
    EXPECT_EQ(settings.Mode(), CaptureMode::Jpg) << "nothing stored: jpg";
    settings.SaveMode(CaptureMode::Both);
    EXPECT_EQ(scratch.GetText(kSection, L"function"), L"both");
    EXPECT_EQ(settings.Mode(), CaptureMode::Both);

    for (const OnOffSetting* setting : {&kSavePngSetting, &kPrintScreenSetting, &kNotificationsSetting}) {
        const std::wstring key(setting->key);
        SCOPED_TRACE(testing::PrintToString(key));
        EXPECT_EQ(settings.Get(*setting), setting->byDefault) << "nothing stored: the default";
        // The opposite of the default goes first, since the default would read back correctly even
        // if nothing had been stored. For png, off by default, this writes on and then off, and
        // the second write must replace the first.
        for (bool on : {!setting->byDefault, setting->byDefault}) {
            settings.Set(*setting, on);
            EXPECT_EQ(scratch.GetText(kSection, key.c_str()), std::wstring(on ? L"on" : L"off"));
            EXPECT_EQ(settings.Get(*setting), on);
        }
    }

    EXPECT_EQ(settings.LastRegion(), std::nullopt);
    // Screen coordinates left of the primary monitor are negative, so the minus sign has to
    // survive the way to text and back.
    settings.SaveLastRegion({-100, 20, 300, 400});
    EXPECT_EQ(scratch.GetText(kSection, L"lastregion"), L"-100,20,300,400");
    EXPECT_EQ(settings.LastRegion(), (PixelRect{-100, 20, 300, 400}));
}

TEST_F(UserSettingsTest, AHandEditedOrForeignValueReadsAsTheDefaultAndIsLeftAsItIs) {
    const DWORD zero = 0;
    const DWORD one = 1;
    struct Case {
        const char* what;
        const wchar_t* key;
        DWORD type;
        const void* data;
        DWORD bytes;
    };
    const wchar_t yes[] = L"yes";
    const wchar_t upperOff[] = L"OFF";
    const wchar_t blankOn[] = L" on";
    const wchar_t upperBoth[] = L"Both";
    const wchar_t threeNumbers[] = L"240,170,404";
    const Case cases[] = {
        // Only the other exact text turns a choice from its default.
        {"png: yes", L"png", REG_SZ, yes, sizeof(yes)},
        {"png: a blank before on", L"png", REG_SZ, blankOn, sizeof(blankOn)},
        {"png: REG_DWORD 1", L"png", REG_DWORD, &one, sizeof(one)},
        {"notifications: OFF", L"notifications", REG_SZ, upperOff, sizeof(upperOff)},
        {"notifications: REG_DWORD 0", L"notifications", REG_DWORD, &zero, sizeof(zero)},
        {"printscreen: REG_DWORD 0", L"printscreen", REG_DWORD, &zero, sizeof(zero)},
        {"printscreen: yes", L"printscreen", REG_SZ, yes, sizeof(yes)},
        // A mode text that names none is no mode, and stays stored until the user chooses one.
        {"function: Both", L"function", REG_SZ, upperBoth, sizeof(upperBoth)},
        {"function: REG_DWORD 1", L"function", REG_DWORD, &one, sizeof(one)},
        {"lastregion: three numbers", L"lastregion", REG_SZ, threeNumbers, sizeof(threeNumbers)},
        {"lastregion: REG_DWORD 1", L"lastregion", REG_DWORD, &one, sizeof(one)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves the planted value alone in the key. Otherwise the png value of an earlier case
        // would still be there when the notifications cases run.
        scratch.DeleteKey(kSection);
        scratch.SetRaw(kSection, c.key, c.type, c.data, c.bytes);
        const std::optional<ScratchKey::Raw> before = scratch.GetRaw(kSection, c.key);
        // All the settings are read in every case, so a bad value under one key must not disturb
        // the others. The planted numbers lean against the defaults: 1 for png, which is off, and
        // 0 for notifications, which is on, so reading them as booleans would fail here.
        EXPECT_FALSE(settings.Get(kSavePngSetting));
        EXPECT_TRUE(settings.Get(kNotificationsSetting));
        EXPECT_TRUE(settings.Get(kPrintScreenSetting));
        // A mode that is present but unrecognised gives nullopt, while a missing one gives Jpg.
        if (std::wstring(c.key) == L"function")
            EXPECT_EQ(settings.Mode(), std::nullopt);
        else
            EXPECT_EQ(settings.Mode(), CaptureMode::Jpg);
        EXPECT_EQ(settings.LastRegion(), std::nullopt);
        EXPECT_EQ(scratch.GetRaw(kSection, c.key), before) << "reading rewrote the value";
    }
}

TEST_F(UserSettingsTest, AnUnknownModeStaysStoredUntilAModeIsChosen) {
    scratch.SetText(kSection, L"function", L"scan");
    EXPECT_EQ(settings.Mode(), std::nullopt);
    // These two writes go to the same key as the mode, and must not store a default over it.
    settings.Set(kSavePngSetting, true);
    settings.SaveLastRegion({1, 2, 3, 4});
    EXPECT_EQ(scratch.GetText(kSection, L"function"), L"scan") << "another setting's write kept it";
    settings.SaveMode(CaptureMode::Copy);
    EXPECT_EQ(scratch.GetText(kSection, L"function"), L"copy");
    EXPECT_EQ(settings.Mode(), CaptureMode::Copy);
}

} // namespace
} // namespace tarnwick::tray_test
