#pragma once
// One picture as a 24-bit bottom-up device-independent bitmap. On Windows it is a DIB section kept
// selected into the object's own memory DC, so GDI can BitBlt into it while the JPEG writer reads
// the same memory in place. Natively it is a plain buffer with the same layout, so the writer and
// its tests run without GDI.
//
// Layout: Height() rows of BytesPerScanLine() bytes, the first row in memory being the bottom row of
// the picture; each row Width() pixels of blue, green, red, padded to a multiple of 4 bytes.
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include <cstddef>
#include <optional>

#include "platform/handles.h"
#else
#include <memory>
#endif

namespace tarnwick {

// The header CreateSection fills (the BITMAPINFOHEADER fields it writes; all others stay 0).
struct DibHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
};

// Rows laid out as a DibSection lays them out (bottom-up, blue-green-red, BytesPerScanLineFor(width)
// apart), wherever they live: a section's memory, or a copy of it kept after the section went.
struct DibRows {
    const std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class DibSection {
  public:
    DibSection() = default;
    ~DibSection() { Clear(); }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;
    DibSection(DibSection&& other) noexcept;
    DibSection& operator=(DibSection&& other) noexcept;

    // (Width * 3 + 3) with the two low bits cleared.
    std::int32_t BytesPerScanLine() const { return BytesPerScanLineFor(header_.biWidth); }
    // The row length of a 24-bit section of that width, in 32-bit signed (wrapping) arithmetic.
    static std::int32_t BytesPerScanLineFor(std::int32_t width);
    std::int32_t Width() const { return header_.biWidth; }
    std::int32_t Height() const { return header_.biHeight; }
    // The first byte of the pixel memory; null when nothing is held.
    std::uint8_t* Bits() const { return bits_; }
    // Describes the last CreateSection, also after Clear and after a failed Create.
    const DibHeader& Header() const { return header_; }
    // The pixel memory as rows; null bits when nothing is held.
    DibRows Rows() const { return {bits_, bits_ ? header_.biWidth : 0, bits_ ? header_.biHeight : 0}; }

    // Releases everything held; the header stays.
    void Clear();
    // Clear, then a new section of that size; false (and nothing held) when it cannot be made.
    bool Create(std::int32_t width, std::int32_t height);

#ifdef _WIN32
    // Fills the header and makes the section on dc; true when a section was made.
    bool CreateSection(HDC dc, std::int32_t width, std::int32_t height, HBITMAP& section);
    // Copies the source rectangle of dc into the section's top-left corner; a negative size stands
    // for the section's whole width or height.
    void CopyFromDc(HDC dc, std::int32_t sourceLeft = 0, std::int32_t sourceTop = 0,
                    std::int32_t sourceWidth = -1, std::int32_t sourceHeight = -1, DWORD rop = SRCCOPY);
    // Create at the bitmap's size and copy it in. The bitmap is borrowed, never deleted; it must not
    // be selected into another DC at the time, or GDI refuses to select it and nothing is copied.
    void CopyFromBitmap(HBITMAP bitmap);

    HDC MemDC() const {
        return memoryDc_.get();
    }
    HBITMAP Section() const {
        return bitmap_.get();
    }
#endif

  private:
    // The header for a section of that size, as CreateSection writes it.
    static DibHeader Describe(std::int32_t width, std::int32_t height);
    // Sides GDI would accept but the layout above rules out (a negative height is a top-down DIB).
    static bool IsDrawableSize(std::int32_t width, std::int32_t height);

#ifdef _WIN32
    unique_hbitmap bitmap_;
    HGDIOBJ hPrevBmp_ = nullptr;
    unique_hdc memoryDc_;
    BITMAPINFO tBmpInfo_{};
#else
    std::unique_ptr<std::uint8_t[]> buffer_;
#endif
    std::uint8_t* bits_ = nullptr;
    DibHeader header_{};
};

#ifdef _WIN32
// A 32-bit top-down section (platform/bitmap_header.h), kept selected into a memory DC of its own:
// the snapshot's and the window's pixel form, so copies between them are copies, not conversions.
// Its rows are Width() pixels of blue, green, red and a fourth byte, Stride() bytes apart going down.
class DibSection32 {
  public:
    DibSection32() = default;
    ~DibSection32() { Clear(); }
    DibSection32(const DibSection32&) = delete;
    DibSection32& operator=(const DibSection32&) = delete;

    // Clear, then a section of that size in a new memory DC compatible with `like` (null: the
    // screen). False, nothing held and the failing call's GetLastError kept, when it cannot be made.
    bool Create(HDC like, int width, int height);
    // The section selected out of its DC, then both released.
    void Clear();

    bool IsHeld() const { return bits_ != nullptr; }
    HDC DC() const { return dc_.get(); }
    std::uint8_t* Bits() const { return bits_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(width_) * 4; }

  private:
    unique_hdc dc_;
    unique_hbitmap bitmap_;
    // Destroyed first: the section is selected out before either goes.
    std::optional<SelectObjectGuard> select_;
    std::uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
#endif

} // namespace tarnwick
