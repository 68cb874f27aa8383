// The desktop's side of the tray menu against the real window system: whether a menu loop of this
// thread is running, and closing it from inside, as the Print Screen key does when it arrives in
// the loop.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/handles.h"
#include "resource.h"
#include "tray/taskbar_menu.h"

namespace tarnwick {
namespace {

// What the timer saw inside the menu's loop.
struct Inside {
    DesktopMenuPlatform* platform = nullptr;
    int ticks = 0;
    bool openSeen = false;
};
Inside* g_inside = nullptr;

void CALLBACK InsideTheMenu(HWND, UINT, UINT_PTR, DWORD) {
    // The first tick looks and closes; a menu still open at a later one was not closed.
    if (++g_inside->ticks == 1) {
        g_inside->openSeen = g_inside->platform->MenuOpen();
        g_inside->platform->CloseMenu();
    } else {
        ::EndMenu(); // a safety net, so a failing test does not hang
    }
}

TEST(DesktopMenuPlatformTest, AMenuIsSeenOpenOnlyInsideItsLoopAndClosingItEndsTheLoop) {
    DesktopMenuPlatform platform;
    unique_hwnd owner(::CreateWindowExW(0, L"STATIC", L"menu owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(owner);
    // The tray menu itself, from the program's resources, as TrayMenuWindow has it.
    struct MenuBar {
        HMENU bar = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAYMENU));
        ~MenuBar() {
            if (bar)
                ::DestroyMenu(bar);
        }
    } loaded;
    ASSERT_NE(loaded.bar, nullptr);
    const HMENU menu = ::GetSubMenu(loaded.bar, 0);
    ASSERT_NE(menu, nullptr);

    EXPECT_FALSE(platform.MenuOpen()) << "before the menu";
    Inside inside;
    inside.platform = &platform;
    g_inside = &inside;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, InsideTheMenu);
    ASSERT_NE(timer, 0u);
    platform.TrackMenu(menu, 300, 300, owner.get());
    ::KillTimer(nullptr, timer);
    g_inside = nullptr;

    EXPECT_TRUE(inside.openSeen) << "inside the menu's loop";
    EXPECT_EQ(inside.ticks, 1) << "the menu stayed open after CloseMenu";
    EXPECT_FALSE(platform.MenuOpen()) << "after the menu";
    // Closed as Esc closes it: no command is on its way.
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, owner.get(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

} // namespace
} // namespace tarnwick
