#include <utility>

#include "imaging/dib_section.h"

namespace tarnwick {

cDIBSection::cDIBSection(cDIBSection&& other) noexcept
    : hSection_(std::move(other.hSection_)), hPrevBmp_(std::exchange(other.hPrevBmp_, nullptr)),
      hMemDC_(std::move(other.hMemDC_)), tBmpInfo_(std::exchange(other.tBmpInfo_, BITMAPINFO{})),
      bits_(std::exchange(other.bits_, nullptr)), header_(std::exchange(other.header_, DibHeader{})) {}

cDIBSection& cDIBSection::operator=(cDIBSection&& other) noexcept {
    if (this != &other) {
        ClearUp();
        hSection_ = std::move(other.hSection_);
        hPrevBmp_ = std::exchange(other.hPrevBmp_, nullptr);
        hMemDC_ = std::move(other.hMemDC_);
        tBmpInfo_ = std::exchange(other.tBmpInfo_, BITMAPINFO{});
        bits_ = std::exchange(other.bits_, nullptr);
        header_ = std::exchange(other.header_, DibHeader{});
    }
    return *this;
}

void cDIBSection::ClearUp() {
    if (hMemDC_) {
        // A bitmap still selected into a DC cannot be deleted: put the DC's own bitmap back first.
        if (hSection_) {
            ::SelectObject(hMemDC_.get(), hPrevBmp_);
            hSection_.reset();
        }
        hMemDC_.reset();
    }
    hPrevBmp_ = nullptr;
    bits_ = nullptr;
}

bool cDIBSection::CreateDIB(HDC lhDC, std::int32_t lWidth, std::int32_t lHeight, HBITMAP& hDib) {
    header_ = Describe(lWidth, lHeight);
    tBmpInfo_ = BITMAPINFO{};
    BITMAPINFOHEADER& bi = tBmpInfo_.bmiHeader;
    bi.biSize = header_.biSize;
    bi.biWidth = header_.biWidth;
    bi.biHeight = header_.biHeight;
    bi.biPlanes = header_.biPlanes;
    bi.biBitCount = header_.biBitCount;
    bi.biCompression = BI_RGB;
    bi.biSizeImage = header_.biSizeImage;

    hDib = nullptr;
    void* bits = nullptr;
    // GDI would take a negative height as a top-down section, which the encoder's bottom-up row
    // walk would then read upside down; such sizes are refused before GDI sees them.
    if (IsDrawableSize(lWidth, lHeight))
        hDib = ::CreateDIBSection(lhDC, &tBmpInfo_, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = hDib ? static_cast<std::uint8_t*>(bits) : nullptr;
    return hDib != nullptr;
}

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight) {
    ClearUp();
    hMemDC_.reset(::CreateCompatibleDC(nullptr));
    if (!hMemDC_)
        return false;
    HBITMAP section = nullptr;
    if (!CreateDIB(hMemDC_.get(), lWidth, lHeight, section)) {
        hMemDC_.reset();
        return false;
    }
    hSection_.reset(section);
    hPrevBmp_ = ::SelectObject(hMemDC_.get(), section);
    return true;
}

void cDIBSection::LoadPictureBlt(HDC lhDC, std::int32_t lSrcLeft, std::int32_t lSrcTop,
                                 std::int32_t lSrcWidth, std::int32_t lSrcHeight, DWORD eRop) {
    if (!hMemDC_)
        return;
    const int width = lSrcWidth < 0 ? Width() : lSrcWidth;
    const int height = lSrcHeight < 0 ? Height() : lSrcHeight;
    // A failed copy leaves the section as it was; there is nothing better to do with it here.
    (void)::BitBlt(hMemDC_.get(), 0, 0, width, height, lhDC, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::CreateFromPicture(HBITMAP picThis) {
    // Only a bitmap's size is read: GetObject on another kind of object (a brush, a font) fills in
    // that object's own record, whose first fields would pass for a width and height. Anything else
    // keeps the size at 0 x 0, which Create then refuses.
    BITMAP bm{};
    if (::GetObjectType(picThis) == OBJ_BITMAP)
        (void)::GetObjectW(picThis, sizeof(bm), &bm);
    if (!Create(bm.bmWidth, bm.bmHeight))
        return;

    unique_hdc source;
    {
        WindowDC desktop(::GetDesktopWindow());
        if (!desktop)
            return;
        source.reset(::CreateCompatibleDC(desktop.get()));
    }
    if (!source)
        return;
    // The guard selects the caller's bitmap out again before `source` is deleted, so the bitmap
    // survives untouched and stays the caller's.
    SelectObjectGuard borrowed(source.get(), picThis);
    LoadPictureBlt(source.get(), 0, 0, -1, -1, SRCCOPY);
}

} // namespace tarnwick
