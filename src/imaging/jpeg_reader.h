#pragma once
// Loads a JPEG file back into a cDIBSection (on Windows a real DIB section, so the printing window
// can hand it to GDI as a bitmap). The decoder writes blue-green-red rows bottom-up straight into
// the section's memory.
#include <string>

#include "imaging/dib_section.h"

namespace tarnwick {

// True when the whole picture was decoded into `out`, created at the JPEG's size. False, with
// nothing held by `out`, for a missing or unreadable file, a corrupt or truncated JPEG, or a picture
// too large to hold.
bool ReadJpegFile(const std::wstring& path, cDIBSection& out);

} // namespace tarnwick
