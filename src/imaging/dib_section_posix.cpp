// Where there is no GDI the section is a plain zero-filled buffer with the DIB's layout, so the
// encoder and its tests see exactly the memory they would see on Windows.
#include <new>
#include <utility>

#include "imaging/dib_section.h"

namespace tarnwick {

DibSection::DibSection(DibSection&& other) noexcept
    : buffer_(std::move(other.buffer_)), bits_(std::exchange(other.bits_, nullptr)),
      header_(std::exchange(other.header_, DibHeader{})) {}

DibSection& DibSection::operator=(DibSection&& other) noexcept {
    if (this != &other) {
        Clear();
        buffer_ = std::move(other.buffer_);
        bits_ = std::exchange(other.bits_, nullptr);
        header_ = std::exchange(other.header_, DibHeader{});
    }
    return *this;
}

void DibSection::Clear() {
    buffer_.reset();
    bits_ = nullptr;
}

bool DibSection::Create(std::int32_t width, std::int32_t height) {
    Clear();
    header_ = Describe(width, height);
    if (!IsDrawableSize(width, height))
        return false;
    // Zero-filled like a fresh DIB section; nothrow so a size the machine cannot hold is a refusal.
    buffer_.reset(new (std::nothrow) std::uint8_t[header_.biSizeImage]());
    bits_ = buffer_.get();
    return bits_ != nullptr;
}

} // namespace tarnwick
