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

} // namespace
} // namespace tarnwick
