// Release to PNG file with marks on the band, against the same band without: a 3840x2160 cut-out
// (a busy pattern) flattened with 100 marks of every tool (MarkupCanvas::Flatten) and written by
// WritePngFile to a new file, against WritePngFile of the same cut-out unmarked. The two kinds of
// sample alternate, each on a fresh copy of the cut-out, to a file deleted before its write. What
// the program does between the release and the cut-out (the snapshot's cut) is the same with marks
// or without, so it is left out of both.
//
// Started with "memory" it does one flatten only, between files the bench driver makes, so the
// driver can read the process's resident high-water mark around it.
//
//   markup_release.exe <result file> <folder for the file> [passes] [per tool] [memory]
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/markup_canvas.h"
#include "imaging/png_writer.h"
#include "markup_scene.h"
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

    DibSection pristine, picture;
    if (!pristine.Create(kWidth, kHeight) || !picture.Create(kWidth, kHeight))
        return 1;
    probe::PaintPattern(pristine);
    const std::size_t bytes = static_cast<std::size_t>(pristine.BytesPerScanLine()) * kHeight;
    const MarkupDocument marks = probe::BuildScene(
        kWidth, kHeight, static_cast<int>(perTool),
        {MarkTool::Rectangle, MarkTool::Ellipse, MarkTool::Arrow, MarkTool::Line, MarkTool::Pen,
         MarkTool::Marker, MarkTool::Text, MarkTool::Step, MarkTool::Redact, MarkTool::Mosaic});
    results.Add("marks", static_cast<long long>(marks.Count()));
    MarkupCanvas canvas;

    // With "memory": one flatten between the driver's files, so it can read the process's resident
    // high-water mark around it (reset once "ready" is there, read once "flattened" is).
    if (args.size() > 4 && args[4] == L"memory") {
        std::memcpy(picture.Bits(), pristine.Bits(), bytes);
        if (!Touch(args[1] + L"\\ready") || !AwaitFile(args[1] + L"\\go"))
            return 1;
        const bool flattened = canvas.Flatten(picture, marks);
        if (!Touch(args[1] + L"\\flattened") || !AwaitFile(args[1] + L"\\end"))
            return 1;
        return flattened && results.Write() ? 0 : 1;
    }
    // The first flatten loads the canvas (fonts, scratch memory): not a sample.
    std::memcpy(picture.Bits(), pristine.Bits(), bytes);
    if (!canvas.Flatten(picture, marks))
        return 1;

    std::vector<long long> plain, marked, flatten;
    for (long pass = 0; pass < passes; ++pass) {
        for (int kind = 0; kind < 2; ++kind) {
            std::memcpy(picture.Bits(), pristine.Bits(), bytes);
            ::DeleteFileW(file.c_str());
            const long long start = clock.NowMicroseconds();
            if (kind == 1 && !canvas.Flatten(picture, marks))
                return 1;
            const long long flattened = clock.NowMicroseconds();
            if (WritePngFile(picture, file, FileMode::CreateNew) != PngWriteResult::Written)
                return 1;
            const long long end = clock.NowMicroseconds();
            (kind == 1 ? marked : plain).push_back(end - start);
            if (kind == 1)
                flatten.push_back(flattened - start);
        }
    }
    ::DeleteFileW(file.c_str());
    // Where the flatten's time goes: each tool's marks alone.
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
    results.AddSamples("plain_us", plain);
    results.AddSamples("marked_us", marked);
    results.AddSamples("flatten_us", flatten);
    return results.Write() ? 0 : 1;
}
