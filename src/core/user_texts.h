#pragma once
// Every text the user reads, in one place: the messages of the program's boxes and the tray menu's
// items. The menu items are macros, since the resource script that builds the menu reads this file
// too; everything else is for the C++ code only. Texts that tell the user about a failure say
// what did not happen and, where there is one, what to do.

// The tray menu (resources/tarnwick.rc).
#define TARNWICK_MENU_AUTOSTART "AutoStart"
#define TARNWICK_MENU_PRINTSCREEN "Print Screen Key"
#define TARNWICK_MENU_SAVEPNG "Save as PNG"
#define TARNWICK_MENU_NOTIFICATIONS "Notifications"
#define TARNWICK_MENU_MARKUP "Mark Up Before Delivering"
// Wide, for the ellipsis: the resource compiler reads \x escapes only in wide texts.
#define TARNWICK_MENU_SAVEFOLDER L"Save Folder\x2026"
#define TARNWICK_MENU_DATENAMES "Name by Date and Time"
#define TARNWICK_MENU_COPY "Send to ClipBoard"
#define TARNWICK_MENU_JPG "Save to Desktop"
#define TARNWICK_MENU_BOTH "Save and Copy"
#define TARNWICK_MENU_PRINT "Send to Printer"
#define TARNWICK_MENU_LASTREGION "Capture Last Region"
#define TARNWICK_MENU_COUNTDOWN3 "Capture in 3 Seconds"
#define TARNWICK_MENU_COUNTDOWN10 "Capture in 10 Seconds"
#define TARNWICK_MENU_ABOUT "About"
#define TARNWICK_MENU_EXIT "Exit"

#ifndef RC_INVOKED
#include <string_view>

namespace tarnwick {

// The tray icon's tip.
inline constexpr wchar_t kTrayTip[] = L"Tarnwick!";
// The tip while a capture counts down: "Capturing in 3 s".
inline constexpr std::wstring_view kTipCountdownBefore = L"Capturing in ";
inline constexpr std::wstring_view kTipCountdownAfter = L" s";

// Start-up.
inline constexpr std::wstring_view kMsgOneInstance = L"Only One Instance of this program is allowed!!";
inline constexpr std::wstring_view kMsgNoRunKey =
    L"Unable to find Software\\Microsoft\\Windows\\CurrentVersion\\Run key";

// The menu's commands.
inline constexpr std::wstring_view kMsgNoKey = L"Unable to find key";
inline constexpr std::wstring_view kMsgNoValue = L"Unable to find value";
inline constexpr std::wstring_view kMsgAutoStartNotStored =
    L"AutoStart could not be turned on: the value could not be written to the key "
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Run.";
inline constexpr std::wstring_view kMsgAutoStartNotRemoved =
    L"AutoStart could not be turned off: the value could not be removed from the key "
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Run.";
// The Print Screen key's item turned on while another program holds Print Screen, Shift+Print Screen
// or both: each message says which key is not Tarnwick's. Windows 11 (and 10, when the user asks for
// it) keeps Print Screen for its Snipping Tool; the user can give it back only in Windows' own
// settings, whose page the two versions name differently, so the message names both.
inline constexpr std::wstring_view kMsgPrintScreenInUse =
    L"The Print Screen key is in use by another program; Shift+Print Screen is Tarnwick's and captures "
    L"the last region again. Your choice is kept: Tarnwick takes the Print Screen key at its next start "
    L"if the key is free then.";
inline constexpr std::wstring_view kMsgShiftPrintScreenInUse =
    L"Shift+Print Screen is in use by another program; the Print Screen key is Tarnwick's, and "
    L"\"Capture Last Region\" in this menu captures the last region again. Your choice is kept: Tarnwick "
    L"takes Shift+Print Screen at its next start if it is free then.";
inline constexpr std::wstring_view kMsgPrintScreenKeysInUse =
    L"The Print Screen key and Shift+Print Screen are in use by another program. Your choice is kept: "
    L"Tarnwick takes them at its next start if they are free then.";
inline constexpr std::wstring_view kMsgPrintScreenSnipping =
    L"Windows uses the Print Screen key to open its Snipping Tool; Shift+Print Screen is Tarnwick's and "
    L"captures the last region again. To let Tarnwick have the Print Screen key too, turn that off in "
    L"Settings, Accessibility, Keyboard on Windows 11, or in Settings, Ease of Access, Keyboard on "
    L"Windows 10. Your choice is kept: Tarnwick takes the key at its next start if the key is free then.";
inline constexpr std::wstring_view kMsgPrintScreenSnippingShiftInUse =
    L"Windows uses the Print Screen key to open its Snipping Tool, and Shift+Print Screen is in use by "
    L"another program. To let Tarnwick have the Print Screen key, turn that off in Settings, "
    L"Accessibility, Keyboard on Windows 11, or in Settings, Ease of Access, Keyboard on Windows 10. Your "
    L"choice is kept: Tarnwick takes the keys at its next start if they are free then.";

// A capture.
inline constexpr std::wstring_view kMsgScreenNotCaptured = L"The screen could not be captured.";
inline constexpr std::wstring_view kMsgDesktopNotFound = L"Desktop Directory NOT found";
inline constexpr std::wstring_view kTitleDesktopNotFound = L"Error";
inline constexpr std::wstring_view kMsgJpegInitFailed = L"Failed to initialise the IJL library: ";
inline constexpr std::wstring_view kMsgJpegSaveFailed = L"Failed to save to JPG";
inline constexpr std::wstring_view kMsgPngSaveFailed = L"Failed to save to PNG";
inline constexpr std::wstring_view kMsgSaveFailedBefore = L"Failed to save the picture to the file: '";
inline constexpr std::wstring_view kMsgSaveFailedAfter = L"'";
// A folder chosen with "Save Folder…" that cannot take the file: named, and nothing is saved
// anywhere else.
inline constexpr std::wstring_view kMsgSaveFolderUnusableBefore = L"The picture was not saved: the folder '";
inline constexpr std::wstring_view kMsgSaveFolderUnusableAfter =
    L"' is not there or can't be written to. Choose another with \"Save Folder\u2026\" in the tray menu.";
inline constexpr std::wstring_view kMsgFolderPickerFailed = L"The folder picker could not be opened.";
inline constexpr std::wstring_view kMsgClipboardFailed = L"Failed to put the picture on the clipboard.";
inline constexpr std::wstring_view kMsgColourNotCopiedBefore = L"Failed to put the colour ";
inline constexpr std::wstring_view kMsgColourNotCopiedAfter = L" on the clipboard.";
inline constexpr std::wstring_view kMsgCantPrint = L"The form can't be printed.";

// The balloon from the tray icon after a delivery (core/delivery_notice.h joins the sentences).
inline constexpr wchar_t kNoticeTitle[] = L"Tarnwick";
inline constexpr std::wstring_view kNoticeSavedBefore = L"Saved ";
inline constexpr std::wstring_view kNoticeSavedAfter = L" on the Desktop.";
inline constexpr std::wstring_view kNoticeSavedInFolder = L" in ";
inline constexpr std::wstring_view kNoticeSavedInFolderAfter = L".";
inline constexpr std::wstring_view kNoticeCopiedBefore = L"Copied ";
inline constexpr std::wstring_view kNoticeCopiedTimes = L" \u00D7 ";
inline constexpr std::wstring_view kNoticeCopiedAfter = L" pixels to the clipboard.";
inline constexpr std::wstring_view kNoticeColourBefore = L"Copied the colour ";
inline constexpr std::wstring_view kNoticeColourAfter = L".";
inline constexpr std::wstring_view kNoticePrintedBefore = L"Sent to the printer ";
inline constexpr std::wstring_view kNoticePrintedAfter = L".";
// A click on the balloon of a saved file.
inline constexpr std::wstring_view kMsgSavedFileGoneBefore = L"The file '";
inline constexpr std::wstring_view kMsgSavedFileGoneAfter = L"' is no longer there.";
inline constexpr std::wstring_view kMsgFolderNotOpenedBefore = L"The folder of '";
inline constexpr std::wstring_view kMsgFolderNotOpenedAfter = L"' could not be opened.";

} // namespace tarnwick
#endif
