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
    platform.TrackMenu(menu, 300, 300, owner.get(), false);
    ::KillTimer(nullptr, timer);
    g_inside = nullptr;

    EXPECT_TRUE(inside.openSeen) << "inside the menu's loop";
    EXPECT_EQ(inside.ticks, 1) << "the menu stayed open after CloseMenu";
    EXPECT_FALSE(platform.MenuOpen()) << "after the menu";
    // Closed as Esc closes it: no command is on its way.
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, owner.get(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

// What the menu looked like from inside its loop.
struct Look {
    RECT rect{};
    bool firstItemSelected = false;
    bool seen = false;
};
Look g_look;
HMENU g_lookedAt = nullptr;

void CALLBACK LookAtTheMenu(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND popup = ::FindWindowW(L"#32768", nullptr); popup && ::IsWindowVisible(popup)) {
        ::GetWindowRect(popup, &g_look.rect);
        g_look.firstItemSelected = (::GetMenuState(g_lookedAt, 0, MF_BYPOSITION) & MF_HILITE) != 0;
        g_look.seen = true;
    }
    ::EndMenu();
}

TEST(DesktopMenuPlatformTest, TheMenuDropsToTheUsersSideAndFromTheKeyboardHasItsFirstItemSelected) {
    DesktopMenuPlatform platform;
    unique_hwnd owner(::CreateWindowExW(0, L"STATIC", L"menu owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(owner);
    HMENU menu = ::CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    ::AppendMenuW(menu, MF_STRING, 1, L"First");
    ::AppendMenuW(menu, MF_STRING, 2, L"Second");
    // The session's setting as it was, put back however the test ends.
    struct DropAlignment {
        BOOL before = FALSE;
        DropAlignment() { ::SystemParametersInfoW(SPI_GETMENUDROPALIGNMENT, 0, &before, 0); }
        ~DropAlignment() { ::SystemParametersInfoW(SPI_SETMENUDROPALIGNMENT, before, nullptr, 0); }
    } restore;
    struct Case {
        const char* what;
        BOOL rightAligned;
        bool byKeyboard;
    };
    const Case cases[] = {
        {"left-handed drop, from the mouse", FALSE, false},
        {"right-aligned drop, from the mouse", TRUE, false},
        {"left-handed drop, from the keyboard", FALSE, true},
        {"right-aligned drop, from the keyboard", TRUE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For this session only: nothing is written to the user's profile.
        ASSERT_TRUE(::SystemParametersInfoW(SPI_SETMENUDROPALIGNMENT, c.rightAligned, nullptr, 0));
        ASSERT_EQ(::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0, c.rightAligned != FALSE);
        g_look = {};
        g_lookedAt = menu;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, LookAtTheMenu);
        ASSERT_NE(timer, 0u);
        platform.TrackMenu(menu, 400, 300, owner.get(), c.byKeyboard);
        ::KillTimer(nullptr, timer);
        ASSERT_TRUE(g_look.seen) << "no menu on the screen";
        if (c.rightAligned)
            EXPECT_EQ(g_look.rect.right, 400) << "the menu's right edge stands at the point";
        else
            EXPECT_EQ(g_look.rect.left, 400) << "the menu's left edge stands at the point";
        EXPECT_EQ(g_look.rect.top, 300);
        EXPECT_EQ(g_look.firstItemSelected, c.byKeyboard);
        // The owner's queue keeps no key of the menu's for later.
        MSG msg;
        EXPECT_FALSE(::PeekMessageW(&msg, owner.get(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    }
    ::DestroyMenu(menu);
}

} // namespace
} // namespace tarnwick
