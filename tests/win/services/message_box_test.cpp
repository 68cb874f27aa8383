// The program's message box, shown for real: its caption, its text, its one button and its icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "services/message_box.h"

namespace tarnwick {
namespace {

// What the box of this thread showed, read from inside its modal loop, which then closes it.
struct SeenBox {
    std::wstring caption;
    std::wstring text;
    int buttons = 0;
    bool icon = false;
};
SeenBox g_seen;
int g_looks = 0;

BOOL CALLBACK ReadControl(HWND child, LPARAM) {
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    if (!::IsWindowVisible(child))
        return TRUE;
    if (std::wstring(cls) == L"Button")
        ++g_seen.buttons;
    // The box's icon is a static control that shows an icon (its id differs between systems).
    const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
    if (std::wstring(cls) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
        ::SendMessageW(child, STM_GETICON, 0, 0) != 0)
        g_seen.icon = true;
    return TRUE;
}

BOOL CALLBACK ReadBox(HWND w, LPARAM) {
    wchar_t cls[16] = {};
    ::GetClassNameW(w, cls, 16);
    if (std::wstring(cls) != L"#32770" || !::IsWindowVisible(w))
        return TRUE;
    wchar_t text[256] = {};
    ::GetWindowTextW(w, text, 256);
    g_seen.caption = text;
    ::GetDlgItemTextW(w, 0xFFFF, text, 256);
    g_seen.text = text;
    ::EnumChildWindows(w, &ReadControl, 0);
    ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return FALSE;
}

void CALLBACK LookForTheBox(HWND, UINT, UINT_PTR, DWORD) {
    ++g_looks;
    ::EnumThreadWindows(::GetCurrentThreadId(), &ReadBox, 0);
}

TEST(MessageBoxTest, ShowsTheTextUnderTheProgramsTitleOrItsOwnWithOneButton) {
    struct Case {
        const char* what;
        std::wstring text;
        MessageIcon icon;
        std::wstring title;
        std::wstring caption;
    };
    const Case cases[] = {
        {"the tray's messages", L"Unable to find key", MessageIcon::None, L"", L"tarnwick"},
        {"a titled warning", L"Desktop Directory NOT found", MessageIcon::Warning, L"Error", L"Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen = {};
        g_looks = 0;
        // Looks from inside the box's own loop, which dispatches this thread's timer.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &LookForTheBox);
        ASSERT_NE(timer, 0u);
        WinMessageBox().Show(c.text, c.icon, c.title);
        ::KillTimer(nullptr, timer);
        EXPECT_GE(g_looks, 1) << "the box returned before it was seen";
        EXPECT_EQ(g_seen.caption, c.caption);
        EXPECT_EQ(g_seen.text, c.text);
        EXPECT_EQ(g_seen.buttons, 1) << "OK alone";
        EXPECT_EQ(g_seen.icon, c.icon != MessageIcon::None);
    }
}

} // namespace
} // namespace tarnwick
