// The marks' rasteriser on its costliest live case: the arrow (or line) in progress drawn across a
// 3840x2160 picture of 32 bits a pixel and taken out again through its journal, as the live view
// does on every pointer move. Each case runs on the rasteriser as it is and on the one before its
// straight strokes got rows of their own (tests/imaging/outline_raster_reference.h), side by side
// in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/outline_raster.h"
#include "imaging/outline_raster_reference.h"

namespace tarnwick {
namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr MarkColor kRed{230, 40, 30};

// A bottom-up picture of 32 bits a pixel, as the kept marked band is.
struct Picture {
    std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4, 200);
    RasterTarget Target(PixelJournal* journal) {
        RasterTarget t;
        t.top = bits.data() + std::size_t{kWidth} * 4 * (kHeight - 1);
        t.width = kWidth;
        t.height = kHeight;
        t.stride = -std::ptrdiff_t{kWidth} * 4;
        t.pixelBytes = 4;
        t.journal = journal;
        return t;
    }
};

// The bench's arrow of bench/markup: near the bottom-left corner to near the top-right one, 3 px, with
// its head (as core/markup_geometry.cpp shapes it for that size).
struct Stroke {
    PointF from;
    PointF to;
    float width;
    bool head;
};

template <class Raster>
void Draw(benchmark::State& state, const Stroke& stroke) {
    Picture picture;
    PixelJournal journal;
    const RasterTarget target = picture.Target(&journal);
    Raster raster;
    const PixelRect clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        const PointF shaft[2] = {stroke.from, stroke.to};
        raster.AddStroke(shaft, stroke.width);
        if (stroke.head) {
            const PointF head[3] = {{stroke.to.x + 12.0f, stroke.to.y - 7.0f},
                                    {stroke.to.x - 9.0f, stroke.to.y - 3.0f},
                                    {stroke.to.x - 1.0f, stroke.to.y + 10.0f}};
            raster.AddPolygon(head);
        }
        benchmark::DoNotOptimize(raster.Fill(target, clip, {0.0f, 0.0f}, kRed, 255, InkBlend::Over));
        raster.Clear();
        journal.PutBack();
        benchmark::ClobberMemory();
    }
}

// The floor under a stroke: the same rows of the picture each kept by the journal and written for
// `across` pixels, with no coverage worked out, for a line of that slope.
void RowFloor(benchmark::State& state, const Stroke& stroke, int across) {
    Picture picture;
    PixelJournal journal;
    const RasterTarget target = picture.Target(&journal);
    const int top = static_cast<int>(std::min(stroke.from.y, stroke.to.y));
    const int bottom = static_cast<int>(std::max(stroke.from.y, stroke.to.y));
    const float slope = (stroke.to.x - stroke.from.x) / (stroke.to.y - stroke.from.y);
    for (auto _ : state) {
        for (int y = top; y < bottom; ++y) {
            const int x = static_cast<int>(stroke.from.x + (static_cast<float>(y) - stroke.from.y) * slope);
            target.WillChange(x, y, across);
            std::uint8_t* px = target.Pixel(x, y);
            for (int i = 0; i < across; ++i, px += 4)
                px[0] = px[1] = px[2] = 9;
        }
        journal.PutBack();
        benchmark::ClobberMemory();
    }
}

const Stroke kArrow{{40.5f, 2100.5f}, {3790.25f, 62.75f}, 3.0f, true};
const Stroke kSteepLine{{1000.5f, 20.5f}, {1300.5f, 2140.5f}, 3.0f, false};
const Stroke kWideLine{{40.5f, 2100.5f}, {3790.25f, 62.75f}, 12.0f, false};

void ArrowBefore(benchmark::State& s) {
    Draw<reference::OutlineRaster>(s, kArrow);
}
void ArrowNow(benchmark::State& s) {
    Draw<OutlineRaster>(s, kArrow);
}
void SteepLineBefore(benchmark::State& s) {
    Draw<reference::OutlineRaster>(s, kSteepLine);
}
void SteepLineNow(benchmark::State& s) {
    Draw<OutlineRaster>(s, kSteepLine);
}
void WideLineBefore(benchmark::State& s) {
    Draw<reference::OutlineRaster>(s, kWideLine);
}
void WideLineNow(benchmark::State& s) {
    Draw<OutlineRaster>(s, kWideLine);
}

void ArrowRowFloor(benchmark::State& s) {
    RowFloor(s, kArrow, 11);
}
void SteepLineRowFloor(benchmark::State& s) {
    RowFloor(s, kSteepLine, 5);
}

BENCHMARK(ArrowBefore)->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrowNow)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteepLineBefore)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteepLineNow)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideLineBefore)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideLineNow)->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrowRowFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteepLineRowFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarnwick

BENCHMARK_MAIN();
