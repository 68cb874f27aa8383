#include "capture/markup_canvas.h"

#include "core/markup_geometry.h"

namespace tarnwick {

// The first, plain version: the live view shows the band's pixels, and the delivery fills the
// redaction boxes; the antialiased marks come with the drawing layer.
class MarkupCanvas::Impl {};

MarkupCanvas::MarkupCanvas() = default;
MarkupCanvas::~MarkupCanvas() = default;

MarkupCanvas::Impl& MarkupCanvas::Use() {
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    return *impl_;
}

bool MarkupCanvas::DrawLive(HDC target, HDC snapshot, std::span<const PixelRect> dirty, PixelPoint bandOrigin,
                            const MarkupDocument& document, const Mark* /*inProgress*/) {
    Use();
    const PixelRect band{bandOrigin.x, bandOrigin.y, bandOrigin.x + document.Band().Width(),
                         bandOrigin.y + document.Band().Height()};
    bool drawn = true;
    for (const PixelRect& rect : dirty) {
        const PixelRect on = ClipToBand(rect, band);
        if (on.IsEmpty())
            continue;
        drawn =
            ::BitBlt(target, on.left, on.top, on.Width(), on.Height(), snapshot, on.left, on.top, SRCCOPY) &&
            drawn;
    }
    return drawn;
}

bool MarkupCanvas::Flatten(DibSection& picture, const MarkupDocument& document) {
    Use();
    const PixelRect area{0, 0, picture.Width(), picture.Height()};
    for (const Mark& mark : document) {
        if (mark.tool != MarkTool::Redact)
            continue;
        const PixelRect box = ClipToBand(ClipToBand(MarkBox(mark), document.Band()), area);
        for (int y = box.top; y < box.bottom; ++y) {
            std::uint8_t* row = picture.Bits() + static_cast<std::ptrdiff_t>(picture.Height() - 1 - y) *
                                                     picture.BytesPerScanLine();
            for (int x = box.left; x < box.right; ++x) {
                row[3 * x] = mark.color.blue;
                row[3 * x + 1] = mark.color.green;
                row[3 * x + 2] = mark.color.red;
            }
        }
    }
    return true;
}

PixelRect MarkupCanvas::TextBounds(const Mark& text) {
    return MarkBounds(text);
}

PixelRect MarkupCanvas::TextCaret(const Mark& text) {
    const PixelRect bounds = MarkBounds(text);
    return {bounds.right, bounds.top, bounds.right + 1, bounds.top + text.size};
}

void MarkupCanvas::ChangedCover(const Mark* before, const Mark* after, const PixelRect& band,
                                std::vector<PixelRect>& out) {
    tarnwick::ChangedCover(before, after, band, out);
}

} // namespace tarnwick
