// The JPEG writer measured against libjpeg-turbo's own fastest path on the same pixels, and the
// encoder settings it uses weighed against the alternatives on screenshot-like pictures.
//
// Run through bench/run, which prints the ratios; the figures are explained in bench/README.md.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <turbojpeg.h>

#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"

// ---- heap accounting --------------------------------------------------------------------------
// Every malloc-family call of the process comes through here (libjpeg allocates with malloc), so
// the peak growth of the heap during one write can be read off exactly. Counting is armed only
// around the call being measured.
namespace heap {
std::atomic<bool> armed{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};
std::atomic<long long> calls{0};

void Count(long long delta) {
    if (!armed.load(std::memory_order_relaxed))
        return;
    if (delta > 0)
        calls.fetch_add(1, std::memory_order_relaxed);
    const long long now = live.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

void Arm() {
    live = 0;
    peak = 0;
    calls = 0;
    armed = true;
}
void Disarm() {
    armed = false;
}
} // namespace heap

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
    void* p = __libc_malloc(n);
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* realloc(void* old, std::size_t n) noexcept {
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)) - before);
    else if (n == 0)
        heap::Count(-before);
    return p;
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    void* p = __libc_memalign(alignment, n);
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    return memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    if (p)
        heap::Count(-static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
}

namespace {

using tarnwick::cDIBSection;

// ---- screenshot-like pictures -----------------------------------------------------------------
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
    explicit Canvas(cDIBSection& dib) : dib_(dib) {}
    int width() const { return dib_.Width(); }
    int height() const { return dib_.Height(); }
    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return;
        std::uint8_t* p = dib_.DIBSectionBitsPtr() +
                          static_cast<std::ptrdiff_t>(height() - 1 - y) * dib_.BytesPerScanLine() + 3 * x;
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
    cDIBSection& dib_;
};

// A desktop: wallpaper, a taskbar, an editor window full of text, a browser-like window with a
// photograph and text, in proportions that stay the same at every size.
void PaintScreenshot(cDIBSection& dib) {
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

cDIBSection& ScreenshotOf(int width, int height) {
    // Made once per size and kept: painting a 4K picture costs more than encoding it.
    static std::vector<std::unique_ptr<cDIBSection>> made;
    for (auto& d : made)
        if (d->Width() == width && d->Height() == height)
            return *d;
    auto dib = std::make_unique<cDIBSection>();
    if (!dib->Create(width, height))
        std::abort();
    PaintScreenshot(*dib);
    made.push_back(std::move(dib));
    return *made.back();
}

// ---- the writer and its reference --------------------------------------------------------------
constexpr int kQuality = 90;

int TurboSampling(tarnwick::ChromaSubsampling s) {
    switch (s) {
    case tarnwick::ChromaSubsampling::Full444:
        return TJSAMP_444;
    case tarnwick::ChromaSubsampling::Horizontal422:
        return TJSAMP_422;
    case tarnwick::ChromaSubsampling::Both420:
        return TJSAMP_420;
    }
    return TJSAMP_444;
}

int TurboDctFlag(tarnwick::DctMethod d) {
    return d == tarnwick::DctMethod::Fast ? TJFLAG_FASTDCT : TJFLAG_ACCURATEDCT;
}

std::wstring ScratchFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarnwick-bench-" + std::to_string(::getpid()) + ".jpg");
    return path.wstring();
}

void SetPixelCounters(benchmark::State& state, const cDIBSection& dib, double bytes) {
    const double pixels = double(dib.Width()) * dib.Height();
    state.counters["MP/s"] =
        benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["KiB"] = bytes / 1024.0;
}

void BM_WriteJpegFile(benchmark::State& state) {
    cDIBSection& dib = ScreenshotOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::wstring path = ScratchFile();
    bool failed = false;
    // Each write makes a new file, as a capture saved to the desktop does; the previous one is
    // removed outside the timing. (Rewriting one file in place would also time the file system
    // freeing the old file's blocks, which no capture pays.)
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        const tarnwick::JpegWriteOutcome r =
            tarnwick::WriteJpegFile(dib, path, kQuality, tarnwick::JpegFileMode::CreateNew);
        failed = failed || r.result != tarnwick::JpegWriteResult::Written;
    }
    if (failed)
        state.SkipWithError("the writer reported a failure");

    // One more write, outside the timing, with the heap watched.
    std::filesystem::remove(path);
    heap::Arm();
    // Its result is not needed: the file's size below is read only to report it.
    (void)tarnwick::WriteJpegFile(dib, path, kQuality, tarnwick::JpegFileMode::CreateNew);
    heap::Disarm();
    SetPixelCounters(state, dib, double(std::filesystem::file_size(path)));
    state.counters["heap_peak_KiB"] = double(heap::peak.load()) / 1024.0;
    state.counters["heap_allocs"] = double(heap::calls.load());
    state.counters["picture_KiB"] = double(dib.Header().biSizeImage) / 1024.0;
    std::filesystem::remove(path);
}

// libjpeg-turbo's best case on the same memory: TurboJPEG into a buffer allocated once, no file.
void BM_TurboJpegToMemory(benchmark::State& state) {
    cDIBSection& dib = ScreenshotOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int sampling = TurboSampling(tarnwick::kJpegSubsampling);
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC | TurboDctFlag(tarnwick::kJpegDct);
    tjhandle tj = tjInitCompress();
    const unsigned long capacity = tjBufSize(dib.Width(), dib.Height(), sampling);
    unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        size = capacity;
        if (tjCompress2(tj, dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(), dib.Height(),
                        TJPF_BGR, &buffer, &size, sampling, kQuality, flags) != 0) {
            state.SkipWithError(tjGetErrorStr2(tj));
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    SetPixelCounters(state, dib, double(size));
    tjFree(buffer);
    tjDestroy(tj);
}

// ---- the choice of settings ---------------------------------------------------------------------
struct Errors {
    double all = 0;  // mean absolute error per channel, whole picture
    double text = 0; // the same over the pixels within 2 of a text stroke
    double psnr = 0;
};

Errors Compare(const cDIBSection& dib, const std::vector<unsigned char>& decoded) {
    const int w = dib.Width(), h = dib.Height();
    std::vector<std::uint8_t> isInk(static_cast<std::size_t>(w) * h, 0);
    auto source = [&](int x, int y) {
        return dib.DIBSectionBitsPtr() + static_cast<std::ptrdiff_t>(h - 1 - y) * dib.BytesPerScanLine() +
               3 * x;
    };
    // Text strokes: pixels that differ sharply from their left neighbour on a flat background.
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            const std::uint8_t *a = source(x, y), *b = source(x - 1, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 150)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            isInk[static_cast<std::size_t>(y + dy) * w + x + dx] = 1;
        }
    double sum = 0, sumSq = 0, inkSum = 0, inkCount = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = source(x, y);
            const unsigned char* d = &decoded[(static_cast<std::size_t>(y) * w + x) * 3];
            double e = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const double diff = double(s[ch]) - double(d[ch]);
                e += std::abs(diff);
                sumSq += diff * diff;
            }
            sum += e;
            if (isInk[static_cast<std::size_t>(y) * w + x]) {
                inkSum += e;
                inkCount += 3;
            }
        }
    const double n = 3.0 * w * h;
    return {sum / n, inkCount > 0 ? inkSum / inkCount : 0, 10 * std::log10(255.0 * 255.0 / (sumSq / n))};
}

// Arguments: subsampling (0 4:4:4, 1 4:2:2, 2 4:2:0), DCT (0 accurate, 1 fast).
void BM_Settings(benchmark::State& state) {
    static constexpr tarnwick::ChromaSubsampling kSamplings[] = {tarnwick::ChromaSubsampling::Full444,
                                                                 tarnwick::ChromaSubsampling::Horizontal422,
                                                                 tarnwick::ChromaSubsampling::Both420};
    const int sampling = TurboSampling(kSamplings[state.range(0)]);
    const int flags =
        TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC |
        TurboDctFlag(state.range(1) ? tarnwick::DctMethod::Fast : tarnwick::DctMethod::Accurate);
    cDIBSection& dib = ScreenshotOf(1920, 1080);
    tjhandle tj = tjInitCompress();
    const unsigned long capacity = tjBufSize(dib.Width(), dib.Height(), sampling);
    unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        size = capacity;
        tjCompress2(tj, dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(), dib.Height(), TJPF_BGR,
                    &buffer, &size, sampling, kQuality, flags);
        benchmark::DoNotOptimize(buffer);
    }
    tjhandle dec = tjInitDecompress();
    std::vector<unsigned char> decoded(static_cast<std::size_t>(dib.Width()) * dib.Height() * 3);
    tjDecompress2(dec, buffer, size, decoded.data(), dib.Width(), dib.Width() * 3, dib.Height(), TJPF_BGR, 0);
    tjDestroy(dec);
    const Errors e = Compare(dib, decoded);
    SetPixelCounters(state, dib, double(size));
    state.counters["err_all"] = e.all;
    state.counters["err_text"] = e.text;
    state.counters["psnr_dB"] = e.psnr;
    tjFree(buffer);
    tjDestroy(tj);
}

} // namespace

BENCHMARK(BM_WriteJpegFile)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({1920, 4320})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TurboJpegToMemory)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Settings)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"sampling", "fast_dct"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
