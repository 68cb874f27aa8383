#include "capture/marked_band.h"

#include <utility>

#include "platform/trace.h"

namespace tarnwick {

bool MarkedBand::Start(HDC snapshot, const PixelRect& band) {
    Drop();
    if (!snapshot || band.IsEmpty())
        return false;
    if (!picture_.Create(band.Width(), band.Height())) {
        trace::FailureLastError("markup picture", "CreateDIBSection");
        return false;
    }
    snapshot_ = snapshot;
    origin_ = {band.left, band.top};
    return Cut();
}

bool MarkedBand::Cut() {
    // One copy, which converts the screen's format to the section's 24 bits as the cut-out's does.
    if (!::BitBlt(picture_.MemDC(), 0, 0, picture_.Width(), picture_.Height(), snapshot_, origin_.x,
                  origin_.y, SRCCOPY)) {
        trace::FailureLastError("markup picture", "BitBlt");
        Drop();
        return false;
    }
    ::GdiFlush();
    return true;
}

bool MarkedBand::Added(const MarkupDocument& document) {
    return IsHeld() && canvas_.DrawLast(picture_, snapshot_, origin_, document);
}

bool MarkedBand::Rebuild(const MarkupDocument& document) {
    return IsHeld() && Cut() && canvas_.Flatten(picture_, document);
}

bool MarkedBand::Paint(HDC target, std::span<const PixelRect> dirty, const MarkupDocument& document,
                       const Mark* inProgress) {
    return IsHeld() &&
           canvas_.DrawLiveFrom(target, picture_, snapshot_, dirty, origin_, document, inProgress);
}

bool MarkedBand::Take(DibSection& out) {
    if (!IsHeld())
        return false;
    out = std::move(picture_);
    snapshot_ = nullptr;
    return true;
}

void MarkedBand::Drop() {
    picture_.Clear();
    snapshot_ = nullptr;
}

} // namespace tarnwick
