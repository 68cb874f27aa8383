#include "tray/about_box.h"

#include <commctrl.h>

#include <initializer_list>
#include <utility>

#include "platform/dpi.h"
#include "platform/system_library.h"
#include "resource.h"

namespace tarnwick {
namespace {

constexpr COLORREF kTitleRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The fonts are sized for the DPI the labels are laid out for, so a label and its text grow
// together; a font sized for another DPI would overflow or leave its label half empty.
int PointsToHeight(double points, UINT dpi) {
    return -static_cast<int>(points * dpi / 72.0 + 0.5);
}

unique_hfont MakeFont(const wchar_t* face, double points, UINT dpi, bool bold, bool italic) {
    return unique_hfont(::CreateFontW(PointsToHeight(points, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                                      italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                      face));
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

const AboutBox::Place AboutBox::kPlaces[7] = {
    {IDC_ABOUT_TITLE, 48, 8, 275, 56},
    {IDC_ABOUT_VERSION, 72, 64, 259, 15},
    {IDC_ABOUT_DESCRIPTION, 24, 96, 347, 62},
    {IDC_ABOUT_CREDIT, 24, 160, 193, 17},
    // Ends at the client edge: the box has always cut the label there, and a label that ran past
    // the edge would be cut mid-letter once the text grows with the DPI.
    {IDC_ABOUT_CONTACT, 24, 176, 358, 17},
    {IDC_ABOUT_DISCLAIMER, 17, 208, 258, 55},
    {IDOK, 288, 240, 84, 23},
};

RECT AboutBox::PlaceAt(const Place& place, UINT dpi) {
    return RECT{ScaleToDpi(place.x, dpi), ScaleToDpi(place.y, dpi), ScaleToDpi(place.x + place.width, dpi),
                ScaleToDpi(place.y + place.height, dpi)};
}

const wchar_t* AboutBox::TitleFace() {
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
void AboutBox::LoadCommonControls() {
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto init = SystemProc<InitFn>(L"comctl32.dll", "InitCommonControlsEx");
    if (init) {
        const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
        init(&controls);
    }
}

AboutBox::~AboutBox() {
    Unload();
}

void AboutBox::Show(HWND owner) {
    if (!hwnd_) {
        LoadCommonControls();
        unique_hwnd made(::CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUT), owner,
                                              &AboutBox::StaticDialogProc, reinterpret_cast<LPARAM>(this)));
        if (!made)
            return;
        dialog_.Adopt(std::move(made));
    }
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::SetForegroundWindow(hwnd_);
}

void AboutBox::Unload() {
    if (!hwnd_)
        return;
    dialog_.Destroy();
}

void AboutBox::OnInitDialog() {
    // The dialog manager made the template's font for the DPI the box was created at.
    dpi_ = WindowDpi(hwnd_);
    buttonFaceDpi_ = dpi_;
    HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    if (!dialogFont || !::GetObjectW(dialogFont, sizeof(buttonFace_), &buttonFace_))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(buttonFace_), &buttonFace_);

    // The box lays itself out on a DPI change; the dialog manager's own rescaling of the window,
    // the controls and their fonts (Windows 10 1703 and later) would undo that.
    using DialogBehaviourFn = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
    using ControlBehaviourFn =
        BOOL(WINAPI*)(HWND, DIALOG_CONTROL_DPI_CHANGE_BEHAVIORS, DIALOG_CONTROL_DPI_CHANGE_BEHAVIORS);
    static const auto dialogBehaviour =
        SystemProc<DialogBehaviourFn>(L"user32.dll", "SetDialogDpiChangeBehavior");
    static const auto controlBehaviour =
        SystemProc<ControlBehaviourFn>(L"user32.dll", "SetDialogControlDpiChangeBehavior");
    if (dialogBehaviour)
        (void)dialogBehaviour(hwnd_, DDC_DISABLE_ALL, DDC_DISABLE_ALL); // without it: the default scaling
    if (controlBehaviour) {
        const auto both = static_cast<DIALOG_CONTROL_DPI_CHANGE_BEHAVIORS>(DCDC_DISABLE_FONT_UPDATE |
                                                                           DCDC_DISABLE_RELAYOUT);
        for (const Place& place : kPlaces)
            (void)controlBehaviour(::GetDlgItem(hwnd_, place.id), both, both);
    }
    LayOut(dpi_, nullptr);
}

void AboutBox::SetClientSize(int width, int height, const RECT* suggested) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    RECT frame{0, 0, width, height};
    AdjustFrameForDpi(frame, style, exStyle, dpi_);
    int frameWidth = frame.right - frame.left;
    int frameHeight = frame.bottom - frame.top;
    int x = 0, y = 0;
    if (suggested) {
        x = suggested->left;
        y = suggested->top;
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& work = monitor.rcWork;
        x = work.left + (work.right - work.left - frameWidth) / 2;
        y = work.top + (work.bottom - work.top - frameHeight) / 2;
    }
    ::SetWindowPos(hwnd_, nullptr, x, y, frameWidth, frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame is measured for the DPI asked; where the window's own frame differs (a caption
    // font of another size, a system without the per-DPI measure) the client area is put right
    // from what it came out as.
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int dx = width - (client.right - client.left);
    const int dy = height - (client.bottom - client.top);
    if (dx != 0 || dy != 0)
        ::SetWindowPos(hwnd_, nullptr, 0, 0, frameWidth + dx, frameHeight + dy,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void AboutBox::LayOut(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    SetClientSize(ScaleToDpi(kClientWidth, dpi), ScaleToDpi(kClientHeight, dpi), suggested);
    for (const Place& place : kPlaces) {
        const RECT r = PlaceAt(place, dpi);
        ::MoveWindow(::GetDlgItem(hwnd_, place.id), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }

    // The old fonts stay alive until every control has taken its new one.
    Fonts fonts = MakeFonts(dpi);
    const struct {
        int id;
        HFONT font;
    } controls[] = {{IDC_ABOUT_TITLE, fonts.title.get()},
                    {IDC_ABOUT_VERSION, fonts.version.get()},
                    {IDC_ABOUT_DESCRIPTION, fonts.description.get()},
                    {IDC_ABOUT_CREDIT, fonts.credit.get()},
                    {IDC_ABOUT_CONTACT, fonts.contact.get()},
                    {IDC_ABOUT_DISCLAIMER, fonts.disclaimer.get()},
                    {IDOK, fonts.button.get()}};
    for (const auto& c : controls)
        ::SendDlgItemMessageW(hwnd_, c.id, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);
    fonts_ = std::move(fonts);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

AboutBox::Fonts AboutBox::MakeFonts(UINT dpi) const {
    Fonts fonts;
    fonts.title = MakeFont(TitleFace(), 26.25, dpi, true, false);
    fonts.version = MakeFont(L"MS Sans Serif", 8.25, dpi, true, true);
    fonts.description = MakeFont(L"MS Sans Serif", 12, dpi, true, false);
    fonts.credit = MakeFont(L"MS Sans Serif", 8.25, dpi, true, true);
    fonts.contact = MakeFont(L"Arial", 8.25, dpi, true, true);
    fonts.disclaimer = FitDisclaimerFont(dpi);
    LOGFONTW button = buttonFace_;
    button.lfHeight = ::MulDiv(buttonFace_.lfHeight, static_cast<int>(dpi), static_cast<int>(buttonFaceDpi_));
    button.lfWidth = ::MulDiv(buttonFace_.lfWidth, static_cast<int>(dpi), static_cast<int>(buttonFaceDpi_));
    fonts.button.reset(::CreateFontIndirectW(&button));
    return fonts;
}

unique_hfont AboutBox::FitDisclaimerFont(UINT dpi) const {
    // The warning is in the classic label face at 8.25 points. Where that face is substituted by
    // a wider one (Wine maps it to DejaVu Sans) its last line would fall off the label's bottom,
    // and a warning must be read whole: step down until it fits, to 6.75 points at the least.
    HWND label = ::GetDlgItem(hwnd_, IDC_ABOUT_DISCLAIMER);
    wchar_t text[256] = {};
    ::GetWindowTextW(label, text, 256);
    RECT place{};
    for (const Place& p : kPlaces)
        if (p.id == IDC_ABOUT_DISCLAIMER)
            place = PlaceAt(p, dpi);
    WindowDC dc(label);
    unique_hfont font;
    for (double points : {8.25, 7.5, 6.75}) {
        font = MakeFont(L"MS Sans Serif", points, dpi, false, false);
        SelectObjectGuard select(dc.get(), font.get());
        RECT need{0, 0, place.right - place.left, 0};
        ::DrawTextW(dc.get(), text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        if (need.bottom <= place.bottom - place.top)
            break;
    }
    return font;
}

void AboutBox::PaintLine(HDC dc) const {
    // Each edge scaled, so the groove keeps its two rows (grey over white) at every DPI.
    const int left = ScaleToDpi(kLineLeft, dpi_), top = ScaleToDpi(kLineY, dpi_);
    RECT white{left, top, ScaleToDpi(kWhiteRight, dpi_), ScaleToDpi(kLineY + 2, dpi_)};
    RECT grey{left, top, ScaleToDpi(kGreyRight, dpi_), ScaleToDpi(kLineY + 1, dpi_)};
    unique_hbrush whiteBrush(::CreateSolidBrush(kWhite));
    unique_hbrush greyBrush(::CreateSolidBrush(kGrey));
    ::FillRect(dc, &white, whiteBrush.get());
    ::FillRect(dc, &grey, greyBrush.get());
}

INT_PTR AboutBox::HandleDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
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
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI (or its scale changed): the system's rectangle says
        // where the box goes; its size comes from the layout, so the client area stays exact.
        LayOut(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return TRUE;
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

INT_PTR CALLBACK AboutBox::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    AboutBox* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<AboutBox*>(lParam);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<AboutBox*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (!self)
        return FALSE;
    if (msg == WM_NCDESTROY) {
        // Cut the link first, so nothing reaches this object once the window is gone; the
        // controls are destroyed by now, so their fonts can go.
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        self->dialog_.Gone();
        self->fonts_ = Fonts{};
        return FALSE;
    }
    return self->HandleDialogMessage(msg, wParam, lParam);
}

} // namespace tarnwick
