#include <utility>

#include "imaging/dib_section.h"

#include "platform/bitmap_header.h"

namespace tarnwick {

DibSection::DibSection(DibSection&& other) noexcept
    : bitmap_(std::move(other.bitmap_)), hPrevBmp_(std::exchange(other.hPrevBmp_, nullptr)),
      memoryDc_(std::move(other.memoryDc_)), tBmpInfo_(std::exchange(other.tBmpInfo_, BITMAPINFO{})),
      bits_(std::exchange(other.bits_, nullptr)), header_(std::exchange(other.header_, DibHeader{})) {}

DibSection& DibSection::operator=(DibSection&& other) noexcept {
    if (this != &other) {
        Clear();
        bitmap_ = std::move(other.bitmap_);
        hPrevBmp_ = std::exchange(other.hPrevBmp_, nullptr);
        memoryDc_ = std::move(other.memoryDc_);
        tBmpInfo_ = std::exchange(other.tBmpInfo_, BITMAPINFO{});
        bits_ = std::exchange(other.bits_, nullptr);
        header_ = std::exchange(other.header_, DibHeader{});
    }
    return *this;
}

void DibSection::Clear() {
    if (memoryDc_) {
        // A bitmap still selected into a DC cannot be deleted: put the DC's own bitmap back first.
        if (bitmap_) {
            ::SelectObject(memoryDc_.get(), hPrevBmp_);
            bitmap_.reset();
        }
        memoryDc_.reset();
    }
    hPrevBmp_ = nullptr;
    bits_ = nullptr;
}

bool DibSection::CreateSection(HDC dc, std::int32_t width, std::int32_t height, HBITMAP& section) {
    header_ = Describe(width, height);
    tBmpInfo_ = BITMAPINFO{};
    BITMAPINFOHEADER& bi = tBmpInfo_.bmiHeader;
    bi.biSize = header_.biSize;
    bi.biWidth = header_.biWidth;
    bi.biHeight = header_.biHeight;
    bi.biPlanes = header_.biPlanes;
    bi.biBitCount = header_.biBitCount;
    bi.biCompression = BI_RGB;
    bi.biSizeImage = header_.biSizeImage;

    section = nullptr;
    void* bits = nullptr;
    // GDI would take a negative height as a top-down section, which the encoder's bottom-up row
    // walk would then read upside down; such sizes are refused before GDI sees them.
    if (IsDrawableSize(width, height))
        section = ::CreateDIBSection(dc, &tBmpInfo_, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = section ? static_cast<std::uint8_t*>(bits) : nullptr;
    return section != nullptr;
}

bool DibSection::Create(std::int32_t width, std::int32_t height) {
    Clear();
    memoryDc_.reset(::CreateCompatibleDC(nullptr));
    if (!memoryDc_)
        return false;
    HBITMAP section = nullptr;
    if (!CreateSection(memoryDc_.get(), width, height, section)) {
        memoryDc_.reset();
        return false;
    }
    bitmap_.reset(section);
    hPrevBmp_ = ::SelectObject(memoryDc_.get(), section);
    return true;
}

void DibSection::CopyFromDc(HDC dc, std::int32_t sourceLeft, std::int32_t sourceTop, std::int32_t sourceWidth,
                            std::int32_t sourceHeight, DWORD rop) {
    if (!memoryDc_)
        return;
    const int width = sourceWidth < 0 ? Width() : sourceWidth;
    const int height = sourceHeight < 0 ? Height() : sourceHeight;
    // A failed copy leaves the section as it was; there is nothing better to do with it here.
    (void)::BitBlt(memoryDc_.get(), 0, 0, width, height, dc, sourceLeft, sourceTop, rop);
}

void DibSection::CopyFromBitmap(HBITMAP bitmap) {
    // Only a bitmap's size is read: GetObject on another kind of object (a brush, a font) fills in
    // that object's own record, whose first fields would pass for a width and height. Anything else
    // keeps the size at 0 x 0, which Create then refuses.
    BITMAP bm{};
    if (::GetObjectType(bitmap) == OBJ_BITMAP)
        (void)::GetObjectW(bitmap, sizeof(bm), &bm);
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
    SelectObjectGuard borrowed(source.get(), bitmap);
    CopyFromDc(source.get(), 0, 0, -1, -1, SRCCOPY);
}

} // namespace tarnwick

namespace tarnwick {

bool DibSection32::Create(HDC like, int width, int height) {
    Clear();
    if (width <= 0 || height <= 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    dc_.reset(::CreateCompatibleDC(like));
    BITMAPINFO info{};
    info.bmiHeader = TopDown32BitHeader(width, height);
    void* bits = nullptr;
    if (dc_)
        bitmap_.reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc_ || !bitmap_ || !bits) {
        // The caller reports the call that failed, not what the clearing did after it.
        const DWORD error = ::GetLastError();
        Clear();
        ::SetLastError(error);
        return false;
    }
    select_.emplace(dc_.get(), bitmap_.get());
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void DibSection32::Clear() {
    select_.reset();
    bitmap_.reset();
    dc_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

} // namespace tarnwick
