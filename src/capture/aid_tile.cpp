#include "capture/aid_tile.h"

namespace tarnwick {

AidTile::Reserved AidTile::Reserve(int width, int height, HFONT font, Align align) {
    if (width <= 0 || height <= 0)
        return Reserved::Failed;
    if (IsHeld() && width <= Width() && height <= Height() && font == font_ && align == align_)
        return Reserved::Kept;
    Release();
    if (!picture_.Create(nullptr, width, height))
        return Reserved::Failed;
    HDC dc = picture_.DC();
    if (font)
        selectFont_.emplace(dc, font);
    // Set once for the tile's life: the same text state the aids always had on the window.
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetBkColor(dc, RGB(0, 0, 0));
    ::SetTextAlign(dc, align == Align::Centre ? TA_CENTER | TA_TOP : TA_LEFT | TA_TOP);
    font_ = font;
    align_ = align;
    return Reserved::Made;
}

void AidTile::Release() {
    selectFont_.reset();
    picture_.Clear();
    font_ = nullptr;
}

} // namespace tarnwick
