#include "tray/about_box.h"

#include <commctrl.h>

#include <initializer_list>

#include "platform/system_library.h"
#include "resource.h"

namespace tarnwick {
namespace {

constexpr COLORREF kTitleRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The layout is in pixels at 96 pixels per inch, so the fonts are sized for that too; a font that
// grew with the monitor's scale would no longer fit its label.
constexpr int kLayoutDpi = 96;

int PointsToHeight(double points) {
    return -static_cast<int>(points * kLayoutDpi / 72.0 + 0.5);
}

unique_hfont MakeFont(const wchar_t* face, double points, bool bold, bool italic) {
    return unique_hfont(::CreateFontW(PointsToHeight(points), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic,
                                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
}

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    WindowDC screen(nullptr);
    ::EnumFontFamiliesExW(screen.get(), &query, &NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

} // namespace

const FrmAbout::Place FrmAbout::kPlaces[7] = {
    {IDC_ABOUT_TITLE, 48, 8, 275, 56},
    {IDC_ABOUT_VERSION, 72, 64, 259, 15},
    {IDC_ABOUT_DESCRIPTION, 24, 96, 347, 62},
    {IDC_ABOUT_CREDIT, 24, 160, 193, 17},
    {IDC_ABOUT_CONTACT, 24, 176, 361, 17},
    {IDC_ABOUT_DISCLAIMER, 17, 208, 258, 55},
    {IDOK, 288, 240, 84, 23},
};

const wchar_t* FrmAbout::TitleFace() {
    // A display face first, then a script face of Windows 7 and later, then plainer faces most
    // systems have.
    static constexpr const wchar_t* kFaces[] = {L"Matisse ITC", L"Segoe Script", L"Georgia",
                                                L"Times New Roman", L"Tahoma"};
    for (const wchar_t* face : kFaces)
        if (FaceInstalled(face))
            return face;
    return L"MS Shell Dlg";
}

// Version 6 of the common controls, which the manifest asks for, draws the box's button in the
// system's style. Loaded when the box first opens rather than at start-up: the tray program has no
// other use for the DLL.
void FrmAbout::LoadCommonControls() {
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto init = SystemProc<InitFn>(L"comctl32.dll", "InitCommonControlsEx");
    if (init) {
        const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
        init(&controls);
    }
}

FrmAbout::~FrmAbout() {
    Unload();
}

void FrmAbout::Show(HWND owner) {
    if (!hwnd_) {
        LoadCommonControls();
        if (!::CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUT), owner, &FrmAbout::StaticDialogProc,
                                  reinterpret_cast<LPARAM>(this)))
            return;
    }
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::SetForegroundWindow(hwnd_);
}

void FrmAbout::Unload() {
    if (hwnd_)
        ::DestroyWindow(hwnd_);
}

void FrmAbout::OnInitDialog() {
    // The client area to the pixel, centred in the work area of the box's monitor.
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    RECT frame{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    int x = work.left + (work.right - work.left - width) / 2;
    int y = work.top + (work.bottom - work.top - height) / 2;
    ::SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    for (const Place& place : kPlaces)
        ::MoveWindow(::GetDlgItem(hwnd_, place.id), place.x, place.y, place.width, place.height, FALSE);

    titleFont_ = MakeFont(TitleFace(), 26.25, true, false);
    versionFont_ = MakeFont(L"MS Sans Serif", 8.25, true, true);
    descriptionFont_ = MakeFont(L"MS Sans Serif", 12, true, false);
    creditFont_ = MakeFont(L"MS Sans Serif", 8.25, true, true);
    contactFont_ = MakeFont(L"Arial", 8.25, true, true);
    disclaimerFont_ = FitDisclaimerFont();
    const struct {
        int id;
        HFONT font;
    } fonts[] = {{IDC_ABOUT_TITLE, titleFont_.get()},
                 {IDC_ABOUT_VERSION, versionFont_.get()},
                 {IDC_ABOUT_DESCRIPTION, descriptionFont_.get()},
                 {IDC_ABOUT_CREDIT, creditFont_.get()},
                 {IDC_ABOUT_CONTACT, contactFont_.get()},
                 {IDC_ABOUT_DISCLAIMER, disclaimerFont_.get()}};
    for (const auto& f : fonts)
        ::SendDlgItemMessageW(hwnd_, f.id, WM_SETFONT, reinterpret_cast<WPARAM>(f.font), FALSE);
}

unique_hfont FrmAbout::FitDisclaimerFont() const {
    // The warning is in the classic label face at 8.25 points. Where that face is substituted by
    // a wider one (Wine maps it to DejaVu Sans) its last line would fall off the label's bottom,
    // and a warning must be read whole: step down until it fits, to 6.75 points at the least.
    HWND label = ::GetDlgItem(hwnd_, IDC_ABOUT_DISCLAIMER);
    wchar_t text[256] = {};
    ::GetWindowTextW(label, text, 256);
    int width = 0, height = 0;
    for (const Place& place : kPlaces)
        if (place.id == IDC_ABOUT_DISCLAIMER) {
            width = place.width;
            height = place.height;
        }
    WindowDC dc(label);
    unique_hfont font;
    for (double points : {8.25, 7.5, 6.75}) {
        font = MakeFont(L"MS Sans Serif", points, false, false);
        SelectObjectGuard select(dc.get(), font.get());
        RECT need{0, 0, width, 0};
        ::DrawTextW(dc.get(), text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        if (need.bottom <= height)
            break;
    }
    return font;
}

void FrmAbout::PaintLine(HDC dc) const {
    RECT white{kLineLeft, kLineY, kWhiteRight, kLineY + 2};
    RECT grey{kLineLeft, kLineY, kGreyRight, kLineY + 1};
    unique_hbrush whiteBrush(::CreateSolidBrush(kWhite));
    unique_hbrush greyBrush(::CreateSolidBrush(kGrey));
    ::FillRect(dc, &white, whiteBrush.get());
    ::FillRect(dc, &grey, greyBrush.get());
}

void FrmAbout::ReleaseFonts() {
    titleFont_.reset();
    versionFont_.reset();
    descriptionFont_.reset();
    creditFont_.reset();
    contactFont_.reset();
    disclaimerFont_.reset();
}

INT_PTR FrmAbout::HandleDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        OnInitDialog();
        return TRUE; // the default button takes the focus
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        ::SetTextColor(dc, id == IDC_ABOUT_TITLE ? kTitleRed : kBlack);
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_PAINT: {
        PaintDC paint(hwnd_);
        PaintLine(paint.get());
        return TRUE;
    }
    case WM_PRINTCLIENT:
        PaintLine(reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_COMMAND:
        // cmdOK is the default and the cancel button: Enter gives IDOK, Esc and the close box IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            Unload();
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        Unload();
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK FrmAbout::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    FrmAbout* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<FrmAbout*>(lParam);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<FrmAbout*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (!self)
        return FALSE;
    if (msg == WM_NCDESTROY) {
        // Cut the link first, so nothing reaches this object once the window is gone; the
        // controls are destroyed by now, so their fonts can go.
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        self->ReleaseFonts();
        return FALSE;
    }
    return self->HandleDialogMessage(msg, wParam, lParam);
}

} // namespace tarnwick
