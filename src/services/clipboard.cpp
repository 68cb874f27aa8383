#include "services/clipboard.h"

#include <cstdint>
#include <cstring>

#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {
namespace {

constexpr char kClipboardStep[] = "clipboard";

} // namespace

HWND WinClipboard::Owner() {
    if (!owner_) {
        // A plain system class is enough: the owner only has to exist, it renders nothing late.
        owner_.reset(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr));
    }
    return owner_.get();
}

bool WinClipboard::OpenWithRetry() {
    const HWND owner = Owner();
    if (!owner)
        trace::FailureLastError(kClipboardStep, "CreateWindowExW");
    const ULONGLONG deadline = ::GetTickCount64() + kOpenTimeoutMs;
    for (bool first = true;; first = false) {
        if (::OpenClipboard(owner))
            return true;
        const DWORD error = ::GetLastError();
        // Another program holds it open; they usually let go within a few milliseconds.
        if (first)
            trace::Event(trace::kClipboardBusy);
        if (::GetTickCount64() >= deadline) {
            trace::Failure(kClipboardStep, "OpenClipboard", error);
            return false;
        }
        ::Sleep(kOpenRetryMs);
    }
}

bool WinClipboard::SetPicture(const cDIBSection& picture) {
    const std::uint8_t* bits = picture.DIBSectionBitsPtr();
    const DibHeader& h = picture.Header();
    if (!bits || h.biWidth <= 0 || h.biHeight <= 0)
        return false;
    // The clipboard takes ownership of what it is given and the caller keeps its section, so the
    // clipboard gets its own CF_DIB: the section's header and rows as they are, one copy. Windows
    // offers CF_BITMAP and CF_DIBV5 from it to programs that ask for those.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = h.biWidth;
    header.biHeight = h.biHeight;
    header.biPlanes = h.biPlanes;
    header.biBitCount = h.biBitCount;
    header.biCompression = h.biCompression;
    header.biSizeImage = h.biSizeImage;
    unique_hglobal memory(::GlobalAlloc(GMEM_MOVEABLE, sizeof header + h.biSizeImage));
    if (!memory) {
        trace::FailureLastError(kClipboardStep, "GlobalAlloc");
        return false;
    }
    {
        auto* out = static_cast<std::uint8_t*>(::GlobalLock(memory.get()));
        if (!out) {
            trace::FailureLastError(kClipboardStep, "GlobalLock");
            return false;
        }
        // BitBlt into the section may still be queued; its rows must be complete before they are read.
        ::GdiFlush();
        std::memcpy(out, &header, sizeof header);
        std::memcpy(out + sizeof header, bits, h.biSizeImage);
        ::GlobalUnlock(memory.get());
    }
    const ClipboardGuard open(OpenWithRetry());
    if (!open.is_open())
        return false;
    if (!::EmptyClipboard()) {
        trace::FailureLastError(kClipboardStep, "EmptyClipboard");
        return false;
    }
    if (!::SetClipboardData(CF_DIB, memory.get())) {
        trace::FailureLastError(kClipboardStep, "SetClipboardData");
        return false;
    }
    // The system owns it now.
    [[maybe_unused]] HGLOBAL handedOver = memory.release();
    return true;
}

} // namespace tarnwick
