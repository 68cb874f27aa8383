// A borderless window that paints a fixed test pattern at a given place on the screen, so the suite
// knows exactly which pixels every capture should hold.
//
//   pattern.exe X Y [unique]            show the pattern with its top-left corner at (X, Y) until closed
//   pattern.exe --dump FILE [unique]    write the pattern as a binary PPM, the single source of its pixels
//
// The pattern is a grid of solid blocks in colours far apart from each other (so they survive JPEG
// and can be named after decoding) with a few single-pixel markers that catch off-by-one crops.
// The unique pattern, of the same size, gives every pixel a colour of its own, for the lossless
// outputs: a picture one pixel, one row or one channel off anywhere differs from it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

constexpr int kBlock = 32;
constexpr int kColumns = 8;
constexpr int kRows = 6;
constexpr int kWidth = kBlock * kColumns;
constexpr int kHeight = kBlock * kRows;

struct Rgb {
    unsigned char r, g, b;
};

// The channel levels 0, 128 and 255 give 27 colours; stepping through them by 7 (coprime with 27)
// keeps neighbouring blocks, across and down, different.
Rgb BlockColour(int column, int row) {
    constexpr unsigned char levels[] = {0, 128, 255};
    const int index = ((row * kColumns + column) * 7 + row * 3) % 27;
    return {levels[index / 9], levels[(index / 3) % 3], levels[index % 3]};
}

struct Marker {
    int x, y;
};
// Single pixels, each far from its block's colour on every channel.
constexpr Marker kMarkers[] = {{5, 5}, {70, 9}, {131, 100}, {250, 20}, {12, 180}, {200, 150}, {97, 64}};

bool g_unique = false;

// Red counts the columns and green the rows, so no two pixels are alike; blue mixes both, so
// neither channel alone carries a whole row or column.
std::vector<Rgb> UniquePixels() {
    std::vector<Rgb> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = {static_cast<unsigned char>(x),
                                                           static_cast<unsigned char>(y),
                                                           static_cast<unsigned char>(x * 5 + y * 3)};
    return pixels;
}

std::vector<Rgb> PatternPixels() {
    if (g_unique)
        return UniquePixels();
    std::vector<Rgb> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = BlockColour(x / kBlock, y / kBlock);
    for (const Marker& m : kMarkers) {
        Rgb& p = pixels[static_cast<size_t>(m.y) * kWidth + m.x];
        auto opposite = [](unsigned char c) { return static_cast<unsigned char>(c < 128 ? 255 : 0); };
        p = {opposite(p.r), opposite(p.g), opposite(p.b)};
    }
    return pixels;
}

int Dump(const wchar_t* path) {
    FILE* f = _wfopen(path, L"wb");
    if (!f)
        return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    const std::vector<Rgb> pixels = PatternPixels();
    const bool ok = std::fwrite(pixels.data(), sizeof(Rgb), pixels.size(), f) == pixels.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

// Bottom-up 24-bit rows, ready for SetDIBitsToDevice.
struct Dib {
    BITMAPINFO info{};
    std::vector<unsigned char> bits;
};

Dib MakeDib() {
    Dib dib;
    dib.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.info.bmiHeader.biWidth = kWidth;
    dib.info.bmiHeader.biHeight = kHeight;
    dib.info.bmiHeader.biPlanes = 1;
    dib.info.bmiHeader.biBitCount = 24;
    dib.info.bmiHeader.biCompression = BI_RGB;
    const int stride = (kWidth * 3 + 3) & ~3;
    dib.bits.assign(static_cast<size_t>(stride) * kHeight, 0);
    const std::vector<Rgb> pixels = PatternPixels();
    for (int y = 0; y < kHeight; ++y) {
        unsigned char* row = dib.bits.data() + static_cast<size_t>(kHeight - 1 - y) * stride;
        for (int x = 0; x < kWidth; ++x) {
            const Rgb& p = pixels[static_cast<size_t>(y) * kWidth + x];
            row[x * 3 + 0] = p.b;
            row[x * 3 + 1] = p.g;
            row[x * 3 + 2] = p.r;
        }
    }
    return dib;
}

Dib* g_dib = nullptr;

LRESULT CALLBACK PatternProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, g_dib->bits.data(), &g_dib->info,
                          DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

int Show(int x, int y) {
    Dib dib = MakeDib();
    g_dib = &dib;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PatternProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"TestPatternProbe";
    if (!RegisterClassW(&wc))
        return 1;
    // An ordinary window, like any other program's: Wine restacks windows that refuse activation
    // out of step with their z-order, which is not what the suite means to test.
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Test pattern", WS_POPUP, x, y, kWidth, kHeight,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    g_unique = argc == 4 && std::wcscmp(argv[3], L"unique") == 0;
    if ((argc == 3 || g_unique) && std::wcscmp(argv[1], L"--dump") == 0)
        return Dump(argv[2]);
    if (argc == 3 || g_unique)
        return Show(std::wcstol(argv[1], nullptr, 10), std::wcstol(argv[2], nullptr, 10));
    std::fputs("usage: pattern X Y [unique] | pattern --dump FILE [unique]\n", stderr);
    return 2;
}
