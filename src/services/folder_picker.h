#pragma once
// The system's folder picker (the common file dialog in its folder mode), for "Save Folder…".
// COM is started only when the picker is first opened: imported, ole32 and the RPC runtime it
// brings would be loaded at start-up for a dialog most runs never show. Tests stand in through
// IFolderPicker.
#include <windows.h>

#include <string>

#include "platform/com_on_thread.h"

namespace tarnwick {

class IFolderPicker {
  public:
    enum class Outcome { Chosen, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        // The folder's full path, when one was chosen.
        std::wstring folder;
    };
    virtual ~IFolderPicker() = default;
    // Modal to `owner`; opens at `startFolder` when that is a folder that exists, at the desktop
    // when it is empty, otherwise where the dialog itself chooses. Failed has left a line in the trace.
    virtual Result PickFolder(HWND owner, const std::wstring& startFolder) = 0;
};

class WinFolderPicker final : public IFolderPicker {
  public:
    WinFolderPicker() = default;
    WinFolderPicker(const WinFolderPicker&) = delete;
    WinFolderPicker& operator=(const WinFolderPicker&) = delete;

    Result PickFolder(HWND owner, const std::wstring& startFolder) override;

  private:
    // COM for this thread, started at the first picker and ended with the program.
    ComOnThread com_{"folder picker"};
};

} // namespace tarnwick
