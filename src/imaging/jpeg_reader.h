#pragma once
// Loads a JPEG file back into a DibSection (on Windows a real DIB section, so the printing window
// can hand it to GDI as a bitmap). The decoder writes blue-green-red rows bottom-up straight into
// the section's memory.
#include <string>

#include "imaging/dib_section.h"

namespace tarnwick {

enum class JpegReadResult {
    Read,         // the whole picture is in the section, at the JPEG's size
    OpenFailed,   // the file is missing or cannot be opened (the file layer has traced why)
    DecodeFailed, // no complete picture: not a JPEG, corrupt, truncated, or unreadable part-way
    NotHeld,      // a JPEG this program cannot hold: not three colour channels, or too large
};

struct [[nodiscard]] JpegReadOutcome {
    JpegReadResult result = JpegReadResult::DecodeFailed;
    // libjpeg's message code (J_MESSAGE_CODE) that stopped the decoding, for DecodeFailed; 0 otherwise.
    int libjpegCode = 0;
    explicit operator bool() const { return result == JpegReadResult::Read; }
    bool operator==(const JpegReadOutcome&) const = default;
};

// Anything but Read leaves `out` holding nothing, whatever it held before.
JpegReadOutcome ReadJpegFile(const std::wstring& path, DibSection& out);

} // namespace tarnwick
