#pragma once
// KnownDesktopFolder: where the desktop folder is, as last learnt from the shell. It lives inside
// CaptureDelivery, for the whole process, so a shell failure falls back to the folder of the last
// success; before any, Path is empty and the delivery writes no desktop file.
#include <string>
#include <string_view>

#include "core/user_texts.h"
#include "services/message_box.h"
#include "services/shell_folders.h"

namespace tarnwick {

class KnownDesktopFolder {
  public:
    // Asks the shell for the desktop folder and cuts Path from its answer; on failure shows
    // "Desktop Directory NOT found" and keeps the folder of the last success.
    void ReadFromShell(IShellFolders& shell, IMessageBox& messages);

    const std::wstring& Path() const { return path_; }

  private:
    // The shell's last good answer as the cut reads it: the path and its terminating zero, with
    // blanks removed at both ends.
    std::wstring trimmedPathText_;
    std::wstring path_;
};

} // namespace tarnwick
