// Tarnwick's entry point: makes the services, the process state and the windows, links them
// through the AppContext and runs the message loop. Everything the program does happens in the
// windows' handlers.
#include <windows.h>

#include "capture/overlay.h"
#include "core/capture_mode.h"
#include "services/app_context.h"
#include "services/trace.h"
#include "services/app_services.h"
#include "services/real_capture_services.h"
#include "tray/autostart_key.h"
#include "tray/tray_window.h"
#include "tray/menu_window.h"
#include "tray/about_box.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_icon_shell.h"

namespace {

using namespace tarnwick;

// The application object: owns every service, the process state and the windows, and wires them.
class TarnwickApp {
  public:
    explicit TarnwickApp(HINSTANCE instance)
        : overlay_(context_), about_(instance), form2_(context_, autostart_, about_),
          form1_(context_, form2_, autostart_, trayShell_, menuPlatform_) {
        context_.instance = instance;
        context_.services.app = &app_;
        context_.services.messages = &messages_;
        context_.services.settings = &settings_;
        context_.services.pump = &pump_;
        context_.services.files = &files_;
        context_.services.clipboard = &clipboard_;
        context_.services.printer = &printer_;
        context_.services.shell = &shell_;
        context_.showInTray = &showInTray_;
        context_.trayMenu = &form1_;
        context_.overlay = &overlay_;
    }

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
    // Declared before the windows, which use them, so they are destroyed after them.
    WinApplication app_;
    WinMessageBox messages_;
    RegistrySettingsStore settings_;
    WinMessagePump pump_;
    WinFileSystem files_;
    WinClipboard clipboard_;
    WinPrinter printer_;
    WinShellFolders shell_;
    ShowInTray showInTray_;
    AutoStartKey autostart_;
    ShellTrayIcon trayShell_;
    DesktopMenuPlatform menuPlatform_;
    AppContext context_;

    OneClik overlay_;
    FrmAbout about_;
    Form2 form2_;
    Form1 form1_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything else can make the loader look for a DLL.
    RestrictDllSearchToSystem32();
    trace::Init();

    TarnwickApp app(instance);
    return app.Run();
}
