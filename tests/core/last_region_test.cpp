#include "core/last_region.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarnwick {
namespace {

TEST(LastRegion, TheStoredTextIsReadBackExactlyAndAnythingElseIsNoRegion) {
    struct Case {
        const wchar_t* text;
        std::optional<PixelRect> region;
    };
    const Case cases[] = {
        {L"240,170,404,298", PixelRect{240, 170, 404, 298}},
        {L"0,0,1,1", PixelRect{0, 0, 1, 1}},
        // A monitor left of and above the primary one.
        {L"-1280,-200,-1000,40", PixelRect{-1280, -200, -1000, 40}},
        {L"-2147483648,0,2147483647,5", PixelRect{-2147483647 - 1, 0, 2147483647, 5}},
        {L"007,8,9,10", PixelRect{7, 8, 9, 10}},
        // Not a rectangle of at least one pixel.
        {L"10,10,10,20", std::nullopt},
        {L"10,10,20,10", std::nullopt},
        {L"20,10,10,30", std::nullopt},
        // Not the written form.
        {L"", std::nullopt},
        {L"1,2,3", std::nullopt},
        {L"1,2,3,4,5", std::nullopt},
        {L"1,2,3,4,", std::nullopt},
        {L",1,2,3,4", std::nullopt},
        {L"1,,2,3,4", std::nullopt},
        {L"1, 2,3,4", std::nullopt},
        {L" 1,2,3,4", std::nullopt},
        {L"1,2,3,4 ", std::nullopt},
        {L"1;2;3;4", std::nullopt},
        {L"+1,2,3,4", std::nullopt},
        {L"-,2,3,4", std::nullopt},
        {L"--1,2,3,4", std::nullopt},
        {L"1.5,2,3,4", std::nullopt},
        {L"0x10,2,30,40", std::nullopt},
        {L"a,b,c,d", std::nullopt},
        // Beyond an int, also far beyond what a 64-bit accumulator holds.
        {L"0,0,2147483648,5", std::nullopt},
        {L"-2147483649,0,5,5", std::nullopt},
        {L"0,0,99999999999999999999999999,5", std::nullopt},
        // Arabic-Indic digits are digits to some parsers, not here.
        {L"\u0661,2,3,4", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRegion(c.text), c.region) << "text \"" << c.text << "\"";
    }
}

TEST(LastRegion, WhatIsWrittenIsReadBack) {
    const PixelRect regions[] = {
        {240, 170, 404, 298}, {-1280, -200, -1000, 40}, {0, 0, 1, 1}, {-2147483647 - 1, -5, 2147483647, 5}};
    for (const PixelRect& r : regions) {
        const std::wstring text = RegionText(r);
        EXPECT_EQ(ParseRegion(text), std::optional<PixelRect>(r)) << text.c_str();
    }
    EXPECT_EQ(RegionText({-3, 4, 50, 60}), L"-3,4,50,60");
}

TEST(LastRegion, OnlyARegionWhollyInsideTodaysScreenIsCapturedAgain) {
    const PixelRect screen{0, 0, 1024, 768};
    const PixelRect twoMonitors{-1280, -200, 1024, 768};
    struct Case {
        const char* what;
        PixelRect region;
        PixelRect screen;
        bool within;
    };
    const Case cases[] = {
        {"well inside", {240, 170, 404, 298}, screen, true},
        {"the whole screen", {0, 0, 1024, 768}, screen, true},
        {"touching the bottom-right corner", {1000, 700, 1024, 768}, screen, true},
        {"one pixel past the right edge", {1000, 700, 1025, 768}, screen, false},
        {"one pixel past the bottom edge", {1000, 700, 1024, 769}, screen, false},
        {"left of the screen", {-10, 10, 20, 20}, screen, false},
        {"above the screen", {10, -1, 20, 20}, screen, false},
        {"wholly off, as after a monitor was unplugged", {-1200, 0, -1000, 100}, screen, false},
        {"on the unplugged monitor while it is there", {-1200, 0, -1000, 100}, twoMonitors, true},
        {"an empty region", {10, 10, 10, 10}, screen, false},
        {"no screen at all", {0, 0, 1, 1}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionLiesWithin(c.region, c.screen), c.within) << c.what;
}

} // namespace
} // namespace tarnwick
