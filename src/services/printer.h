#pragma once
// The default printer, one document at a time, over a seam of the GDI calls a print job makes so
// tests can refuse any of them.
#include <windows.h>

#include <optional>
#include <string>

#include "core/print_layout.h"
#include "platform/handles.h"

namespace tarnwick {

// The system's default printer, one document at a time. The first drawing starts the document and
// its page; EndDoc ends it and readies the printer for the next job.
class IPrinter {
  public:
    virtual ~IPrinter() = default;
    // Coordinates from here on are printer pixels; false when there is no usable default printer.
    virtual bool SetScaleModePixels() = 0;
    // Draws the bitmap with its top-left corner at (x, y) printer pixels, at its own size (its size
    // at 96 pixels per inch, shrunk to fit the page when needed).
    virtual bool PaintPicture(HBITMAP picture, int x, int y) = 0;
    virtual bool EndDoc() = 0;
    // The default printer's name as the last job found it; empty before any, or when there was none.
    virtual std::wstring Name() const = 0;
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
    std::wstring Name() const override { return name_; }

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
    std::wstring name_;
    PrinterPage page_{};
    bool docStarted_ = false;
    bool pageStarted_ = false;
};

} // namespace tarnwick
