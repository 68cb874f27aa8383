#pragma once
// DeliverCapture: the cut-out goes where the mode flags route it (a JPEG file on the desktop or in
// the temporary print file, the clipboard), then the flags of one capture are cleared.
#include <windows.h>

#include <string_view>

#include "capture/desktop_folder.h"
#include "core/capture_mode.h"
#include "imaging/dib_section.h"
#include "services/capture_services.h"

namespace tarnwick {

inline constexpr std::wstring_view kMsgSaveFailedBefore = L"Failed to save the picture to the file: '";
inline constexpr std::wstring_view kMsgSaveFailedAfter = L"'";
inline constexpr std::wstring_view kMsgClipboardFailed = L"Failed to put the picture on the clipboard.";
inline constexpr int kJpegQuality = 90;
// A desktop name found free can be taken by another program before we create the file; then the
// next free name is tried. More than this many such races in a row means something keeps creating
// our names, and the write is given up as failed.
inline constexpr int kMaxNameRetries = 16;

// `picture` is the capture, borrowed: the file is encoded from its memory in place and the clipboard
// gets a copy. Message boxes go to services.messages; nothing is returned, since every failure has
// been told to the user.
void DeliverCapture(const cDIBSection& picture, ShowInTray& flags, Get_Desktop_Dir& desktop,
                    const AppServices& services);

} // namespace tarnwick
