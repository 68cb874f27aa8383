// Resource identifiers shared by tarnwick.rc and the tray windows. Plain #defines, since the
// resource compiler reads this file too.
#pragma once

// The program's icon, also the tray icon of the desktop mode; the lowest icon id is the one
// Explorer shows for the .exe. The tray icons of the clipboard, the printer and the Save and Copy
// modes follow.
#define IDI_TARNWICK 1
#define IDI_MODE_COPY 2
#define IDI_MODE_PRINT 3
#define IDI_MODE_BOTH 4

// TrayMenuWindow's menu bar: one menu, "Popup", whose items are the tray menu.
#define IDR_TRAYMENU 100
#define IDM_AUTOSTART 101
#define IDM_COPY 102
#define IDM_JPG 103
#define IDM_PRINT 104
#define IDM_ABOUT 105
#define IDM_EXIT 106
#define IDM_PRINTSCREEN 107
#define IDM_SAVEPNG 108
#define IDM_BOTH 109
#define IDM_NOTIFICATIONS 110
#define IDM_LASTREGION 111
#define IDM_MARKUP 112
#define IDM_SAVEFOLDER 113
#define IDM_DATENAMES 114
#define IDM_COUNTDOWN3 115
#define IDM_COUNTDOWN10 116

// The About box. Its OK button is IDOK, so Enter and Esc reach it through the dialog manager.
#define IDD_ABOUT 200
#define IDC_ABOUT_TITLE 201
#define IDC_ABOUT_VERSION 202
#define IDC_ABOUT_DESCRIPTION 203
#define IDC_ABOUT_CREDIT 204
#define IDC_ABOUT_CONTACT 205
#define IDC_ABOUT_DISCLAIMER 206
