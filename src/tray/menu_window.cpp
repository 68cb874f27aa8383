#include "tray/menu_window.h"

#include "resource.h"
#include "tray/tray_window.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form2";
constexpr wchar_t kCaption[] = L"Options";
constexpr wchar_t kMsgNoKey[] = L"Unable to find key";
constexpr wchar_t kMsgNoValue[] = L"Unable to find value";

} // namespace

Form2::Form2(HINSTANCE instance, Form1& form1, IApplication& app, IMessageBox& messages,
             RegistrySettingsStore& settings, ShowInTray& state, const AutoStartKey& autostart, FrmAbout& about,
             IOverlay& overlay)
    : instance_(instance), form1_(form1), app_(app), messages_(messages), settings_(settings), state_(state),
      autostart_(autostart), about_(about), overlay_(overlay) {}

Form2::~Form2() {
    Destroy();
}

bool Form2::Load() {
    if (IsLoaded())
        return true;
    if (!RegisterWindowClass(instance_, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr))
        return false;
    // A menu given to CreateWindowEx belongs to the window and is destroyed with it.
    HMENU menuBar = ::LoadMenuW(instance_, MAKEINTRESOURCEW(IDR_TRAYMENU));
    if (!menuBar)
        return false;
    if (!CreateWindowObject(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                            240, nullptr, menuBar, instance_)) {
        ::DestroyMenu(menuBar);
        return false;
    }
    return true;
}

HMENU Form2::TrayMenu() const {
    if (!IsLoaded())
        return nullptr;
    return ::GetSubMenu(::GetMenu(hwnd()), 0);
}

bool Form2::Ticked(UINT id) const {
    HMENU menu = TrayMenu();
    return menu && (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Form2::Tick(UINT id, bool ticked) {
    if (HMENU menu = TrayMenu())
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (ticked ? MF_CHECKED : MF_UNCHECKED));
}

bool Form2::AutoStartTicked() const {
    return Ticked(IDM_AUTOSTART);
}
void Form2::SetAutoStartTick(bool ticked) {
    Tick(IDM_AUTOSTART, ticked);
}

ModeTicks Form2::ModeTicksNow() const {
    return {Ticked(IDM_COPY), Ticked(IDM_PRINT), Ticked(IDM_JPG)};
}

void Form2::SetModeTicks(ModeTicks ticks) {
    Tick(IDM_COPY, ticks.copy);
    Tick(IDM_PRINT, ticks.print);
    Tick(IDM_JPG, ticks.jpg);
}

void Form2::ModeClick(CaptureMode mode) {
    ModeCommand command = ModeCommandFor(mode);
    settings_.Save(app_.Title(), kSettingSection, kSettingKey, command.savedText);
    SetModeTicks(command.ticksAfter);
    state_.SelectCaptureMode(mode);
    form1_.SwitchTrayIcon(mode);
    // Unlike a press on the icon: no focus for the overlay and no nested message processing.
    overlay_.Open(form1_, false);
}

void Form2::AutoStartClick() {
    // The tick flips first and stays as flipped, whatever the registry says afterwards.
    bool on = !AutoStartTicked();
    SetAutoStartTick(on);
    if (on) {
        // A Run key that does not open, or a value that cannot be stored, goes untold; the next
        // start shows AutoStart off again, as nothing was stored.
        (void)autostart_.Store(AutoStartData(app_.Path(), app_.EXEName()));
        return;
    }
    switch (autostart_.Remove()) {
    case AutoStartKey::RemoveResult::Removed:
        break;
    case AutoStartKey::RemoveResult::KeyMissing:
        messages_.Show(kMsgNoKey);
        break;
    case AutoStartKey::RemoveResult::ValueMissing:
        messages_.Show(kMsgNoValue);
        break;
    }
}

void Form2::AboutClick() {
    about_.Show(hwnd());
}

void Form2::ExitClick() {
    form1_.Unload();
    Unload();
    overlay_.Unload();
    overlay_.UnloadPrintWindow();
    about_.Unload();
    ::PostQuitMessage(0);
}

void Form2::OnCommand(UINT id) {
    switch (id) {
    case IDM_AUTOSTART:
        AutoStartClick();
        break;
    case IDM_COPY:
        ModeClick(CaptureMode::Copy);
        break;
    case IDM_JPG:
        ModeClick(CaptureMode::Jpg);
        break;
    case IDM_PRINT:
        ModeClick(CaptureMode::Print);
        break;
    case IDM_ABOUT:
        AboutClick();
        break;
    case IDM_EXIT:
        ExitClick();
        break;
    default:
        break;
    }
}

LRESULT Form2::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Menu commands only (notification code 0); Form2 has no controls.
        if (HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        ExitClick();
        return 0;
    default:
        return Window::HandleMessage(msg, wParam, lParam);
    }
}

} // namespace tarnwick
