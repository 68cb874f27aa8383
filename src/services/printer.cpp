#include "services/printer.h"

#include <vector>

#include "platform/system_library.h"
#include "platform/trace.h"

namespace tarnwick {

std::optional<std::wstring> GdiPrintCalls::DefaultPrinterName() {
    using GetDefaultPrinterFn = BOOL(WINAPI*)(LPWSTR, LPDWORD);
    static const auto getDefaultPrinter =
        SystemProc<GetDefaultPrinterFn>(L"winspool.drv", "GetDefaultPrinterW");
    if (!getDefaultPrinter)
        return std::nullopt;
    DWORD needed = 0;
    getDefaultPrinter(nullptr, &needed);
    if (needed == 0)
        return std::nullopt;
    std::vector<wchar_t> name(needed);
    if (!getDefaultPrinter(name.data(), &needed))
        return std::nullopt;
    return std::wstring(name.data());
}

HDC GdiPrintCalls::CreateDCW(const wchar_t* driver, const wchar_t* device) {
    return ::CreateDCW(driver, device, nullptr, nullptr);
}

int GdiPrintCalls::StartDocW(HDC dc, const DOCINFOW& doc) {
    return ::StartDocW(dc, &doc);
}

int GdiPrintCalls::StartPage(HDC dc) {
    return ::StartPage(dc);
}

int GdiPrintCalls::StretchDIBits(HDC dc, int x, int y, int width, int height, int srcWidth, int srcHeight,
                                 const void* bits, const BITMAPINFO& info) {
    return ::StretchDIBits(dc, x, y, width, height, 0, 0, srcWidth, srcHeight, bits, &info, DIB_RGB_COLORS,
                           SRCCOPY);
}

int GdiPrintCalls::EndPage(HDC dc) {
    return ::EndPage(dc);
}

int GdiPrintCalls::EndDoc(HDC dc) {
    return ::EndDoc(dc);
}

int GdiPrintCalls::AbortDoc(HDC dc) {
    return ::AbortDoc(dc);
}

namespace {

constexpr char kPrintStep[] = "print";

} // namespace

WinPrinter::WinPrinter() : calls_(gdi_) {}

WinPrinter::WinPrinter(PrintCalls& calls) : calls_(calls) {}

WinPrinter::~WinPrinter() {
    // A job the caller never ended is dropped, not sent half made.
    AbandonDoc();
}

void WinPrinter::AbandonDoc() {
    if (dc_ && docStarted_ && calls_.AbortDoc(dc_.get()) <= 0)
        trace::FailureLastError(kPrintStep, "AbortDoc");
    docStarted_ = false;
    pageStarted_ = false;
}

bool WinPrinter::OpenDefaultPrinter() {
    if (dc_)
        return true;
    const std::optional<std::wstring> name = calls_.DefaultPrinterName();
    if (!name) {
        name_.clear();
        trace::FailureLastError(kPrintStep, "GetDefaultPrinterW");
        return false;
    }
    name_ = *name;
    dc_.reset(calls_.CreateDCW(L"WINSPOOL", name->c_str()));
    if (!dc_) {
        trace::FailureLastError(kPrintStep, "CreateDCW");
        return false;
    }
    page_ = PrinterPage{::GetDeviceCaps(dc_.get(), LOGPIXELSX), ::GetDeviceCaps(dc_.get(), LOGPIXELSY),
                        ::GetDeviceCaps(dc_.get(), HORZRES), ::GetDeviceCaps(dc_.get(), VERTRES)};
    return true;
}

bool WinPrinter::SetScaleModePixels() {
    if (!OpenDefaultPrinter())
        return false;
    // MM_TEXT: one logical unit is one device pixel, origin at the printable area's corner.
    if (::SetMapMode(dc_.get(), MM_TEXT) == 0) {
        trace::FailureLastError(kPrintStep, "SetMapMode");
        return false;
    }
    return true;
}

bool WinPrinter::BeginDocAndPage() {
    if (!docStarted_) {
        DOCINFOW doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = L"Tarnwick";
        if (calls_.StartDocW(dc_.get(), doc) <= 0) {
            trace::FailureLastError(kPrintStep, "StartDocW");
            return false;
        }
        docStarted_ = true;
    }
    if (!pageStarted_) {
        if (calls_.StartPage(dc_.get()) <= 0) {
            trace::FailureLastError(kPrintStep, "StartPage");
            AbandonDoc();
            return false;
        }
        pageStarted_ = true;
    }
    return true;
}

namespace {

// The bitmap's pixels as a bottom-up DIB that StretchDIBits can read.
struct DibPixels {
    BITMAPINFO info{};
    const void* bits = nullptr;
    std::vector<BYTE> copy; // only for a bitmap that is no DIB section
};

std::optional<DibPixels> ReadPixels(HBITMAP picture) {
    DibPixels out;
    BITMAPINFOHEADER& h = out.info.bmiHeader;
    // A DIB section (the picture loaded from the print file is one) is read in place: its memory is
    // the pixels, and GetDIBits would be wrong for it anyway while it is still selected into its
    // owner's memory DC.
    DIBSECTION ds{};
    if (::GetObjectW(picture, sizeof ds, &ds) == sizeof ds && ds.dsBm.bmBits && ds.dsBmih.biBitCount == 24 &&
        ds.dsBmih.biCompression == BI_RGB && ds.dsBmih.biWidth > 0 && ds.dsBmih.biHeight > 0) {
        ::GdiFlush();
        h = ds.dsBmih;
        h.biSize = sizeof h;
        out.bits = ds.dsBm.bmBits;
        return out;
    }
    BITMAP bm{};
    if (::GetObjectW(picture, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight == 0)
        return std::nullopt;
    h.biSize = sizeof h;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    const size_t stride = (static_cast<size_t>(h.biWidth) * 3 + 3) & ~size_t{3};
    out.copy.resize(stride * static_cast<size_t>(h.biHeight));
    WindowDC screen(nullptr);
    if (::GetDIBits(screen.get(), picture, 0, static_cast<UINT>(h.biHeight), out.copy.data(), &out.info,
                    DIB_RGB_COLORS) != h.biHeight)
        return std::nullopt;
    out.bits = out.copy.data();
    return out;
}

} // namespace

bool WinPrinter::PaintPicture(HBITMAP picture, int x, int y) {
    if (!picture || !OpenDefaultPrinter())
        return false;
    std::optional<DibPixels> pixels = ReadPixels(picture);
    if (!pixels) {
        trace::FailureLastError(kPrintStep, "GetDIBits");
        return false;
    }
    const BITMAPINFOHEADER& h = pixels->info.bmiHeader;
    const PrintPlacement at = PlacePicture(h.biWidth, h.biHeight, x, y, page_);
    if (at.IsEmpty()) {
        trace::Failure(kPrintStep, "PlacePicture", 0);
        return false;
    }
    if (!BeginDocAndPage())
        return false;
    ::SetStretchBltMode(dc_.get(), HALFTONE);
    // HALFTONE needs its brush origin set again after the mode changes.
    ::SetBrushOrgEx(dc_.get(), 0, 0, nullptr);
    const int lines = calls_.StretchDIBits(dc_.get(), at.x, at.y, at.width, at.height, h.biWidth, h.biHeight,
                                           pixels->bits, pixels->info);
    if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) {
        trace::FailureLastError(kPrintStep, "StretchDIBits");
        // A page that ended now would come out blank or half drawn.
        AbandonDoc();
        return false;
    }
    return true;
}

bool WinPrinter::EndDoc() {
    if (!dc_)
        return false;
    bool ok = true;
    if (pageStarted_) {
        ok = calls_.EndPage(dc_.get()) > 0;
        pageStarted_ = false;
        if (!ok)
            trace::FailureLastError(kPrintStep, "EndPage");
    }
    if (docStarted_) {
        if (ok) {
            ok = calls_.EndDoc(dc_.get()) > 0;
            docStarted_ = false;
            if (!ok)
                trace::FailureLastError(kPrintStep, "EndDoc");
        } else {
            // A page that did not end cannot be sent; drop the job rather than leave it spooling.
            AbandonDoc();
        }
    }
    // Each job opens the default printer afresh, so a changed default is picked up next time.
    dc_.reset();
    return ok;
}

} // namespace tarnwick
