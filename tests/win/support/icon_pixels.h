#pragma once
// An icon's size and pixels, for tests that compare icons by what they show rather than by handle.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/bitmap_header.h"
#include "platform/handles.h"

namespace tarnwick {

inline SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info))
        return SIZE{0, 0};
    unique_hbitmap colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    ::GetObjectW(colour ? colour.get() : mask.get(), sizeof(bm), &bm);
    return SIZE{bm.bmWidth, colour ? bm.bmHeight : bm.bmHeight / 2};
}

// The icon drawn at its size over a colour no icon uses, so both the picture and its transparent
// parts show.
inline std::vector<std::uint32_t> Pixels(HICON icon, int size) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = TopDown32BitHeader(size, size);
    void* bits = nullptr;
    WindowDC screen(nullptr);
    unique_hbitmap dib(::CreateDIBSection(screen.get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    unique_hdc dc(::CreateCompatibleDC(screen.get()));
    std::vector<std::uint32_t> out;
    if (!dib || !dc)
        return out;
    {
        SelectObjectGuard select(dc.get(), dib.get());
        unique_hbrush magenta(::CreateSolidBrush(RGB(255, 0, 255)));
        RECT all{0, 0, size, size};
        ::FillRect(dc.get(), &all, magenta.get());
        ::DrawIconEx(dc.get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        ::GdiFlush();
    }
    const auto* p = static_cast<const std::uint32_t*>(bits);
    out.assign(p, p + size * size);
    return out;
}

} // namespace tarnwick
