#pragma once
// The tray's four mode icons (IDI_TARNWICK for jpg, IDI_MODE_COPY, IDI_MODE_PRINT, IDI_MODE_BOTH), loaded at
// the small-icon size of one DPI. They are the program's own copies, not the shared ones the system caches
// per size, so a reload after a DPI or taskbar change gives new handles drawn for the new size; the old ones
// are destroyed once replaced, which is why the shell must be handed the new icon right after Reload.
#include <windows.h>

#include "core/capture_mode.h"
#include "platform/handles.h"

namespace tarnwick {

class TrayIcons {
  public:
    // Loads nothing: the owner calls Reload with the DPI of its window once it has one.
    explicit TrayIcons(HINSTANCE instance) : instance_(instance) {}

    // Loads the four again at the small-icon size of `dpi`. All four or none: when one fails to
    // load the icons in use stay as they were and false comes back.
    [[nodiscard]] bool Reload(UINT dpi);

    // The icon the tray shows for `mode`; null before the first successful Reload.
    HICON ForMode(CaptureMode mode) const;
    // The edge in pixels the icons were loaded at; 0 before the first successful Reload.
    int size() const { return size_; }

    // SM_CXSMICON at `dpi`: what the notification area draws its icons at.
    static int SmallIconSize(UINT dpi);

  private:
    HINSTANCE instance_;
    int size_ = 0;
    unique_hicon jpg_;
    unique_hicon copy_;
    unique_hicon print_;
    unique_hicon both_;
};

} // namespace tarnwick
