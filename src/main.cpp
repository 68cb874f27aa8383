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
#include "services/message_box.h"
#include "services/message_pump.h"
#include "services/printer.h"
#include "services/settings_store.h"
#include "services/shell_folders.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/last_delivery.h"
#include "tray/menu_window.h"
#include "tray/notification_shell.h"
#include "tray/print_screen_key.h"
#include "tray/region_capture.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_icon.h"
#include "tray/tray_icon_shell.h"
#include "tray/tray_window.h"

namespace {

using namespace tarnwick;

// The application object: owns every service, the process state and the windows, and wires them.
// Members are built in order and destroyed in reverse, so each outlives everything that uses it.
class TarnwickApp {
  public:
    explicit TarnwickApp(HINSTANCE instance)
        : delivery_(shell_, files_, clipboard_, messages_, app_, outputOptions_),
          printWindow_(instance, printer_, files_, messages_, pump_, app_),
          output_(snapshot_, delivery_, printWindow_),
          overlay_(instance, showInTray_, messages_, pump_, snapshot_, output_, monitors_), about_(instance),
          trayIcon_(instance, trayShell_), regionCapture_(output_),
          lastDelivery_(trayIcon_, outputOptions_, settings_, app_, notificationShell_, messages_,
                        regionCapture_),
          form1_(instance, app_, messages_, settings_, showInTray_, autostart_, trayIcon_, lastDelivery_,
                 menuPlatform_, overlay_, form2_),
          form2_(instance, form1_, form1_, app_, messages_, settings_, showInTray_, outputOptions_,
                 autostart_, about_, menuPlatform_, overlay_, snipping_) {
        // Every delivery, from the overlay or the last region again, ends in the balloon and the
        // band kept.
        output_.SetObserver(&lastDelivery_);
    }
    ~TarnwickApp() { output_.SetObserver(nullptr); }
    TarnwickApp(const TarnwickApp&) = delete;
    TarnwickApp& operator=(const TarnwickApp&) = delete;

    int Run() {
        switch (form1_.Load()) {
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
    RegistrySettingsStore settings_;
    WinMessagePump pump_;
    WinFileSystem files_;
    WinClipboard clipboard_;
    WinPrinter printer_;
    WinShellFolders shell_;
    ShowInTray showInTray_;
    // Written by the menu's ticks (Form2), read by the delivery at each capture and by the balloon.
    OutputOptions outputOptions_;
    AutoStartKey autostart_;
    SnippingToolSetting snipping_;
    WinNotificationShell notificationShell_;
    ShellTrayIcon trayShell_;
    DesktopMenuPlatform menuPlatform_;

    SystemMonitors monitors_;
    DesktopSnapshot snapshot_;
    CaptureDelivery delivery_;
    frmPrint printWindow_;
    CaptureOutput output_;
    OneClik overlay_;
    FrmAbout about_;
    TrayIcon trayIcon_;
    OutputRegionCapture regionCapture_;
    // Told by the delivery at the end of each capture; shows the balloon and keeps the band.
    LastDelivery lastDelivery_;
    // Form2 is made after its host Form1, whose constructor only keeps the reference to it (Load is
    // the first use). At the end Form2 goes first; Form1's own end, the icon's delete, needs nothing
    // of it.
    Form1 form1_;
    Form2 form2_;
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
