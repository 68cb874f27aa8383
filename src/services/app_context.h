#pragma once
// How the windows reach each other: the tray reaches the overlay through IOverlay, the overlay
// reaches the tray menu through ITrayMenu. The application object in main.cpp owns everything
// and wires these links once at start-up.
#include <windows.h>

#include "core/capture_mode.h"
#include "services/capture_services.h"

namespace tarnwick {

class ITrayMenu {
public:
    virtual ~ITrayMenu() = default;
    // Form1.MyPopupmenu: unloads the overlay and shows the tray menu; the arguments are not used.
    virtual void MyPopupmenu(int x, int y) = 0;
};

class IOverlay {
public:
    virtual ~IOverlay() = default;
    // Shows OneClik without waiting (loading it first: defaults, clipboard cleared, snapshot).
    // The tray press passes true: the overlay then gets the focus and pending messages are processed.
    virtual void Open(bool focusAndProcessMessages) = 0;
    // Unloads OneClik; a capture under way is dropped. Does nothing when it is not loaded.
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;
    // Unloads frmPrint when it is loaded (Exit's last step).
    virtual void UnloadPrintWindow() = 0;
};

struct AppContext {
    HINSTANCE instance = nullptr;
    AppServices services;
    ShowInTray* showInTray = nullptr;
    ITrayMenu* trayMenu = nullptr;
    IOverlay* overlay = nullptr;
};

} // namespace tarnwick
