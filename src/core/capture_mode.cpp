/*
 * Turns a capture mode into its saved text and back, and into flags that route one capture:
 * selected first, completed by the overlay's default, then reset.
 */
#include "core/capture_mode.h"

namespace tarnwick {

std::wstring_view ModeText(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::Jpg:
        return L"jpg";
    case CaptureMode::Print:
        return L"print";
    case CaptureMode::Copy:
        return L"copy";
    case CaptureMode::Both:
        return L"both";
    }
    return L"jpg";
}

std::optional<CaptureMode> ModeFromText(std::wstring_view text) {
    // Matching through ModeText keeps both directions in step; a mode left off this list would
    // never be read back.
    for (CaptureMode mode : {CaptureMode::Jpg, CaptureMode::Print, CaptureMode::Copy, CaptureMode::Both})
        if (text == ModeText(mode))
            return mode;
    return std::nullopt;
}

void CaptureFlags::SelectCaptureMode(CaptureMode mode) {
    saveFile = mode == CaptureMode::Jpg || mode == CaptureMode::Both;
    copy = mode == CaptureMode::Copy || mode == CaptureMode::Both;
    print = mode == CaptureMode::Print;
    fileAndClipboard = false;
}

void CaptureFlags::ApplyOverlayDefault() {
    // Print leaves these three false, so it gains a file and the clipboard here; Copy stays
    // without a file.
    if (!saveFile && !copy && !fileAndClipboard)
        fileAndClipboard = true;
}

void CaptureFlags::ResetAfterDelivery() {
    copy = false;
    saveFile = false;
    fileAndClipboard = false;
}

} // namespace tarnwick
