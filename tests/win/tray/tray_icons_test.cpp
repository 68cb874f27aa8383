// The tray's mode icons at every small-icon size: each size is drawn in the icon files and loaded
// as drawn, a reload at another DPI replaces the handles with icons of the new size, and the four
// modes stay apart at every size.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/capture_mode.h"
#include "platform/handles.h"
#include "resource.h"
#include "tray/tray_icons.h"
#include "win/support/icon_pixels.h"

namespace tarnwick {
namespace {

struct ModeId {
    CaptureMode mode;
    int id;
};
constexpr ModeId kModes[] = {{CaptureMode::Jpg, IDI_TARNWICK},
                             {CaptureMode::Copy, IDI_MODE_COPY},
                             {CaptureMode::Print, IDI_MODE_PRINT},
                             {CaptureMode::Both, IDI_MODE_BOTH}};

// The small-icon size at each scale Windows offers, and the DPI of that scale.
struct Scale {
    UINT dpi;
    int size;
};
constexpr Scale kScales[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}, {240, 40}, {288, 48}};

// The entry of the icon file drawn for `size`, straight from the resources, as its own icon;
// null when the file holds no entry of exactly that size.
unique_hicon DrawnEntry(int id, int size) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
    if (!group)
        return {};
    auto* directory = static_cast<BYTE*>(::LockResource(::LoadResource(module, group)));
    const int entryId = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC entry = ::FindResourceW(module, MAKEINTRESOURCEW(entryId), RT_ICON);
    if (!entry)
        return {};
    auto* bits = static_cast<BYTE*>(::LockResource(::LoadResource(module, entry)));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
    if (header->biWidth != size || header->biHeight != 2 * size)
        return {};
    return unique_hicon(::CreateIconFromResourceEx(bits, ::SizeofResource(module, entry), TRUE, 0x00030000,
                                                   size, size, LR_DEFAULTCOLOR));
}

TEST(TrayIconsTest, EverySizeIsDrawnInTheFilesAndLoadedAsDrawn) {
    TrayIcons icons(::GetModuleHandleW(nullptr));
    for (const Scale& scale : kScales) {
        SCOPED_TRACE(testing::Message() << scale.dpi << " DPI");
        EXPECT_EQ(TrayIcons::SmallIconSize(scale.dpi), scale.size);
        ASSERT_TRUE(icons.Reload(scale.dpi));
        EXPECT_EQ(icons.size(), scale.size);
        std::vector<std::vector<std::uint32_t>> pictures;
        for (const ModeId& m : kModes) {
            SCOPED_TRACE(m.id);
            const HICON icon = icons.ForMode(m.mode);
            ASSERT_NE(icon, nullptr);
            const SIZE loaded = IconSize(icon);
            EXPECT_EQ(loaded.cx, scale.size);
            EXPECT_EQ(loaded.cy, scale.size);
            // The mode's own resource, read apart from the class: it has an entry of this size, and
            // the tray's icon shows exactly that drawing, not another size stretched.
            unique_hicon drawn = DrawnEntry(m.id, scale.size);
            ASSERT_TRUE(drawn) << "no " << scale.size << "-pixel entry";
            pictures.push_back(Pixels(icon, scale.size));
            EXPECT_EQ(pictures.back(), Pixels(drawn.get(), scale.size));
        }
        // The monitor alone, with a clipboard, with a printer, with a clipboard and a disk: four
        // different pictures.
        for (size_t i = 0; i < pictures.size(); ++i)
            for (size_t j = i + 1; j < pictures.size(); ++j)
                EXPECT_NE(pictures[i], pictures[j])
                    << kModes[i].id << " and " << kModes[j].id << " look alike";
    }
}

TEST(TrayIconsTest, AReloadReplacesTheHandlesWithIconsOfTheNewSize) {
    TrayIcons icons(::GetModuleHandleW(nullptr));
    ASSERT_TRUE(icons.Reload(96));
    std::vector<HICON> before;
    for (const ModeId& m : kModes)
        before.push_back(icons.ForMode(m.mode));
    const long liveUser = g_liveHandles.user;

    ASSERT_TRUE(icons.Reload(192));
    EXPECT_EQ(icons.size(), 32);
    for (size_t i = 0; i < std::size(kModes); ++i) {
        SCOPED_TRACE(kModes[i].id);
        const HICON now = icons.ForMode(kModes[i].mode);
        EXPECT_NE(now, before[i]) << "a shared icon would come back as the same handle";
        EXPECT_EQ(IconSize(now).cx, 32);
        // The old ones are destroyed, not left behind at every DPI change.
        ICONINFO info{};
        EXPECT_FALSE(::GetIconInfo(before[i], &info));
    }
    EXPECT_EQ(g_liveHandles.user, liveUser);
}

TEST(TrayIconsTest, AFailedLoadKeepsWhatWasThere) {
    // A module without the icons: nothing loads, and nothing half-loaded is kept.
    TrayIcons icons(::GetModuleHandleW(L"kernel32.dll"));
    EXPECT_FALSE(icons.Reload(96));
    EXPECT_EQ(icons.size(), 0);
    for (const ModeId& m : kModes)
        EXPECT_EQ(icons.ForMode(m.mode), nullptr);
}

} // namespace
} // namespace tarnwick
