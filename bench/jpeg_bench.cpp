// The JPEG writer measured against libjpeg-turbo's own fastest path on the same pixels, and the
// encoder settings it uses weighed against the alternatives on screenshot-like pictures.
//
// Run through bench/run, which prints the ratios; the figures are explained in bench/README.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <turbojpeg.h>

#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"
#include "support/heap_count.h"
#include "support/screenshot.h"

namespace {

using bench::ScreenshotOf;
using tarnwick::DibSection;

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

void SetPixelCounters(benchmark::State& state, const DibSection& dib, double bytes) {
    const double pixels = double(dib.Width()) * dib.Height();
    state.counters["MP/s"] =
        benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["KiB"] = bytes / 1024.0;
}

void BM_WriteJpegFile(benchmark::State& state) {
    DibSection& dib = ScreenshotOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
            tarnwick::WriteJpegFile(dib, path, kQuality, tarnwick::FileMode::CreateNew);
        failed = failed || r.result != tarnwick::JpegWriteResult::Written;
    }
    if (failed)
        state.SkipWithError("the writer reported a failure");

    // One more write, outside the timing, with the heap watched.
    std::filesystem::remove(path);
    heap::Arm();
    // Its result is not needed: the file's size below is read only to report it.
    (void)tarnwick::WriteJpegFile(dib, path, kQuality, tarnwick::FileMode::CreateNew);
    heap::Disarm();
    SetPixelCounters(state, dib, double(std::filesystem::file_size(path)));
    state.counters["heap_peak_KiB"] = double(heap::peak.load()) / 1024.0;
    state.counters["heap_allocs"] = double(heap::calls.load());
    state.counters["picture_KiB"] = double(dib.Header().biSizeImage) / 1024.0;
    std::filesystem::remove(path);
}

// libjpeg-turbo's best case on the same memory: TurboJPEG into a buffer allocated once, no file.
void BM_TurboJpegToMemory(benchmark::State& state) {
    DibSection& dib = ScreenshotOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int sampling = TurboSampling(tarnwick::kJpegSubsampling);
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC | TurboDctFlag(tarnwick::kJpegDct);
    tjhandle tj = tjInitCompress();
    const unsigned long capacity = tjBufSize(dib.Width(), dib.Height(), sampling);
    unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        size = capacity;
        if (tjCompress2(tj, dib.Bits(), dib.Width(), dib.BytesPerScanLine(), dib.Height(), TJPF_BGR, &buffer,
                        &size, sampling, kQuality, flags) != 0) {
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

Errors Compare(const DibSection& dib, const std::vector<unsigned char>& decoded) {
    const int w = dib.Width(), h = dib.Height();
    std::vector<std::uint8_t> isInk(static_cast<std::size_t>(w) * h, 0);
    auto source = [&](int x, int y) {
        return dib.Bits() + static_cast<std::ptrdiff_t>(h - 1 - y) * dib.BytesPerScanLine() + 3 * x;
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
    DibSection& dib = ScreenshotOf(1920, 1080);
    tjhandle tj = tjInitCompress();
    const unsigned long capacity = tjBufSize(dib.Width(), dib.Height(), sampling);
    unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        size = capacity;
        tjCompress2(tj, dib.Bits(), dib.Width(), dib.BytesPerScanLine(), dib.Height(), TJPF_BGR, &buffer,
                    &size, sampling, kQuality, flags);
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
