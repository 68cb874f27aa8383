/*
 * Draws a number into a 32-bit bitmap through GDI and turns that bitmap, with a mask, into a tray
 * icon. The pixels are written directly once GDI has finished, so the drawing block must close
 * before the alpha pass and the icon's making. Each handle has an owner here, so an early return
 * frees what was made so far.
 */
#include "tray/countdown_icon.h"

#include <cstdint>
#include <vector>

#include "platform/bitmap_header.h"
#include "platform/trace.h"

namespace tarnwick {

unique_hicon MakeCountdownIcon(int size, std::wstring_view digits) {
    if (size <= 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader = TopDown32BitHeader(size, size);
    void* bits = nullptr;
    unique_hbitmap colour(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    unique_hdc dc(::CreateCompatibleDC(nullptr));
    if (!colour || !bits || !dc) {
        trace::FailureLastError("countdown icon", "CreateDIBSection");
        return {};
    }
    {
        // The bitmap is selected only within this block, since CreateIconIndirect needs it out of
        // the device context.
        const SelectObjectGuard selected(dc.get(), colour.get());
        unique_hbrush background(::CreateSolidBrush(kCountdownBackground));
        const RECT whole{0, 0, size, size};
        ::FillRect(dc.get(), &whole, background.get());
        // Two digits ("10") share the square: narrower, not smaller, so both stay readable.
        const int height = size * 9 / 10;
        // Zero lets GDI choose the usual width; at size 16 two digits get 16 * 9 / 40 = 3 pixels
        // each.
        const int width = digits.size() > 1 ? size * 9 / 40 : 0;
        unique_hfont font(::CreateFontW(-height, width, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                        DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
        // Declared after the font, so the font is deselected before it is deleted.
        const SelectObjectGuard withFont(dc.get(), font.get());
        ::SetBkMode(dc.get(), TRANSPARENT);
        ::SetTextColor(dc.get(), kCountdownDigits);
        RECT box = whole;
        ::DrawTextW(dc.get(), digits.data(), static_cast<int>(digits.size()), &box,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::GdiFlush();
    }
    // GDI leaves the alpha at zero: every pixel is made opaque, the whole square shows.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < size * size; ++i)
        pixels[i] |= 0xFF000000u;
    // Mask rows are padded to 16 bits: size 20 takes 4 bytes a row, 80 in all. Zero bits mask
    // nothing out.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>((size + 15) / 16 * 2) * size, 0);
    unique_hbitmap mask(::CreateBitmap(size, size, 1, 1, zeros.data()));
    if (!mask) {
        trace::FailureLastError("countdown icon", "CreateBitmap");
        return {};
    }
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = mask.get();
    icon.hbmColor = colour.get();
    // The icon gets copies of both bitmaps: ours go when this returns.
    unique_hicon made(::CreateIconIndirect(&icon));
    if (!made)
        trace::FailureLastError("countdown icon", "CreateIconIndirect");
    return made;
}

} // namespace tarnwick
