// The About box as the user meets it: its frame, every control at its pixel place with its text
// and look, the etched line, one box however often it is asked for, and the ways to close it.
#include <string>

#include "resource.h"
#include "tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

class AboutTest : public TrayFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(Start(), StartResult::Running);
        Command(IDM_ABOUT);
        ASSERT_TRUE(about.IsLoaded());
        box = about.hwnd();
    }
    std::wstring TextOf(int id) const {
        wchar_t text[512] = {};
        ::GetDlgItemTextW(box, id, text, 512);
        return text;
    }
    RECT ClientRectOf(int id) const {
        RECT r{};
        HWND control = ::GetDlgItem(box, id);
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    LOGFONTW FontOf(int id) const {
        LOGFONTW lf{};
        HFONT font = reinterpret_cast<HFONT>(::SendDlgItemMessageW(box, id, WM_GETFONT, 0, 0));
        ::GetObjectW(font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
        return lf;
    }
    HWND box = nullptr;
};

TEST_F(AboutTest, FrameIsAFixedDialogWithItsCaptionAndAnExactClientArea) {
    wchar_t caption[64] = {};
    ::GetWindowTextW(box, caption, 64);
    EXPECT_STREQ(caption, L"About Tarnwick!");
    RECT client{};
    ::GetClientRect(box, &client);
    EXPECT_EQ(client.right - client.left, 382);
    EXPECT_EQ(client.bottom - client.top, 270);
    LONG_PTR style = ::GetWindowLongPtrW(box, GWL_STYLE);
    LONG_PTR exStyle = ::GetWindowLongPtrW(box, GWL_EXSTYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(::IsWindowVisible(box));
    // Owned by a hidden window and not an app window: no taskbar button.
    EXPECT_NE(::GetWindow(box, GW_OWNER), nullptr);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
}

TEST_F(AboutTest, EveryControlAtItsPlaceWithItsTextAndLook) {
    struct Case {
        int id;
        RECT place; // client pixels: left, top, right, bottom
        const wchar_t* text;
        const wchar_t* face; // null: whatever the box's own font is
        int height;          // the font's height in pixels at 96 per inch; 0: not checked
        bool bold, italic;
        COLORREF colour;
    };
    const Case cases[] = {
        {IDC_ABOUT_TITLE,
         {48, 8, 323, 64},
         L"Tarnwick!",
         FrmAbout::TitleFace(),
         -35,
         true,
         false,
         RGB(255, 0, 0)},
        {IDC_ABOUT_VERSION,
         {72, 64, 331, 79},
         L"Version 2.1",
         L"MS Sans Serif",
         -11,
         true,
         true,
         RGB(0, 0, 0)},
        {IDC_ABOUT_DESCRIPTION,
         {24, 96, 371, 158},
         L"This program will save/print/copy a picture (you select size) from your desktop/windows.",
         L"MS Sans Serif",
         -16,
         true,
         false,
         RGB(0, 0, 0)},
        {IDC_ABOUT_CREDIT, {24, 160, 217, 177}, nullptr, L"MS Sans Serif", -11, true, true, RGB(0, 0, 0)},
        {IDC_ABOUT_CONTACT, {24, 176, 385, 193}, nullptr, L"Arial", -11, true, true, RGB(0, 0, 0)},
        {IDC_ABOUT_DISCLAIMER,
         {17, 208, 275, 263},
         L"Warning!!!! I AM NOT RESPONSIBLE FOR DAMAGE CAUSED BY THIS PROGRAM. IN USING THIS PROGRAM YOU "
         L"TAKE FULL "
         L"RESPONSIBLITY FOR ANY DAMAGES CAUSED BY THIS PROGRAM.",
         L"MS Sans Serif",
         0, // 8.25 points, or smaller where the face is substituted by a wider one
         false,
         false,
         RGB(0, 0, 0)},
        {IDOK, {288, 240, 372, 263}, L"OK", nullptr, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RECT r = ClientRectOf(c.id);
        EXPECT_EQ(r.left, c.place.left);
        EXPECT_EQ(r.top, c.place.top);
        EXPECT_EQ(r.right, c.place.right);
        EXPECT_EQ(r.bottom, c.place.bottom);
        std::wstring text = TextOf(c.id);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        } else {
            // The credit and contact lines are our own: they name the project and no one's e-mail.
            EXPECT_NE(text.find(L"Tarnwick"), std::wstring::npos) << testing::PrintToString(text);
            EXPECT_EQ(text.find(L'@'), std::wstring::npos) << testing::PrintToString(text);
        }
        if (c.face) {
            LOGFONTW lf = FontOf(c.id);
            EXPECT_STREQ(lf.lfFaceName, c.face);
            if (c.height != 0)
                EXPECT_EQ(lf.lfHeight, c.height);
            else
                EXPECT_TRUE(lf.lfHeight >= -11 && lf.lfHeight <= -9) << lf.lfHeight;
            EXPECT_EQ(lf.lfWeight >= FW_BOLD, c.bold);
            EXPECT_EQ(lf.lfItalic != 0, c.italic);
        }
        if (c.id != IDOK) {
            LONG_PTR style = ::GetWindowLongPtrW(::GetDlgItem(box, c.id), GWL_STYLE);
            bool centred = (style & SS_TYPEMASK) == SS_CENTER;
            bool expectCentred = c.id != IDC_ABOUT_CREDIT && c.id != IDC_ABOUT_CONTACT;
            EXPECT_EQ(centred, expectCentred);
            // The colour the label is drawn in, as the box answers its control-colour message.
            WindowDC screen(nullptr);
            ::SetTextColor(screen.get(), RGB(1, 2, 3));
            ::SendMessageW(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(screen.get()),
                           reinterpret_cast<LPARAM>(::GetDlgItem(box, c.id)));
            EXPECT_EQ(::GetTextColor(screen.get()), c.colour);
        }
    }
    LONG_PTR okStyle = ::GetWindowLongPtrW(::GetDlgItem(box, IDOK), GWL_STYLE);
    EXPECT_EQ(okStyle & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

TEST_F(AboutTest, TextsFitTheirLabels) {
    // A label shows what fits in its box; our own lines must not be cut off.
    for (int id : {IDC_ABOUT_TITLE, IDC_ABOUT_VERSION, IDC_ABOUT_DESCRIPTION, IDC_ABOUT_CREDIT,
                   IDC_ABOUT_CONTACT, IDC_ABOUT_DISCLAIMER}) {
        SCOPED_TRACE(id);
        HWND label = ::GetDlgItem(box, id);
        RECT place = ClientRectOf(id);
        RECT client{};
        ::GetClientRect(box, &client);
        // What the user can see of the label: the box's edge clips the contact line's last pixels.
        int visibleWidth = std::min(place.right, client.right) - place.left;
        std::wstring text = TextOf(id);
        WindowDC dc(label);
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
        SelectObjectGuard select(dc.get(), font);
        RECT need{0, 0, visibleWidth, 0};
        ::DrawTextW(dc.get(), text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_LE(need.right, visibleWidth) << testing::PrintToString(text);
        EXPECT_LE(need.bottom, place.bottom - place.top) << testing::PrintToString(text);
    }
}

TEST_F(AboutTest, EtchedLineIsGreyOverWhite) {
    // Drawn into a memory bitmap through WM_PRINTCLIENT, so nothing on the screen can cover it.
    WindowDC screen(nullptr);
    unique_hdc dc(::CreateCompatibleDC(screen.get()));
    unique_hbitmap bitmap(::CreateCompatibleBitmap(screen.get(), 400, 280));
    SelectObjectGuard select(dc.get(), bitmap.get());
    const COLORREF ground = RGB(10, 20, 30);
    unique_hbrush brush(::CreateSolidBrush(ground));
    RECT all{0, 0, 400, 280};
    ::FillRect(dc.get(), &all, brush.get());
    ::SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    struct Pixel {
        int x, y;
        COLORREF colour;
    };
    const COLORREF grey = RGB(128, 128, 128), white = RGB(255, 255, 255);
    const Pixel pixels[] = {
        {8, 200, grey},   {200, 200, grey}, {378, 200, grey},   {379, 200, ground},
        {7, 200, ground}, {8, 201, white},  {377, 201, white},  {378, 201, ground},
        {8, 199, ground}, {8, 202, ground}, {200, 202, ground}, {200, 199, ground},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(::GetPixel(dc.get(), p.x, p.y), p.colour) << p.x << "," << p.y;
}

struct BoxCount {
    DWORD pid;
    int boxes = 0;
};

BOOL CALLBACK CountAboutBoxes(HWND w, LPARAM p) {
    auto* count = reinterpret_cast<BoxCount*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t caption[64] = {};
    ::GetWindowTextW(w, caption, 64);
    if (pid == count->pid && std::wstring(caption) == L"About Tarnwick!")
        ++count->boxes;
    return TRUE;
}

TEST_F(AboutTest, AskingAgainBringsTheSameBoxForward) {
    Command(IDM_ABOUT);
    EXPECT_EQ(about.hwnd(), box);
    BoxCount count{::GetCurrentProcessId()};
    ::EnumWindows(&CountAboutBoxes, reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count.boxes, 1);
}

TEST_F(AboutTest, OkEnterEscAndTheCloseBoxCloseIt) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    };
    const Case cases[] = {
        {"OK clicked", [](HWND b) { ::SendMessageW(::GetDlgItem(b, IDOK), BM_CLICK, 0, 0); }},
        {"Enter", [](HWND b) { ::PostMessageW(::GetDlgItem(b, IDOK), WM_KEYDOWN, VK_RETURN, 0); }},
        {"Enter on a label's focus",
         [](HWND b) { ::PostMessageW(::GetDlgItem(b, IDC_ABOUT_TITLE), WM_KEYDOWN, VK_RETURN, 0); }},
        {"Esc", [](HWND b) { ::PostMessageW(::GetDlgItem(b, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND b) { ::PostMessageW(b, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!about.IsLoaded())
            Command(IDM_ABOUT);
        ASSERT_TRUE(about.IsLoaded());
        HWND shown = about.hwnd();
        c.act(shown);
        // The program's own message processing, which hands the box its keys.
        pump.ProcessPending();
        EXPECT_FALSE(about.IsLoaded());
        EXPECT_FALSE(::IsWindow(shown));
    }
    // The tray keeps working after the box has gone.
    EXPECT_TRUE(form2.IsLoaded());
    Command(IDM_ABOUT);
    EXPECT_TRUE(about.IsLoaded());
}

} // namespace
} // namespace tarnwick::tray_test
