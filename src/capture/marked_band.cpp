#include "capture/marked_band.h"

#include <algorithm>

#include "platform/trace.h"

namespace tarnwick {

namespace {

// The delivery's picture is converted from the kept one this many rows at a time: a converting copy
// under Wine first converts its whole rectangle into memory of its own, which for a 4K band would
// be a second cut-out's worth.
constexpr int kConvertRows = 64;

} // namespace

bool MarkedBand::Start(HDC snapshot, const PixelRect& band) {
    Drop();
    if (!snapshot || band.IsEmpty())
        return false;
    if (!picture_.Create(snapshot, band.Width(), band.Height())) {
        trace::FailureLastError("markup picture", "CreateDIBSection");
        Drop();
        return false;
    }
    snapshot_ = snapshot;
    origin_ = {band.left, band.top};
    return Cut();
}

bool MarkedBand::Cut() {
    if (!::BitBlt(picture_.DC(), 0, 0, picture_.Width(), picture_.Height(), snapshot_, origin_.x, origin_.y,
                  SRCCOPY)) {
        trace::FailureLastError("markup picture", "BitBlt");
        Drop();
        return false;
    }
    ::GdiFlush();
    return true;
}

MarkPicture MarkedBand::Picture() const {
    return {{picture_.Bits(), picture_.Width(), picture_.Height(), picture_.Stride(), 4}, picture_.DC()};
}

bool MarkedBand::Added(const MarkupDocument& document) {
    return IsHeld() && canvas_.DrawLast(Picture(), snapshot_, origin_, document);
}

bool MarkedBand::Rebuild(const MarkupDocument& document) {
    return IsHeld() && Cut() && canvas_.Flatten(Picture(), document);
}

bool MarkedBand::Paint(HDC target, std::span<const PixelRect> dirty, const MarkupDocument& document,
                       const Mark* inProgress) {
    return IsHeld() &&
           canvas_.DrawLiveFrom(target, Picture(), snapshot_, dirty, origin_, document, inProgress);
}

bool MarkedBand::Take(DibSection& out) {
    if (!IsHeld())
        return false;
    const int width = picture_.Width(), height = picture_.Height();
    bool made = out.Create(width, height);
    if (!made)
        trace::FailureLastError("markup picture", "CreateDIBSection");
    for (int top = 0; made && top < height; top += kConvertRows) {
        const int rows = std::min(kConvertRows, height - top);
        if (!::BitBlt(out.MemDC(), 0, top, width, rows, picture_.DC(), 0, top, SRCCOPY)) {
            trace::FailureLastError("markup picture", "BitBlt");
            made = false;
        }
    }
    ::GdiFlush();
    if (!made)
        out.Clear();
    Drop();
    return made;
}

void MarkedBand::Drop() {
    picture_.Clear();
    snapshot_ = nullptr;
}

} // namespace tarnwick
