// Tarnwick's entry point: makes the services, the process state and the windows, hands each window
// what it uses and runs the message loop. Everything the program does happens in the windows'
// handlers.
#include <windows.h>

#include "capture/capture_output.h"
#include "capture/deliver_capture.h"
#include "capture/desktop_snapshot.h"
#include "capture/overlay.h"
#include "capture/print_job.h"
#include "core/capture_mode.h"
#include "core/output_options.h"
#include "platform/monitors.h"
#include "platform/trace.h"
#include "platform/wine_quirks.h"
#include "services/application.h"
#include "services/clipboard.h"
#include "services/file_system.h"
#include "services/folder_picker.h"
#include "services/message_box.h"
#include "services/message_pump.h"
#include "services/printer.h"
#include "services/settings_store.h"
#include "services/shell_folders.h"
#include "services/user_settings.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/delivery_balloon.h"
#include "tray/last_delivery.h"
#include "tray/menu_window.h"
#include "tray/notification_shell.h"
#include "tray/print_screen_key.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_choices.h"
#include "tray/tray_icon.h"
#include "tray/tray_icon_shell.h"
#include "tray/tray_services.h"
#include "tray/tray_window.h"

namespace {

using namespace tarnwick;

// The application object: owns every service, the process state and the windows, and wires them.
// Members are built in order and destroyed in reverse, so each outlives everything that uses it.
class TarnwickApp {
  public:
    explicit TarnwickApp(HINSTANCE instance)
        : delivery_(shell_, files_, clipboard_, messages_, app_, choices_.output),
          printWindow_(instance, printer_, files_, messages_, pump_, app_),
          output_(snapshot_, delivery_, printWindow_),
          overlay_(instance, captureFlags_, messages_, pump_, snapshot_, output_, monitors_, markup_),
          about_(instance), trayIcon_(instance, trayShell_),
          balloon_(trayIcon_, choices_.output, notificationShell_, messages_),
          lastDelivery_(settings_, output_, balloon_), trayServices_{instance,      app_,       messages_,
                                                                     settings_,     autostart_, snipping_,
                                                                     menuPlatform_, overlay_,   captureFlags_,
                                                                     choices_},
          trayWindow_(trayServices_, trayIcon_, lastDelivery_, balloon_, menuWindow_),
          menuWindow_(trayServices_, trayWindow_, about_, folderPicker_) {
        // Every delivery, from the overlay or the last region again, ends in the balloon and the
        // band kept.
        output_.SetObserver(&lastDelivery_);
    }
    ~TarnwickApp() { output_.SetObserver(nullptr); }
    TarnwickApp(const TarnwickApp&) = delete;
    TarnwickApp& operator=(const TarnwickApp&) = delete;

    int Run() {
        switch (trayWindow_.Load()) {
        case StartResult::AnotherInstance:
            return 0;
        case StartResult::NoWindows:
            return 1;
        case StartResult::Running:
            break;
        }
        return pump_.Run();
    }

  private:
    WinApplication app_;
    WinMessageBox messages_;
    RegistrySettingsStore store_;
    UserSettings settings_{store_, app_.Title()};
    WinMessagePump pump_;
    WinFileSystem files_;
    WinClipboard clipboard_;
    WinPrinter printer_;
    WinShellFolders shell_;
    WinFolderPicker folderPicker_;
    CaptureFlags captureFlags_;
    // Read from the store at start-up and changed by the menu's items; the delivery reads the
    // output options at each capture, the balloon whether it is wanted.
    TrayChoices choices_;
    AutoStartKey autostart_;
    SnippingToolSetting snipping_;
    WinNotificationShell notificationShell_;
    ShellTrayIcon trayShell_;
    DesktopMenuPlatform menuPlatform_;

    SystemMonitors monitors_;
    DesktopSnapshot snapshot_;
    CaptureDelivery delivery_;
    PrintJob printWindow_;
    CaptureOutput output_;
    // Marks a band before its delivery; the tools' styles are the user's, the tick the menu's.
    MarkupSession markup_{settings_, choices_.output};
    CaptureOverlay overlay_;
    AboutBox about_;
    TrayIcon trayIcon_;
    // Told by the delivery at the end of each capture: keeps the band and has the balloon shown.
    DeliveryBalloon balloon_;
    LastDelivery lastDelivery_;
    TrayServices trayServices_;
    // TrayMenuWindow is made after its host TrayWindow, whose constructor only keeps the reference to it
    // (Load is the first use). At the end TrayMenuWindow goes first; TrayWindow's own end, the icon's delete,
    // needs nothing of it.
    TrayWindow trayWindow_;
    TrayMenuWindow menuWindow_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything else can make the loader look for a DLL.
    RestrictDllSearchToSystem32();
    trace::Init();
    LeaveInputMethodOffOnWine();

    TarnwickApp app(instance);
    return app.Run();
}
