// The About box as the user meets it: its frame, every control at its pixel place with its text
// and look, the etched line, one box however often it is asked for, and the ways to close it; and
// the same box at other DPIs, as it opens on a monitor of that DPI and after WM_DPICHANGED.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "resource.h"
#include "win/support/tray_fixture.h"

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
         AboutBox::TitleFace(),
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
        {IDC_ABOUT_CONTACT, {24, 176, 382, 193}, nullptr, L"Arial", -11, true, true, RGB(0, 0, 0)},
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
    EXPECT_TRUE(menuWindow.IsLoaded());
    Command(IDM_ABOUT);
    EXPECT_TRUE(about.IsLoaded());
}

// ---- every DPI -----------------------------------------------------------------------------------

// A 96-DPI length at `dpi`, rounded to nearest.
int AtDpi(int value, UINT dpi) {
    return static_cast<int>((static_cast<long long>(value) * dpi * 2 + 96) / (96 * 2));
}

// Where the controls stand at 96 DPI, left, top, right, bottom: the box as it has always been.
struct Place96 {
    int id;
    RECT r;
};
const Place96 kPlaces96[] = {
    {IDC_ABOUT_TITLE, {48, 8, 323, 64}},
    {IDC_ABOUT_VERSION, {72, 64, 331, 79}},
    {IDC_ABOUT_DESCRIPTION, {24, 96, 371, 158}},
    {IDC_ABOUT_CREDIT, {24, 160, 217, 177}},
    {IDC_ABOUT_CONTACT, {24, 176, 382, 193}},
    {IDC_ABOUT_DISCLAIMER, {17, 208, 275, 263}},
    {IDOK, {288, 240, 372, 263}},
};

// The box on its own, owned by a hidden window, so the DPI cases need nothing of the tray.
class AboutDpiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner.reset(::CreateWindowExW(0, L"Static", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(owner);
        about.Show(owner.get());
        ASSERT_TRUE(about.IsLoaded());
        box = about.hwnd();
    }
    void TearDown() override { about.Unload(); }

    RECT ClientRectOf(HWND control) const {
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static LOGFONTW FontOf(HWND control) {
        LOGFONTW lf{};
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
        ::GetObjectW(font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
        return lf;
    }
    static std::wstring TextOf(HWND control) {
        wchar_t text[512] = {};
        ::GetWindowTextW(control, text, 512);
        return text;
    }
    // The text's extent in the control's own font, wrapped at `width` (no wrapping when 0).
    static SIZE Extent(HWND control, int width) {
        WindowDC dc(control);
        SelectObjectGuard select(dc.get(),
                                 reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        const std::wstring text = TextOf(control);
        RECT need{0, 0, width, 0};
        ::DrawTextW(dc.get(), text.c_str(), -1, &need,
                    DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        return SIZE{need.right, need.bottom};
    }
    static BOOL CALLBACK Collect(HWND child, LPARAM p) {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(child);
        return TRUE;
    }
    static std::vector<HWND> Controls(HWND box) {
        std::vector<HWND> controls;
        ::EnumChildWindows(box, &Collect, reinterpret_cast<LPARAM>(&controls));
        return controls;
    }

    // The whole box as it must be at `dpi`: the client area scaled, every control inside it at its
    // scaled place, each text inside its label, the button's text inside the button in a font of
    // the DPI, and the etched line of two rows.
    void ExpectLaidOutFor(UINT dpi) {
        SCOPED_TRACE(testing::Message() << dpi << " DPI");
        EXPECT_EQ(about.dpi(), dpi);
        RECT client{};
        ::GetClientRect(box, &client);
        EXPECT_EQ(client.right, AtDpi(382, dpi));
        EXPECT_EQ(client.bottom, AtDpi(270, dpi));

        const std::vector<HWND> controls = Controls(box);
        EXPECT_EQ(controls.size(), std::size(kPlaces96));
        for (HWND control : controls) {
            const int id = ::GetDlgCtrlID(control);
            SCOPED_TRACE(id);
            const RECT r = ClientRectOf(control);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            const auto place = std::find_if(std::begin(kPlaces96), std::end(kPlaces96),
                                            [id](const Place96& p) { return p.id == id; });
            ASSERT_NE(place, std::end(kPlaces96));
            EXPECT_EQ(r.left, AtDpi(place->r.left, dpi));
            EXPECT_EQ(r.top, AtDpi(place->r.top, dpi));
            EXPECT_EQ(r.right, AtDpi(place->r.right, dpi));
            EXPECT_EQ(r.bottom, AtDpi(place->r.bottom, dpi));

            const LOGFONTW lf = FontOf(control);
            const int width = r.right - r.left, height = r.bottom - r.top;
            if (id == IDOK) {
                // The template's 8-point face at this DPI, give or take the rounding of its height.
                EXPECT_NEAR(std::abs(lf.lfHeight), 8.0 * dpi / 72, 1.0);
                const SIZE text = Extent(control, 0);
                // The push button's edge and focus rectangle take about three pixels each side at 96.
                EXPECT_LE(text.cx, width - 2 * AtDpi(3, dpi));
                EXPECT_LE(text.cy, height - 2 * AtDpi(3, dpi));
                EXPECT_GT(text.cy, height / 3) << "a button text in a font of another DPI";
            } else {
                const SIZE text = Extent(control, width);
                EXPECT_LE(text.cx, width) << testing::PrintToString(TextOf(control));
                EXPECT_LE(text.cy, height) << testing::PrintToString(TextOf(control));
                if (id == IDC_ABOUT_TITLE)
                    EXPECT_EQ(lf.lfHeight, -static_cast<int>(26.25 * dpi / 72 + 0.5));
                else if (id == IDC_ABOUT_DESCRIPTION)
                    EXPECT_EQ(lf.lfHeight, -static_cast<int>(12.0 * dpi / 72 + 0.5));
                else if (id == IDC_ABOUT_DISCLAIMER)
                    EXPECT_TRUE(-lf.lfHeight >= AtDpi(9, dpi) && -lf.lfHeight <= AtDpi(11, dpi))
                        << lf.lfHeight;
                else
                    EXPECT_EQ(lf.lfHeight, -static_cast<int>(8.25 * dpi / 72 + 0.5));
            }
        }

        // The groove, drawn into a memory bitmap: grey rows over white rows, nothing around them.
        WindowDC screen(nullptr);
        unique_hdc dc(::CreateCompatibleDC(screen.get()));
        unique_hbitmap bitmap(::CreateCompatibleBitmap(screen.get(), client.right + 8, client.bottom + 8));
        SelectObjectGuard select(dc.get(), bitmap.get());
        const COLORREF ground = RGB(10, 20, 30), grey = RGB(128, 128, 128), white = RGB(255, 255, 255);
        unique_hbrush brush(::CreateSolidBrush(ground));
        RECT all{0, 0, client.right + 8, client.bottom + 8};
        ::FillRect(dc.get(), &all, brush.get());
        ::SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
        const int x = AtDpi(200, dpi), top = AtDpi(200, dpi);
        std::vector<COLORREF> column;
        for (int y = top - 2; y < AtDpi(202, dpi) + 2; ++y)
            column.push_back(::GetPixel(dc.get(), x, y));
        std::vector<COLORREF> expected(2, ground);
        expected.insert(expected.end(), AtDpi(201, dpi) - top, grey);
        expected.insert(expected.end(), AtDpi(202, dpi) - AtDpi(201, dpi), white);
        expected.insert(expected.end(), 2, ground);
        EXPECT_EQ(column, expected);
        EXPECT_EQ(::GetPixel(dc.get(), AtDpi(8, dpi), top), grey);
        EXPECT_EQ(::GetPixel(dc.get(), AtDpi(8, dpi) - 1, top), ground);
        EXPECT_EQ(::GetPixel(dc.get(), AtDpi(379, dpi) - 1, top), grey);
        EXPECT_EQ(::GetPixel(dc.get(), AtDpi(379, dpi), top), ground);
    }

    unique_hwnd owner;
    AboutBox about{::GetModuleHandleW(nullptr)};
    HWND box = nullptr;
};

TEST_F(AboutDpiTest, OpensLaidOutForTheDpiOfItsMonitor) {
    // The DPI the system gives this process (LogPixels under Wine); a run that sets
    // TARNWICK_TEST_DPI must really be at that DPI, or this case would prove nothing there.
    WindowDC screen(nullptr);
    const UINT dpi = static_cast<UINT>(::GetDeviceCaps(screen.get(), LOGPIXELSY));
    if (const char* wanted = std::getenv("TARNWICK_TEST_DPI")) {
        ASSERT_EQ(dpi, static_cast<UINT>(std::atoi(wanted)));
    }
    ExpectLaidOutFor(dpi);
    // Whole on its monitor.
    RECT frame{};
    ::GetWindowRect(box, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_TRUE(frame.left >= monitor.rcWork.left && frame.top >= monitor.rcWork.top &&
                frame.right <= monitor.rcWork.right && frame.bottom <= monitor.rcWork.bottom);
}

TEST_F(AboutDpiTest, LaysItselfOutAgainOnEachDpiChange) {
    const UINT first = about.dpi();
    std::vector<RECT> before;
    for (const Place96& p : kPlaces96)
        before.push_back(ClientRectOf(::GetDlgItem(box, p.id)));
    const LONG titleHeight = FontOf(::GetDlgItem(box, IDC_ABOUT_TITLE)).lfHeight;
    // Up, further up, down past the start, and back where it began: each layout from scratch.
    for (UINT dpi : {144u, 192u, 120u, first}) {
        RECT suggested{40, 30, 40 + AtDpi(390, dpi), 30 + AtDpi(300, dpi)};
        ::SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT frame{};
        ::GetWindowRect(box, &frame);
        EXPECT_EQ(frame.left, 40) << "the box goes where the system suggests";
        EXPECT_EQ(frame.top, 30);
        ExpectLaidOutFor(dpi);
    }
    for (size_t i = 0; i < std::size(kPlaces96); ++i) {
        const RECT r = ClientRectOf(::GetDlgItem(box, kPlaces96[i].id));
        EXPECT_TRUE(::EqualRect(&r, &before[i])) << kPlaces96[i].id;
    }
    EXPECT_EQ(FontOf(::GetDlgItem(box, IDC_ABOUT_TITLE)).lfHeight, titleHeight);
}

} // namespace
} // namespace tarnwick::tray_test
