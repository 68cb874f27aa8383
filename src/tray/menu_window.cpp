#include "tray/menu_window.h"

#include "capture/overlay_control.h"
#include "core/countdown.h"
#include "core/output_options.h"
#include "core/tray_logic.h"
#include "core/user_texts.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "resource.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/user_settings.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/print_screen_key.h"
#include "tray/tray_choices.h"
#include "tray/tray_host.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form2";
constexpr wchar_t kCaption[] = L"Options";

} // namespace

TrayMenuWindow::TrayMenuWindow(const TrayServices& services, ITrayHost& host, AboutBox& about,
                               IFolderPicker& folderPicker)
    : services_(services), host_(host), about_(about), folderPicker_(folderPicker) {}

TrayMenuWindow::~TrayMenuWindow() {
    Destroy();
}

bool TrayMenuWindow::Load() {
    if (IsLoaded())
        return true;
    if (!RegisterWindowClass(services_.instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr))
        return false;
    // A menu given to CreateWindowEx belongs to the window and is destroyed with it.
    HMENU menuBar = ::LoadMenuW(services_.instance, MAKEINTRESOURCEW(IDR_TRAYMENU));
    if (!menuBar)
        return false;
    if (!CreateWindowObject(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                            240, nullptr, menuBar, services_.instance)) {
        ::DestroyMenu(menuBar);
        return false;
    }
    return true;
}

HMENU TrayMenuWindow::TrayMenu() const {
    if (!IsLoaded())
        return nullptr;
    return ::GetSubMenu(::GetMenu(hwnd()), 0);
}

void TrayMenuWindow::Tick(UINT id, bool ticked) {
    if (HMENU menu = TrayMenu())
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (ticked ? MF_CHECKED : MF_UNCHECKED));
}

void TrayMenuWindow::ShowChoices() {
    const TrayChoices& choices = services_.choices;
    Tick(IDM_AUTOSTART, choices.autoStart);
    Tick(IDM_PRINTSCREEN, choices.printScreen);
    Tick(IDM_SAVEPNG, choices.output.savePng);
    Tick(IDM_NOTIFICATIONS, choices.output.notifications);
    Tick(IDM_DATENAMES, choices.output.dateNames);
    Tick(IDM_MARKUP, choices.output.markUp);
    const ModeTicks ticks = TicksForMode(choices.mode);
    Tick(IDM_COPY, ticks.copy);
    Tick(IDM_PRINT, ticks.print);
    Tick(IDM_JPG, ticks.jpg);
    Tick(IDM_BOTH, ticks.both);
}

void TrayMenuWindow::ModeClick(CaptureMode mode) {
    services_.choices.mode = mode;
    services_.settings.SaveMode(mode);
    ShowChoices();
    // Chosen while a capture is being delivered (from inside one of its message boxes), the mode
    // is ticked and saved for the next capture, and this one keeps its own.
    if (services_.overlay.IsCapturing())
        return;
    host_.CaptureFromMenu(ITrayHost::MenuCapture::Overlay);
}

void TrayMenuWindow::PrintScreenClick() {
    // The tick is the stored choice, not whether the keys are ours: with both held by other
    // programs the item could otherwise never be turned off, and each click would store "on" again.
    // Turned on while a key is held elsewhere, the choice is kept and the key taken at the next
    // start if it is free by then; the message says which key is not Tarnwick's. The tick is set
    // before the message, so a box that lets other events run shows them the truth.
    TrayChoices& choices = services_.choices;
    choices.printScreen = !choices.printScreen;
    services_.settings.Set(kPrintScreenSetting, choices.printScreen);
    ShowChoices();
    const PrintScreenKeys ours = host_.UsePrintScreenKey(choices.printScreen);
    if (!choices.printScreen)
        return;
    // Read now, not at start: the user may have just changed it in Windows' settings.
    const bool snippingTool = !ours.printScreen && services_.snipping.HoldsPrintScreen();
    if (const std::optional<std::wstring_view> message = PrintScreenKeyMessage(ours, snippingTool))
        services_.messages.Show(*message);
}

void TrayMenuWindow::Toggle(bool OutputOptions::*choice, const OnOffSetting& setting) {
    bool& on = services_.choices.output.*choice;
    on = !on;
    services_.settings.Set(setting, on);
    ShowChoices();
}

void TrayMenuWindow::NotificationsClick() {
    Toggle(&OutputOptions::notifications, kNotificationsSetting);
}

void TrayMenuWindow::DateNamesClick() {
    Toggle(&OutputOptions::dateNames, kDateNamesSetting);
}

void TrayMenuWindow::SaveFolderClick() {
    if (pickingFolder_)
        return;
    pickingFolder_ = true;
    OutputOptions& output = services_.choices.output;
    // Opens at the folder captures go to now: the one stored, or the desktop.
    const IFolderPicker::Result picked = folderPicker_.PickFolder(hwnd(), output.saveFolder);
    pickingFolder_ = false;
    switch (picked.outcome) {
    case IFolderPicker::Outcome::Chosen:
        output.saveFolder = picked.folder;
        services_.settings.Set(kSaveFolderSetting, picked.folder);
        trace::Event(trace::kSaveFolderChosen);
        break;
    case IFolderPicker::Outcome::Cancelled:
        break; // the folder stays as it was
    case IFolderPicker::Outcome::Failed:
        // The picker has traced the call that failed.
        services_.messages.Show(kMsgFolderPickerFailed);
        break;
    }
}

void TrayMenuWindow::LastRegionClick() {
    // Chosen from inside a message box of a delivery: that capture keeps its flags, and this one
    // is not started.
    if (services_.overlay.IsCapturing())
        return;
    host_.CaptureFromMenu(ITrayHost::MenuCapture::LastRegion);
}

void TrayMenuWindow::CountdownClick(int seconds) {
    // Chosen from inside a message box of a delivery: that capture is the user's to finish.
    if (services_.overlay.IsCapturing())
        return;
    host_.CaptureAfterCountdown(seconds);
}

void TrayMenuWindow::SavePngClick() {
    Toggle(&OutputOptions::savePng, kSavePngSetting);
}

void TrayMenuWindow::MarkUpClick() {
    Toggle(&OutputOptions::markUp, kMarkUpSetting);
}

void TrayMenuWindow::AutoStartClick() {
    // The tick shows what the registry holds afterwards, and it is set before any message, so a
    // box that lets other events run shows them the truth.
    const AutoStartKey& autostart = services_.autostart;
    bool& autoStart = services_.choices.autoStart;
    IMessageBox& messages = services_.messages;
    if (!autoStart) {
        if (autostart.Store(AutoStartData(services_.app.Path(), services_.app.EXEName())) ==
            AutoStartKey::StoreResult::Stored) {
            autoStart = true;
            ShowChoices();
        } else {
            messages.Show(kMsgAutoStartNotStored);
        }
        return;
    }
    const AutoStartKey::RemoveResult removed = autostart.Remove();
    if (removed != AutoStartKey::RemoveResult::NotRemoved) {
        // Removed, or nothing stored anywhere: AutoStart is off, as the tick now says.
        autoStart = false;
        ShowChoices();
    }
    switch (removed) {
    case AutoStartKey::RemoveResult::Removed:
        break;
    case AutoStartKey::RemoveResult::KeyMissing:
        messages.Show(kMsgNoKey);
        break;
    case AutoStartKey::RemoveResult::ValueMissing:
        messages.Show(kMsgNoValue);
        break;
    case AutoStartKey::RemoveResult::NotRemoved:
        messages.Show(kMsgAutoStartNotRemoved);
        break;
    }
}

void TrayMenuWindow::AboutClick() {
    about_.Show(hwnd());
}

void TrayMenuWindow::ExitClick() {
    host_.Unload();
    Unload();
    services_.overlay.Unload();
    about_.Unload();
    ::PostQuitMessage(0);
}

void TrayMenuWindow::OnCommand(UINT id) {
    switch (id) {
    case IDM_AUTOSTART:
        AutoStartClick();
        break;
    case IDM_PRINTSCREEN:
        PrintScreenClick();
        break;
    case IDM_SAVEPNG:
        SavePngClick();
        break;
    case IDM_NOTIFICATIONS:
        NotificationsClick();
        break;
    case IDM_SAVEFOLDER:
        SaveFolderClick();
        break;
    case IDM_DATENAMES:
        DateNamesClick();
        break;
    case IDM_MARKUP:
        MarkUpClick();
        break;
    case IDM_LASTREGION:
        LastRegionClick();
        break;
    case IDM_COUNTDOWN3:
        CountdownClick(kShortCountdownSeconds);
        break;
    case IDM_COUNTDOWN10:
        CountdownClick(kLongCountdownSeconds);
        break;
    case IDM_COPY:
        ModeClick(CaptureMode::Copy);
        break;
    case IDM_JPG:
        ModeClick(CaptureMode::Jpg);
        break;
    case IDM_BOTH:
        ModeClick(CaptureMode::Both);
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

LRESULT TrayMenuWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Menu commands only (notification code 0); TrayMenuWindow has no controls.
        if (HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        ExitClick();
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
