#pragma once
// The header of a top-down 32-bit BI_RGB bitmap: one DWORD a pixel, 0x00RRGGBB, first row on top,
// rows without padding. The form the program's brushes and the tests' pictures are made in.
#include <windows.h>

namespace tarnwick {

inline BITMAPINFOHEADER TopDown32BitHeader(int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    return header;
}

} // namespace tarnwick
