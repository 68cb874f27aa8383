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
    for (CaptureMode mode : {CaptureMode::Jpg, CaptureMode::Print, CaptureMode::Copy, CaptureMode::Both})
        if (text == ModeText(mode))
            return mode;
    return std::nullopt;
}

void ShowInTray::SelectCaptureMode(CaptureMode mode) {
    bJpg = mode == CaptureMode::Jpg || mode == CaptureMode::Both;
    bCopy = mode == CaptureMode::Copy || mode == CaptureMode::Both;
    bPrint = mode == CaptureMode::Print;
    bBoth = false;
}

void ShowInTray::ApplyOverlayDefault() {
    if (!bJpg && !bCopy && !bBoth)
        bBoth = true;
}

void ShowInTray::ResetAfterDelivery() {
    bCopy = false;
    bJpg = false;
    bBoth = false;
}

} // namespace tarnwick
