#pragma once
// The marks the markup benchmarks draw: a fixed pseudo-random scene of marks of the tools asked for,
// of the sizes a user draws them (boxes a few hundred pixels wide, strokes of a hundred points,
// short texts), spread over a band; and the test pattern under them.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/markup.h"
#include "imaging/dib_section.h"

namespace tarnwick::probe {

class SceneRandom {
  public:
    explicit SceneRandom(std::uint32_t seed) : state_(seed) {}
    int Next(int below) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(below > 0 ? below : 1));
    }
    int Between(int low, int high) { return low + Next(high - low + 1); }

  private:
    std::uint32_t state_;
};

inline Mark SceneMark(MarkTool tool, SceneRandom& random, int width, int height, unsigned dpi) {
    MarkStyle style = StyleRangeOf(tool).byDefault;
    style.colorIndex = static_cast<std::size_t>(random.Next(6));
    if (tool == MarkTool::Marker)
        style.colorIndex = 2;
    const PixelPoint at{random.Between(0, width - 1), random.Between(0, height - 1)};
    Mark mark = StartMark(tool, style, dpi, at);
    switch (tool) {
    case MarkTool::Rectangle:
    case MarkTool::Ellipse:
    case MarkTool::Redact:
    case MarkTool::Mosaic:
        DragMarkTo(mark, {at.x + random.Between(80, 400), at.y + random.Between(40, 200)});
        break;
    case MarkTool::Arrow:
    case MarkTool::Line:
        DragMarkTo(mark, {at.x + random.Between(-600, 600), at.y + random.Between(-300, 300)});
        break;
    case MarkTool::Pen: {
        PixelPoint p = at;
        for (int i = 0; i < 100; ++i) {
            p = {p.x + random.Between(-2, 6), p.y + random.Between(-4, 4)};
            DragMarkTo(mark, p);
        }
        break;
    }
    case MarkTool::Marker: {
        PixelPoint p = at;
        for (int i = 0; i < 30; ++i) {
            p = {p.x + random.Between(6, 12), p.y + random.Between(-1, 1)};
            DragMarkTo(mark, p);
        }
        break;
    }
    case MarkTool::Text:
        for (wchar_t c : std::wstring(L"Step ") + std::to_wstring(random.Next(100)) + L": click here")
            TypeIntoText(mark, c);
        break;
    case MarkTool::Step:
        break;
    }
    return mark;
}

// `perTool` marks of each of `tools`, in turns (one of each, then the next of each...).
inline MarkupDocument BuildScene(int width, int height, int perTool, std::initializer_list<MarkTool> tools,
                                 std::uint32_t seed = 7, unsigned dpi = 96) {
    MarkupDocument document(width, height);
    SceneRandom random(seed);
    for (int i = 0; i < perTool; ++i)
        for (MarkTool tool : tools)
            document.Add(SceneMark(tool, random, width, height, dpi));
    return document;
}

inline constexpr std::initializer_list<MarkTool> kVectorTools = {
    MarkTool::Rectangle, MarkTool::Ellipse, MarkTool::Arrow, MarkTool::Line, MarkTool::Pen, MarkTool::Marker};

// A busy picture: colour gradients crossed by a fine grid, so neither the encoder nor the eye has
// flat areas to rest on.
inline void PaintPattern(DibSection& picture) {
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.Bits() + static_cast<std::ptrdiff_t>(picture.Height() - 1 - y) *
                                                 picture.BytesPerScanLine();
        for (int x = 0; x < picture.Width(); ++x) {
            const bool grid = x % 16 == 0 || y % 16 == 0;
            row[3 * x] =
                grid ? 40 : static_cast<std::uint8_t>(x * 255 / (picture.Width() ? picture.Width() : 1));
            row[3 * x + 1] =
                grid ? 40 : static_cast<std::uint8_t>(y * 255 / (picture.Height() ? picture.Height() : 1));
            row[3 * x + 2] = grid ? 40 : static_cast<std::uint8_t>((x ^ y) & 0xFF);
        }
    }
}

} // namespace tarnwick::probe
