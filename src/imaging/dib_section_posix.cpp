// Where there is no GDI the section is a plain zero-filled buffer with the DIB's layout, so the
// encoder and its tests see exactly the memory they would see on Windows.
#include <new>
#include <utility>

#include "imaging/dib_section.h"

namespace tarnwick {

cDIBSection::cDIBSection(cDIBSection&& other) noexcept
    : buffer_(std::move(other.buffer_)), bits_(std::exchange(other.bits_, nullptr)),
      header_(std::exchange(other.header_, DibHeader{})) {}

cDIBSection& cDIBSection::operator=(cDIBSection&& other) noexcept {
    if (this != &other) {
        ClearUp();
        buffer_ = std::move(other.buffer_);
        bits_ = std::exchange(other.bits_, nullptr);
        header_ = std::exchange(other.header_, DibHeader{});
    }
    return *this;
}

void cDIBSection::ClearUp() {
    buffer_.reset();
    bits_ = nullptr;
}

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight) {
    ClearUp();
    header_ = Describe(lWidth, lHeight);
    if (!IsDrawableSize(lWidth, lHeight))
        return false;
    // Zero-filled like a fresh DIB section; nothrow so a size the machine cannot hold is a refusal.
    buffer_.reset(new (std::nothrow) std::uint8_t[header_.biSizeImage]());
    bits_ = buffer_.get();
    return bits_ != nullptr;
}

} // namespace tarnwick
