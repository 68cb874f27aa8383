// Release to PNG file with marks on the band, against the same band without, each as the program
// makes it. Unmarked: the 3840x2160 cut-out cut from a snapshot bitmap (one BitBlt into a new 24-bit
// section, as DesktopSnapshot::CutOut does) and written by WritePngFile to a new file. Marked: the
// band's picture the markup session keeps (MarkedBand), 100 marks of every tool drawn into it one by
// one as each is finished (not timed: that is while the user draws), taken over (MarkedBand::Take)
// and written the same way. The two kinds alternate, each to a file deleted before its write.
// Also timed: each mark's drawing as it is finished (MarkedBand::Added), the whole document drawn
// again as an undo does (MarkedBand::Rebuild), and a full Flatten of each tool's marks alone.
//
// Started with "memory" it draws the 1000 marks into the kept picture (and once more as an undo
// does) between files the bench driver makes, so the driver can read the process's resident
// high-water mark around it.
//
//   markup_release.exe <result file> <folder for the file> [passes] [per tool] [memory]
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capture/marked_band.h"
#include "capture/markup_canvas.h"
#include "imaging/png_writer.h"
#include "markup_scene.h"
#include "platform/handles.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Touch(const std::wstring& path) {
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

// Polls for a file the driver makes, a minute at most.
bool AwaitFile(const std::wstring& path) {
    for (int i = 0; i < 6000; ++i) {
        if (Exists(path))
            return true;
        ::Sleep(10);
    }
    return false;
}

// The scene's marks added one by one to a document and to the kept picture, as a session adds them
// when each is finished; each addition's drawing time into `times` when given.
bool AddOneByOne(const MarkupDocument& scene, MarkupDocument& document, MarkedBand& band,
                 const probe::Clock& clock, std::vector<long long>* times) {
    for (const Mark& mark : scene) {
        if (!document.Add(mark))
            return false;
        const long long start = clock.NowMicroseconds();
        band.Added(document);
        if (times)
            times->push_back(clock.NowMicroseconds() - start);
    }
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.size() < 2)
        return 2;
    probe::Results results(args[0]);
    const std::wstring file = args[1] + L"\\markup_release.png";
    const long passes = probe::ArgumentOr(args, 2, 7);
    const long perTool = probe::ArgumentOr(args, 3, 100);
    probe::Clock clock;

    // The snapshot: the pattern in a bitmap of the screen's format, as the overlay's is.
    DibSection pristine;
    if (!pristine.Create(kWidth, kHeight))
        return 1;
    probe::PaintPattern(pristine);
    WindowDC screenDC(::GetDesktopWindow());
    unique_hdc snapshot(::CreateCompatibleDC(screenDC.get()));
    unique_hbitmap bitmap(::CreateCompatibleBitmap(screenDC.get(), kWidth, kHeight));
    if (!snapshot || !bitmap)
        return 1;
    SelectObjectGuard select(snapshot.get(), bitmap.get());
    ::BitBlt(snapshot.get(), 0, 0, kWidth, kHeight, pristine.MemDC(), 0, 0, SRCCOPY);
    ::GdiFlush();
    const std::size_t bytes = static_cast<std::size_t>(pristine.BytesPerScanLine()) * kHeight;
    const PixelRect whole{0, 0, kWidth, kHeight};

    const MarkupDocument marks = probe::BuildScene(
        kWidth, kHeight, static_cast<int>(perTool),
        {MarkTool::Rectangle, MarkTool::Ellipse, MarkTool::Arrow, MarkTool::Line, MarkTool::Pen,
         MarkTool::Marker, MarkTool::Text, MarkTool::Step, MarkTool::Redact, MarkTool::Mosaic});
    results.Add("marks", static_cast<long long>(marks.Count()));
    MarkupCanvas canvas;

    // With "memory": the marks drawn into the kept picture between the driver's files, so it can
    // read the process's resident high-water mark around it (reset once "ready" is there, read
    // once "flattened" is). The picture itself is the cut-out every delivery holds: made before.
    if (args.size() > 4 && args[4] == L"memory") {
        pristine.Clear();
        MarkedBand band(canvas);
        MarkupDocument document(kWidth, kHeight);
        if (!band.Start(snapshot.get(), whole))
            return 1;
        if (!Touch(args[1] + L"\\ready") || !AwaitFile(args[1] + L"\\go"))
            return 1;
        const bool drawn = AddOneByOne(marks, document, band, clock, nullptr) && band.Rebuild(document);
        if (!Touch(args[1] + L"\\flattened") || !AwaitFile(args[1] + L"\\end"))
            return 1;
        return drawn && results.Write() ? 0 : 1;
    }
    // The canvas's first use loads it (fonts, scratch memory): not a sample.
    {
        DibSection picture;
        if (!picture.Create(kWidth, kHeight))
            return 1;
        std::memcpy(picture.Bits(), pristine.Bits(), bytes);
        if (!canvas.Flatten(picture, marks))
            return 1;
    }

    std::vector<long long> plain, marked, take, added, rebuild;
    for (long pass = 0; pass < passes; ++pass) {
        for (int kind = 0; kind < 2; ++kind) {
            MarkedBand band(canvas);
            MarkupDocument document(kWidth, kHeight);
            if (kind == 1) {
                if (!band.Start(snapshot.get(), whole) ||
                    !AddOneByOne(marks, document, band, clock, pass == 0 ? &added : nullptr))
                    return 1;
                if (pass == 0) {
                    const long long start = clock.NowMicroseconds();
                    if (!band.Rebuild(document))
                        return 1;
                    rebuild.push_back(clock.NowMicroseconds() - start);
                }
            }
            ::DeleteFileW(file.c_str());
            const long long start = clock.NowMicroseconds();
            DibSection picture;
            if (kind == 1) {
                if (!band.Take(picture))
                    return 1;
            } else if (!picture.Create(kWidth, kHeight) ||
                       !::BitBlt(picture.MemDC(), 0, 0, kWidth, kHeight, snapshot.get(), 0, 0, SRCCOPY)) {
                return 1;
            }
            ::GdiFlush();
            const long long ready = clock.NowMicroseconds();
            if (WritePngFile(picture, file, FileMode::CreateNew) != PngWriteResult::Written)
                return 1;
            const long long end = clock.NowMicroseconds();
            (kind == 1 ? marked : plain).push_back(end - start);
            if (kind == 1)
                take.push_back(ready - start);
        }
    }
    ::DeleteFileW(file.c_str());
    // Where a full flatten's time goes (the delivery without a kept picture, and an undo): each
    // tool's marks alone.
    DibSection picture;
    if (!picture.Create(kWidth, kHeight))
        return 1;
    std::vector<long long> flatten;
    for (long pass = 0; pass < 3; ++pass) {
        std::memcpy(picture.Bits(), pristine.Bits(), bytes);
        const long long start = clock.NowMicroseconds();
        canvas.Flatten(picture, marks);
        flatten.push_back(clock.NowMicroseconds() - start);
    }
    for (MarkTool tool : kMarkTools) {
        const MarkupDocument only = probe::BuildScene(kWidth, kHeight, static_cast<int>(perTool), {tool});
        std::vector<long long> times;
        for (long pass = 0; pass < 3; ++pass) {
            std::memcpy(picture.Bits(), pristine.Bits(), bytes);
            const long long start = clock.NowMicroseconds();
            canvas.Flatten(picture, only);
            times.push_back(clock.NowMicroseconds() - start);
        }
        const std::string key = std::string("flatten_tool_") + static_cast<char>(ToolLetter(tool)) + "_us";
        results.Add(key.c_str(), probe::Median(times));
    }
    std::sort(added.begin(), added.end());
    results.Add("added_median_us", probe::Median(added));
    results.Add("added_max_us", added.empty() ? 0 : added.back());
    results.AddSamples("plain_us", plain);
    results.AddSamples("marked_us", marked);
    results.AddSamples("take_us", take);
    results.AddSamples("flatten_us", flatten);
    results.AddSamples("rebuild_us", rebuild);
    return results.Write() ? 0 : 1;
}
