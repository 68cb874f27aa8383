#include "support/screenshot.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace bench {
namespace {

using tarnwick::DibSection;

struct Rgb {
    std::uint8_t r, g, b;
};

std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

class Canvas {
  public:
    explicit Canvas(DibSection& dib) : dib_(dib) {}
    int width() const { return dib_.Width(); }
    int height() const { return dib_.Height(); }
    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return;
        std::uint8_t* p =
            dib_.Bits() + static_cast<std::ptrdiff_t>(height() - 1 - y) * dib_.BytesPerScanLine() + 3 * x;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    // A made-up glyph of 1-pixel strokes in a 5 x 9 box: the spatial statistics of small text
    // (thin vertical and horizontal strokes, sharp colour edges) without a font.
    void Glyph(int x, int y, std::uint32_t code, Rgb c) {
        const std::uint32_t h = Hash(code);
        if (h & 1)
            Fill(x, y, x + 1, y + 9, c); // left stem
        if (h & 2)
            Fill(x + 4, y + (h & 64 ? 3 : 0), x + 5, y + 9, c); // right stem
        if (h & 4)
            Fill(x, y + 8, x + 5, y + 9, c); // base
        if (h & 8)
            Fill(x, y + 4, x + 5, y + 5, c); // bar
        if (h & 16)
            Fill(x, y + 3, x + 5, y + 4, c); // x-height
        if (h & 32)
            Fill(x + 2, y + 1, x + 3, y + 9, c); // middle stem
        if (h & 128)
            for (int i = 0; i < 5; ++i)
                Set(x + i, y + 8 - 2 * i, c); // diagonal
    }
    // Lines of words in 8 x 16 cells, most black, some in the colours of links and highlighting.
    void TextBlock(int x0, int y0, int x1, int y1, std::uint32_t seed, Rgb ink) {
        static constexpr Rgb kAccents[] = {{0, 0, 200}, {190, 0, 0}, {0, 130, 0}, {130, 0, 150}};
        std::uint32_t n = seed;
        for (int y = y0 + 4; y + 12 < y1; y += 16) {
            int x = x0 + 6;
            const int lineEnd = x1 - 8 - static_cast<int>(Hash(n++) % ((x1 - x0) / 3 + 1));
            while (x + 8 < lineEnd) {
                const int wordLength = 2 + static_cast<int>(Hash(n++) % 9);
                const std::uint32_t pick = Hash(n++) % 10;
                const Rgb colour = pick < 7 ? ink : kAccents[pick - 7];
                for (int i = 0; i < wordLength && x + 8 < lineEnd; ++i, x += 7)
                    Glyph(x, y, n++, colour);
                x += 7; // the space
            }
        }
    }
    // A soft photograph: smooth gradients with blobs and a little grain.
    void Photo(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const double u = double(x - x0) / (x1 - x0), v = double(y - y0) / (y1 - y0);
                const double blob = std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6)) * 12.0);
                const int grain = static_cast<int>(Hash(static_cast<std::uint32_t>(y * 7919 + x)) % 9) - 4;
                auto clamp = [](double d) {
                    return static_cast<std::uint8_t>(d < 0 ? 0 : d > 255 ? 255 : d);
                };
                Set(x, y,
                    {clamp(60 + 150 * u + 40 * blob + grain),
                     clamp(90 + 100 * v * (1 - u) + 90 * blob + grain),
                     clamp(180 - 120 * v + 20 * std::sin(u * 9) + grain)});
            }
        }
    }

  private:
    DibSection& dib_;
};

// A desktop: wallpaper, a taskbar, an editor window full of text, a browser-like window with a
// photograph and text, in proportions that stay the same at every size.
void PaintScreenshot(DibSection& dib) {
    Canvas c(dib);
    const int w = c.width(), h = c.height();
    c.Fill(0, 0, w, h, {0, 99, 140});
    c.Fill(0, h - 40, w, h, {32, 36, 48});
    for (int x = 60; x + 40 < w / 2; x += 48)
        c.Fill(x, h - 34, x + 28, h - 6, {static_cast<std::uint8_t>(Hash(x) % 200 + 40), 120, 200});
    c.TextBlock(w - 120, h - 36, w - 4, h - 4, 7, {230, 230, 230});

    // Editor window.
    const int ex0 = w / 40, ey0 = h / 30, ex1 = w * 60 / 100, ey1 = h * 88 / 100;
    c.Fill(ex0, ey0, ex1, ey0 + 26, {0, 84, 153});
    c.TextBlock(ex0, ey0 + 2, ex0 + 300, ey0 + 26, 11, {255, 255, 255});
    c.Fill(ex0, ey0 + 26, ex1, ey0 + 48, {240, 240, 240});
    c.TextBlock(ex0, ey0 + 26, ex1, ey0 + 48, 13, {0, 0, 0});
    c.Fill(ex0, ey0 + 48, ex1, ey1, {255, 255, 255});
    c.Fill(ex0, ey0 + 48, ex0 + 40, ey1, {245, 245, 245});
    c.TextBlock(ex0 + 40, ey0 + 48, ex1, ey1, 17, {20, 20, 20});

    // Browser-like window: a photograph above a column of text.
    const int bx0 = w * 52 / 100, by0 = h * 22 / 100, bx1 = w * 97 / 100, by1 = h * 94 / 100;
    c.Fill(bx0, by0, bx1, by0 + 26, {60, 60, 60});
    c.TextBlock(bx0, by0 + 2, bx0 + 240, by0 + 26, 19, {255, 255, 255});
    c.Fill(bx0, by0 + 26, bx1, by1, {250, 250, 250});
    const int py1 = by0 + 26 + (by1 - by0) * 45 / 100;
    c.Photo(bx0 + 20, by0 + 46, bx1 - 20, py1);
    c.TextBlock(bx0 + 20, py1 + 10, bx1 - 20, by1, 23, {40, 40, 40});
}

} // namespace

DibSection& ScreenshotOf(int width, int height) {
    static std::vector<std::unique_ptr<DibSection>> made;
    for (auto& d : made)
        if (d->Width() == width && d->Height() == height)
            return *d;
    auto dib = std::make_unique<DibSection>();
    if (!dib->Create(width, height))
        std::abort();
    PaintScreenshot(*dib);
    made.push_back(std::move(dib));
    return *made.back();
}

} // namespace bench
