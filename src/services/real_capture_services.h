#pragma once
// The real file system, clipboard, printer and shell folder behind the capture's service interfaces.
// Each is default-constructible and holds nothing until first used.
#include <windows.h>

#include <optional>
#include <string>

#include "core/print_layout.h"
#include "platform/handles.h"
#include "services/capture_services.h"

namespace tarnwick {

class WinFileSystem final : public IFileSystem {
  public:
    std::wstring EntryName(const std::wstring& path) override;
    std::optional<std::wstring> Dir(const std::wstring& path) override;
    bool Kill(const std::wstring& path) override;
};

class WinClipboard final : public IClipboard {
  public:
    // How long another program may hold the clipboard open before we give up.
    static constexpr DWORD kOpenTimeoutMs = 1000;
    static constexpr DWORD kOpenRetryMs = 20;

    bool SetPicture(const cDIBSection& picture) override;
    bool Clear() override;

  private:
    // The clipboard's owner: a message-only window made on first use and kept, since every
    // EmptyClipboard makes its caller's window the owner.
    HWND Owner();
    // OpenClipboard, retried until the timeout.
    bool OpenWithRetry();

    unique_hwnd owner_;
};

class WinPrinter final : public IPrinter {
  public:
    WinPrinter() = default;
    ~WinPrinter() override;
    WinPrinter(const WinPrinter&) = delete;
    WinPrinter& operator=(const WinPrinter&) = delete;

    bool SetScaleModePixels() override;
    bool PaintPicture(HBITMAP picture, int x, int y) override;
    bool EndDoc() override;

    // What the last SetScaleModePixels found on the default printer.
    const PrinterPage& Page() const { return page_; }

  private:
    bool OpenDefaultPrinter();
    bool BeginDocAndPage();
    void AbandonJob();

    unique_hdc dc_;
    PrinterPage page_{};
    bool docStarted_ = false;
    bool pageStarted_ = false;
};

class WinShellFolders final : public IShellFolders {
  public:
    std::optional<std::wstring> DesktopFolder() override;
};

} // namespace tarnwick
