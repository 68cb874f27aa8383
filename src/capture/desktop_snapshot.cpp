#include "capture/desktop_snapshot.h"

#include <algorithm>
#include <vector>

#include "platform/trace.h"

namespace tarnwick {
namespace {

BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT rect, LPARAM out) {
    reinterpret_cast<std::vector<PixelRect>*>(out)->push_back(
        {rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
}

} // namespace

PixelRect CurrentVirtualScreen() {
    std::vector<PixelRect> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    PixelRect all = VirtualScreenOf(monitors);
    if (all.IsEmpty()) {
        // No monitor enumerated (a session without a display driver that answers): the system's
        // own idea of the virtual screen is the next best thing.
        const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        all = {x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    return all;
}

bool DesktopSnapshot::Hold(unique_hbitmap bitmap, unique_hdc dc) {
    BITMAP bm{};
    if (!bitmap || !dc || ::GetObjectW(bitmap.get(), sizeof bm, &bm) != sizeof bm)
        return false;
    dc_ = std::move(dc);
    bitmap_ = std::move(bitmap);
    select_.emplace(dc_.get(), bitmap_.get());
    width_ = bm.bmWidth;
    height_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    return true;
}

bool DesktopSnapshot::Take(const PixelRect& screenArea) {
    Release();
    if (screenArea.IsEmpty()) {
        trace::Failure("snapshot", "empty rectangle", 0);
        return false;
    }
    if (screenArea.Width() > kMaxSnapshotSide || screenArea.Height() > kMaxSnapshotSide) {
        trace::Failure("snapshot", "side above 32767 pixels",
                       static_cast<unsigned long>(std::max(screenArea.Width(), screenArea.Height())));
        return false;
    }
    WindowDC screen(nullptr);
    if (!screen) {
        trace::FailureLastError("snapshot", "GetDC");
        return false;
    }
    unique_hdc dc(::CreateCompatibleDC(screen.get()));
    if (!dc) {
        trace::FailureLastError("snapshot", "CreateCompatibleDC");
        return false;
    }
    unique_hbitmap bitmap(::CreateCompatibleBitmap(screen.get(), screenArea.Width(), screenArea.Height()));
    if (!bitmap) {
        // A virtual screen too large for the memory left, typically.
        trace::FailureLastError("snapshot", "CreateCompatibleBitmap");
        return false;
    }
    if (!Hold(std::move(bitmap), std::move(dc)))
        return false;
    area_ = screenArea;
    // The screen DC's origin is the primary monitor's corner, so monitors left of or above it sit at
    // negative coordinates. CAPTUREBLT takes layered windows along, as the user sees them.
    if (!::BitBlt(dc_.get(), 0, 0, width_, height_, screen.get(), screenArea.left, screenArea.top,
                  SRCCOPY | CAPTUREBLT)) {
        // A locked or secure desktop refuses to be read.
        trace::FailureLastError("snapshot", "BitBlt");
        Release();
        return false;
    }
    return true;
}

bool DesktopSnapshot::Adopt(unique_hbitmap bitmap) {
    Release();
    WindowDC screen(nullptr);
    unique_hdc dc(::CreateCompatibleDC(screen.get()));
    if (!Hold(std::move(bitmap), std::move(dc)))
        return false;
    area_ = {0, 0, width_, height_};
    return true;
}

void DesktopSnapshot::Release() {
    select_.reset();
    bitmap_.reset();
    dc_.reset();
    area_ = {};
    width_ = 0;
    height_ = 0;
}

PixelRect DesktopSnapshot::ScreenAreaOf(const CropRect& crop) const {
    if (!IsHeld())
        return {};
    const PixelRect part = ClipCropToSnapshot(crop, width_, height_);
    if (part.IsEmpty())
        return {};
    return {part.left + area_.left, part.top + area_.top, part.right + area_.left, part.bottom + area_.top};
}

SnapshotCut DesktopSnapshot::CutOut(const CropRect& crop) const {
    SnapshotCut cut;
    if (!IsHeld())
        return cut;
    const PixelRect part = ClipCropToSnapshot(crop, width_, height_);
    if (part.IsEmpty())
        return cut;
    cut.screenArea = ScreenAreaOf(crop);
    DibSection& out = cut.picture;
    if (!out.Create(part.Width(), part.Height())) {
        trace::FailureLastError("cut-out", "CreateDIBSection");
        return cut;
    }
    // The section is selected into its own memory DC, so this one BitBlt both cuts and converts
    // the screen's format to the 24 bits the encoder reads.
    if (!::BitBlt(out.MemDC(), 0, 0, part.Width(), part.Height(), dc_.get(), part.left, part.top, SRCCOPY)) {
        trace::FailureLastError("cut-out", "BitBlt");
        out.Clear();
    }
    return cut;
}

} // namespace tarnwick
