#include "core/stored_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(OnOffSettings, EachReadsItsDefaultAndOnlyTheOtherExactTextTurnsItOver) {
    // Print Screen Key and Notifications are on unless "off" is stored, Save as PNG off unless "on"
    // is: an unknown text (a hand edit, a later version's value) keeps each at its default, as
    // nothing stored does.
    struct Case {
        const wchar_t* text;
        bool printScreen; // and Notifications
        bool savePng;
    };
    const Case cases[] = {
        {L"on", true, true}, {L"off", false, false}, {L"ON", true, false},  {L"Off", true, false},
        {L"", true, false},  {L" on", true, false},  {L"on ", true, false}, {L"yes", true, false},
        {L"1", true, false}, {L"0", true, false},    {L"of", true, false},  {L"onn", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(kPrintScreenSetting.Parse(c.text), c.printScreen);
        EXPECT_EQ(kNotificationsSetting.Parse(c.text), c.printScreen);
        EXPECT_EQ(kSavePngSetting.Parse(c.text), c.savePng);
    }
    // Nothing stored reads as the default text.
    EXPECT_TRUE(kPrintScreenSetting.Parse(kPrintScreenSetting.DefaultText()));
    EXPECT_TRUE(kNotificationsSetting.Parse(kNotificationsSetting.DefaultText()));
    EXPECT_FALSE(kSavePngSetting.Parse(kSavePngSetting.DefaultText()));
    // What a click stores is read back as the choice it made.
    for (bool on : {true, false}) {
        EXPECT_EQ(kPrintScreenSetting.Parse(OnOffText(on)), on);
        EXPECT_EQ(kNotificationsSetting.Parse(OnOffText(on)), on);
        EXPECT_EQ(kSavePngSetting.Parse(OnOffText(on)), on);
    }
}

TEST(ModeSetting, NothingStoredIsTheJpegAndAnUnknownTextIsNoMode) {
    EXPECT_EQ(ParseModeSetting(kModeSettingDefault), CaptureMode::Jpg);
    EXPECT_EQ(ParseModeSetting(L"both"), CaptureMode::Both);
    EXPECT_EQ(ParseModeSetting(L"Copy"), std::nullopt);
    EXPECT_EQ(ParseModeSetting(L""), std::nullopt);
}

} // namespace
} // namespace tarnwick
