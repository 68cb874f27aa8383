#pragma once
// The shell's desktop folder. Tests stand in through IShellFolders (a shell that gives no folder).
#include <optional>
#include <string>

namespace tarnwick {

class IShellFolders {
  public:
    virtual ~IShellFolders() = default;
    // The desktop folder's file-system path; nullopt when the shell does not give it.
    virtual std::optional<std::wstring> DesktopFolder() = 0;
};

class WinShellFolders final : public IShellFolders {
  public:
    std::optional<std::wstring> DesktopFolder() override;
};

} // namespace tarnwick
