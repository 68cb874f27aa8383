/*
 * Loads one icon per capture mode from the module's resources and hands out the handle for a mode.
 * A reload gathers the new icons in locals and moves them into the members together, so ForMode
 * never mixes sizes.
 */
#include "tray/tray_icons.h"

#include <utility>

#include "platform/dpi.h"
#include "platform/trace.h"
#include "resource.h"

namespace tarnwick {
namespace {

unique_hicon LoadModeIcon(HINSTANCE instance, int id, int size) {
    // Without LR_SHARED LoadImageW picks the entry nearest the size asked and makes a new icon
    // of exactly that size, which the caller owns.
    unique_hicon icon(static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    if (!icon)
        trace::FailureLastError("tray icons", "LoadImageW");
    return icon;
}

} // namespace

int TrayIcons::SmallIconSize(UINT dpi) {
    return MetricForDpi(SM_CXSMICON, dpi);
}

bool TrayIcons::Reload(UINT dpi) {
    const int size = SmallIconSize(dpi);
    unique_hicon jpg = LoadModeIcon(instance_, IDI_TARNWICK, size);
    unique_hicon copy = LoadModeIcon(instance_, IDI_MODE_COPY, size);
    unique_hicon print = LoadModeIcon(instance_, IDI_MODE_PRINT, size);
    unique_hicon both = LoadModeIcon(instance_, IDI_MODE_BOTH, size);
    // Each load has run by now, so every failure is traced; icons that did load are freed with the
    // locals.
    if (!jpg || !copy || !print || !both)
        return false;
    jpg_ = std::move(jpg);
    copy_ = std::move(copy);
    print_ = std::move(print);
    both_ = std::move(both);
    // Changes only on success: if going from 16 to 20 fails, this stays 16, and TrayIcon::Reload's
    // size check lets a later message try 20 again.
    size_ = size;
    return true;
}

HICON TrayIcons::ForMode(CaptureMode mode) const {
    switch (mode) {
    case CaptureMode::Copy:
        return copy_.get();
    case CaptureMode::Print:
        return print_.get();
    case CaptureMode::Both:
        return both_.get();
    case CaptureMode::Jpg:
        // The return below also serves a value outside the enum.
        break;
    }
    return jpg_.get();
}

} // namespace tarnwick
