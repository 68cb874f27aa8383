#include "capture/marked_band.h"

#include <algorithm>

#include "platform/bitmap_header.h"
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
    dc_.reset(::CreateCompatibleDC(snapshot));
    BITMAPINFO info{};
    info.bmiHeader = TopDown32BitHeader(band.Width(), band.Height());
    void* bits = nullptr;
    if (dc_)
        bitmap_.reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc_ || !bitmap_) {
        trace::FailureLastError("markup picture", "CreateDIBSection");
        Drop();
        return false;
    }
    select_.emplace(dc_.get(), bitmap_.get());
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = band.Width();
    height_ = band.Height();
    snapshot_ = snapshot;
    origin_ = {band.left, band.top};
    return Cut();
}

bool MarkedBand::Cut() {
    if (!::BitBlt(dc_.get(), 0, 0, width_, height_, snapshot_, origin_.x, origin_.y, SRCCOPY)) {
        trace::FailureLastError("markup picture", "BitBlt");
        Drop();
        return false;
    }
    ::GdiFlush();
    return true;
}

MarkPicture MarkedBand::Picture() const {
    return {{bits_, width_, height_, static_cast<std::ptrdiff_t>(width_) * 4, 4}, dc_.get()};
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
    bool made = out.Create(width_, height_);
    if (!made)
        trace::FailureLastError("markup picture", "CreateDIBSection");
    for (int top = 0; made && top < height_; top += kConvertRows) {
        const int rows = std::min(kConvertRows, height_ - top);
        if (!::BitBlt(out.MemDC(), 0, top, width_, rows, dc_.get(), 0, top, SRCCOPY)) {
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
    select_.reset();
    bitmap_.reset();
    dc_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
    snapshot_ = nullptr;
}

} // namespace tarnwick
