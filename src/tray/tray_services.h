#pragma once
// What both tray windows use, handed to each as one object: the program's services, the capture
// flags a capture's start sets, and the user's choices the menu shows. The application owns every
// one of them; the windows only hold the references.
#include <windows.h>

namespace tarnwick {

class IApplication;
class IMessageBox;
class UserSettings;
class AutoStartKey;
class SnippingToolSetting;
class IMenuPlatform;
class IOverlay;
struct CaptureFlags;
struct TrayChoices;

struct TrayServices {
    // The module the windows, the menu and the icons are loaded from.
    HINSTANCE instance;
    // The single-instance question, the program's name and folder.
    IApplication& app;
    IMessageBox& messages;
    // Where each choice is stored when the user changes it.
    UserSettings& settings;
    // The Run value behind the AutoStart item.
    const AutoStartKey& autostart;
    // Whether Windows keeps the Print Screen key for its Snipping Tool.
    const SnippingToolSetting& snipping;
    // The taskbar and the popup menu.
    IMenuPlatform& menus;
    // What a capture opens.
    IOverlay& overlay;
    CaptureFlags& flags;
    TrayChoices& choices;
};

} // namespace tarnwick
