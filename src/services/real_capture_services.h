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
    // The trace event written once per attempt when the first open is refused: the clipboard is
    // held and the retries begin.
    static constexpr char kClipboardBusyEvent[] = "clipboard: held by another program, retrying";

    bool SetPicture(const cDIBSection& picture) override;

  private:
    // The clipboard's owner: a message-only window made on first use and kept, since every
    // EmptyClipboard makes its caller's window the owner.
    HWND Owner();
    // OpenClipboard, retried until the timeout.
    bool OpenWithRetry();

    unique_hwnd owner_;
};

// The GDI calls a print job makes, one virtual each, so that tests can refuse any of them. Each
// keeps its GDI counterpart's signature and failure value (and leaves GetLastError set as it does).
class PrintCalls {
  public:
    virtual ~PrintCalls() = default;
    // The default printer's name; nullopt when there is none (GetLastError tells why).
    virtual std::optional<std::wstring> DefaultPrinterName() = 0;
    virtual HDC CreateDCW(const wchar_t* driver, const wchar_t* device) = 0;
    virtual int StartDocW(HDC dc, const DOCINFOW& doc) = 0;
    virtual int StartPage(HDC dc) = 0;
    virtual int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcWidth, int srcHeight,
                              const void* bits, const BITMAPINFO& info) = 0;
    virtual int EndPage(HDC dc) = 0;
    virtual int EndDoc(HDC dc) = 0;
    virtual int AbortDoc(HDC dc) = 0;
};

// The system's own: winspool's default printer and GDI.
class GdiPrintCalls final : public PrintCalls {
  public:
    std::optional<std::wstring> DefaultPrinterName() override;
    HDC CreateDCW(const wchar_t* driver, const wchar_t* device) override;
    int StartDocW(HDC dc, const DOCINFOW& doc) override;
    int StartPage(HDC dc) override;
    int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO& info) override;
    int EndPage(HDC dc) override;
    int EndDoc(HDC dc) override;
    int AbortDoc(HDC dc) override;
};

// A job whose page could not be started or drawn is abandoned there and then (AbortDoc), so the
// printer never gets an empty sheet; EndDoc then only reports whether ending itself went wrong.
class WinPrinter final : public IPrinter {
  public:
    WinPrinter();
    explicit WinPrinter(PrintCalls& calls);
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
    // Drops a started document (AbortDoc) and keeps the printer open for EndDoc.
    void AbandonDoc();

    GdiPrintCalls gdi_;
    PrintCalls& calls_;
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
