#include "capture/aid_tile.h"

#include <utility>

#include "platform/bitmap_header.h"

namespace tarnwick {

AidTile::Reserved AidTile::Reserve(int width, int height, HFONT font, Align align) {
    if (width <= 0 || height <= 0)
        return Reserved::Failed;
    if (IsHeld() && width <= width_ && height <= height_ && font == font_ && align == align_)
        return Reserved::Kept;
    Release();
    unique_hdc dc(::CreateCompatibleDC(nullptr));
    if (!dc)
        return Reserved::Failed;
    BITMAPINFO info{};
    info.bmiHeader = TopDown32BitHeader(width, height);
    void* bits = nullptr;
    unique_hbitmap bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return Reserved::Failed;
    dc_ = std::move(dc);
    bitmap_ = std::move(bitmap);
    selectBitmap_.emplace(dc_.get(), bitmap_.get());
    if (font)
        selectFont_.emplace(dc_.get(), font);
    // Set once for the tile's life: the same text state the aids always had on the window.
    ::SetTextColor(dc_.get(), RGB(255, 255, 255));
    ::SetBkColor(dc_.get(), RGB(0, 0, 0));
    ::SetTextAlign(dc_.get(), align == Align::Centre ? TA_CENTER | TA_TOP : TA_LEFT | TA_TOP);
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    font_ = font;
    align_ = align;
    return Reserved::Made;
}

void AidTile::Release() {
    selectFont_.reset();
    selectBitmap_.reset();
    bitmap_.reset();
    dc_.reset();
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
    font_ = nullptr;
}

} // namespace tarnwick
