#include "services/clipboard.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/handles.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

constexpr char kClipboardStep[] = "clipboard";

// Empties the clipboard `open` holds and hands it `memory` as `format`; the system owns the memory
// from then on. False, with the step traced, when the clipboard could not be opened (traced by the
// wait) or a step failed.
bool EmptyAndHandOver(const ClipboardGuard& open, UINT format, unique_hglobal& memory, const char* setCall) {
    if (!open.is_open())
        return false;
    if (!::EmptyClipboard()) {
        trace::FailureLastError(kClipboardStep, "EmptyClipboard");
        return false;
    }
    if (!::SetClipboardData(format, memory.get())) {
        trace::FailureLastError(kClipboardStep, setCall);
        return false;
    }
    [[maybe_unused]] HGLOBAL handedOver = memory.release();
    return true;
}

} // namespace

bool WinClipboard::SetPicture(const DibSection& picture) {
    const std::uint8_t* bits = picture.Bits();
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
    // The rows the PNG is made from later, if anyone asks: the caller's section is gone by then,
    // and the DIB handed to the system may be read only until the clipboard is closed. Without
    // the memory for them, the capture still goes on the clipboard, as a DIB alone.
    std::vector<std::uint8_t> rows;
    try {
        rows.assign(bits, bits + h.biSizeImage);
    } catch (const std::bad_alloc&) {
        trace::Failure(kClipboardStep, "operator new (the rows kept for the PNG)", ERROR_NOT_ENOUGH_MEMORY);
    }
    // Without its window the clipboard still takes the DIB (opened for no window), but nobody
    // could render the PNG: it is then not offered. The window's making has traced why.
    (void)owner_.Make();
    const ClipboardGuard open(owner_.OpenClipboardWaiting(kClipboardStep));
    // Emptying destroys what we offered before, with the rows kept for it (WM_DESTROYCLIPBOARD).
    if (!EmptyAndHandOver(open, CF_DIB, memory, "SetClipboardData"))
        return false;
    // Offered without data, after the DIB, so programs that take the first picture format they know
    // keep finding the DIB first. Only our own window can be asked to render it.
    const UINT png = owner_.hwnd() && !rows.empty() ? owner_.PngFormat() : 0;
    if (png != 0) {
        // A format offered without data gives back no handle even when it worked.
        ::SetLastError(ERROR_SUCCESS);
        if (::SetClipboardData(png, nullptr) || ::GetLastError() == ERROR_SUCCESS)
            owner_.Keep(std::move(rows), h.biWidth, h.biHeight);
        else
            trace::FailureLastError(kClipboardStep, "SetClipboardData PNG");
    }
    return true;
}

bool WinClipboard::SetText(std::wstring_view text) {
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    unique_hglobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) {
        trace::FailureLastError(kClipboardStep, "GlobalAlloc (text)");
        return false;
    }
    if (auto* chars = static_cast<wchar_t*>(::GlobalLock(memory.get()))) {
        text.copy(chars, text.size());
        chars[text.size()] = L'\0';
        ::GlobalUnlock(memory.get());
    } else {
        trace::FailureLastError(kClipboardStep, "GlobalLock (text)");
        return false;
    }
    // Opened for our owner window as a picture is, so a PNG of ours offered before goes with the
    // emptying (WM_DESTROYCLIPBOARD forgets its rows).
    (void)owner_.Make();
    const ClipboardGuard open(owner_.OpenClipboardWaiting(kClipboardStep));
    return EmptyAndHandOver(open, CF_UNICODETEXT, memory, "SetClipboardData (text)");
}

} // namespace tarnwick
