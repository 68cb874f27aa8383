// The drawing-layer comparison behind the markup's canvas: the same marks drawn antialiased into a
// 3840x2160 24-bit DIB section by FreeType's scan converter (the canvas, capture/markup_canvas.h) and
// by GDI+ through its flat API (gdiplus.dll loaded here, as the program would load it on first use).
//
// For each layer: the first use (load and first drawing: time, private bytes, modules), the median
// time of drawing the scene (50 marks of each line-drawing tool: rectangle, ellipse, arrow, line,
// pen, marker), and the antialiasing of one line: a 3-pixel line at a shallow angle over white, its
// ink summed against the line's true area, and how many of its pixels are partly covered (none
// means the layer did not antialias at all). With an output folder it also writes both scenes as
// PNG files, to be looked at.
//
//   markup_layers.exe <result file> [passes] [png folder]
#include <windows.h>

#include <psapi.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "capture/markup_canvas.h"
#include "core/markup_geometry.h"
#include "imaging/png_writer.h"
#include "markup_scene.h"
#include "platform/system_library.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

long long PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters);
    return static_cast<long long>(counters.PrivateUsage);
}

long long ModuleCount() {
    HMODULE modules[1024];
    DWORD needed = 0;
    ::EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &needed);
    return needed / sizeof(HMODULE);
}

// GDI+'s flat API, looked up by name (the types as gdiplusflat.h has them, reduced to what is used).
struct GpPointF {
    float x, y;
};
struct GdiplusStartupInput {
    UINT32 version = 1;
    void* debugCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
using GpStatus = int;
struct GdiPlus {
    GpStatus(WINAPI* Startup)(ULONG_PTR*, const GdiplusStartupInput*, void*) = nullptr;
    GpStatus(WINAPI* CreateFromHDC)(HDC, void**) = nullptr;
    GpStatus(WINAPI* DeleteGraphics)(void*) = nullptr;
    GpStatus(WINAPI* SetSmoothingMode)(void*, int) = nullptr;
    GpStatus(WINAPI* SetPixelOffsetMode)(void*, int) = nullptr;
    GpStatus(WINAPI* CreatePen1)(UINT32, float, int, void**) = nullptr;
    GpStatus(WINAPI* DeletePen)(void*) = nullptr;
    GpStatus(WINAPI* SetPenLineJoin)(void*, int) = nullptr;
    GpStatus(WINAPI* SetPenStartCap)(void*, int) = nullptr;
    GpStatus(WINAPI* SetPenEndCap)(void*, int) = nullptr;
    GpStatus(WINAPI* DrawLine)(void*, void*, float, float, float, float) = nullptr;
    GpStatus(WINAPI* DrawLines)(void*, void*, const GpPointF*, int) = nullptr;
    GpStatus(WINAPI* DrawRectangle)(void*, void*, float, float, float, float) = nullptr;
    GpStatus(WINAPI* DrawEllipse)(void*, void*, float, float, float, float) = nullptr;
    GpStatus(WINAPI* CreateSolidFill)(UINT32, void**) = nullptr;
    GpStatus(WINAPI* DeleteBrush)(void*) = nullptr;
    GpStatus(WINAPI* FillPolygon)(void*, void*, const GpPointF*, int, int) = nullptr;
    GpStatus(WINAPI* Flush)(void*, int) = nullptr;

    template <typename Fn>
    static bool Find(HMODULE dll, Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(dll, name)));
        return fn != nullptr;
    }
    bool Load() {
        HMODULE dll = LoadSystemLibrary(L"gdiplus.dll");
        if (!dll)
            return false;
        bool ok =
            Find(dll, Startup, "GdiplusStartup") && Find(dll, CreateFromHDC, "GdipCreateFromHDC") &&
            Find(dll, DeleteGraphics, "GdipDeleteGraphics") &&
            Find(dll, SetSmoothingMode, "GdipSetSmoothingMode") &&
            Find(dll, SetPixelOffsetMode, "GdipSetPixelOffsetMode") &&
            Find(dll, CreatePen1, "GdipCreatePen1") && Find(dll, DeletePen, "GdipDeletePen") &&
            Find(dll, SetPenLineJoin, "GdipSetPenLineJoin") &&
            Find(dll, SetPenStartCap, "GdipSetPenStartCap") && Find(dll, SetPenEndCap, "GdipSetPenEndCap") &&
            Find(dll, DrawLine, "GdipDrawLine") && Find(dll, DrawLines, "GdipDrawLines") &&
            Find(dll, DrawRectangle, "GdipDrawRectangle") && Find(dll, DrawEllipse, "GdipDrawEllipse") &&
            Find(dll, CreateSolidFill, "GdipCreateSolidFill") && Find(dll, DeleteBrush, "GdipDeleteBrush") &&
            Find(dll, FillPolygon, "GdipFillPolygon") && Find(dll, Flush, "GdipFlush");
        if (!ok)
            return false;
        GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Startup(&token, &input, nullptr) == 0;
    }
};

UINT32 Argb(MarkColor c, std::uint8_t alpha = 255) {
    return (static_cast<UINT32>(alpha) << 24) | (c.red << 16) | (c.green << 8) | c.blue;
}

// The marks as GDI+ draws them: the same geometry, pens with round joins and ends, the marker as a
// translucent pen (GDI+ has no multiplying blend).
bool DrawWithGdiPlus(const GdiPlus& gp, HDC dc, const MarkupDocument& document) {
    void* g = nullptr;
    if (gp.CreateFromHDC(dc, &g) != 0)
        return false;
    gp.SetSmoothingMode(g, 4 /* SmoothingModeAntiAlias */);
    gp.SetPixelOffsetMode(g, 4 /* PixelOffsetModeHalf: pixel centres at .5, as the canvas has them */);
    for (const Mark& mark : document) {
        void* pen = nullptr;
        const bool marker = mark.tool == MarkTool::Marker;
        gp.CreatePen1(Argb(mark.color, marker ? 110 : 255), static_cast<float>(mark.size), 2 /* UnitPixel */,
                      &pen);
        gp.SetPenLineJoin(pen, 2 /* LineJoinRound */);
        gp.SetPenStartCap(pen, 2 /* LineCapRound */);
        gp.SetPenEndCap(pen, 2);
        const PixelRect box = MarkBox(mark);
        const float w = static_cast<float>(mark.size);
        switch (mark.tool) {
        case MarkTool::Rectangle:
            gp.DrawRectangle(g, pen, box.left + w / 2, box.top + w / 2, box.Width() - w, box.Height() - w);
            break;
        case MarkTool::Ellipse:
            gp.DrawEllipse(g, pen, box.left + w / 2, box.top + w / 2, box.Width() - w, box.Height() - w);
            break;
        case MarkTool::Arrow: {
            const ArrowShape a = ArrowGeometry(mark);
            gp.DrawLine(g, pen, a.shaftStart.x, a.shaftStart.y, a.shaftEnd.x, a.shaftEnd.y);
            void* brush = nullptr;
            gp.CreateSolidFill(Argb(mark.color), &brush);
            const GpPointF head[3] = {
                {a.head[0].x, a.head[0].y}, {a.head[1].x, a.head[1].y}, {a.head[2].x, a.head[2].y}};
            gp.FillPolygon(g, brush, head, 3, 0);
            gp.DeleteBrush(brush);
            break;
        }
        default: {
            std::vector<GpPointF> points;
            for (const PixelPoint& p : mark.points)
                points.push_back({p.x + 0.5f, p.y + 0.5f});
            gp.DrawLines(g, pen, points.data(), static_cast<int>(points.size()));
            break;
        }
        }
        gp.DeletePen(pen);
    }
    gp.Flush(g, 1 /* FlushIntentionSync */);
    gp.DeleteGraphics(g);
    ::GdiFlush();
    return true;
}

// The ink of the test line over white: its sum in pixels, and the pixels partly covered.
struct LineInk {
    double ink = 0;
    long long partial = 0;
};
LineInk InkOf(const DibSection& picture) {
    LineInk result;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row =
            picture.Bits() + static_cast<std::ptrdiff_t>(y) * picture.BytesPerScanLine();
        for (int x = 0; x < picture.Width(); ++x) {
            const int v = row[3 * x + 1];
            result.ink += (255 - v) / 255.0;
            result.partial += (v > 8 && v < 247) ? 1 : 0;
        }
    }
    return result;
}

void FillWhite(DibSection& picture) {
    std::memset(picture.Bits(), 255, static_cast<std::size_t>(picture.BytesPerScanLine()) * picture.Height());
}

MarkupDocument TestLine() {
    MarkupDocument line(700, 120);
    MarkStyle style{6, 3};
    Mark mark = StartMark(MarkTool::Line, style, 96, {20, 20});
    DragMarkTo(mark, {620, 80});
    line.Add(mark);
    return line;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.empty())
        return 2;
    probe::Results results(args[0]);
    const long passes = probe::ArgumentOr(args, 1, 5);
    const std::wstring pngFolder = args.size() > 2 ? args[2] : L"";
    probe::Clock clock;

    DibSection pristine;
    DibSection picture;
    if (!pristine.Create(kWidth, kHeight) || !picture.Create(kWidth, kHeight))
        return 1;
    probe::PaintPattern(pristine);
    const std::size_t bytes = static_cast<std::size_t>(pristine.BytesPerScanLine()) * kHeight;
    const MarkupDocument scene = probe::BuildScene(kWidth, kHeight, 50, probe::kVectorTools);
    results.Add("marks", static_cast<long long>(scene.Count()));

    // First uses, the canvas's before GDI+'s: each figure is what that layer alone adds.
    MarkupCanvas canvas;
    GdiPlus gp;
    DibSection small;
    small.Create(64, 64);
    MarkupDocument one(64, 64);
    {
        Mark m = StartMark(MarkTool::Line, {0, 3}, 96, {4, 4});
        DragMarkTo(m, {60, 50});
        one.Add(m);
    }
    long long before = PrivateBytes(), modules = ModuleCount(), start = clock.NowMicroseconds();
    canvas.Flatten(small, one);
    results.Add("canvas_first_use_us", clock.NowMicroseconds() - start);
    results.Add("canvas_first_use_private_bytes", PrivateBytes() - before);
    results.Add("canvas_first_use_modules", ModuleCount() - modules);
    before = PrivateBytes(), modules = ModuleCount(), start = clock.NowMicroseconds();
    const bool gdiplus = gp.Load() && DrawWithGdiPlus(gp, small.MemDC(), one);
    results.Add("gdiplus_loaded", gdiplus ? 1 : 0);
    results.Add("gdiplus_first_use_us", clock.NowMicroseconds() - start);
    results.Add("gdiplus_first_use_private_bytes", PrivateBytes() - before);
    results.Add("gdiplus_first_use_modules", ModuleCount() - modules);

    std::vector<long long> ours, theirs;
    for (long pass = 0; pass < passes; ++pass) {
        std::memcpy(picture.Bits(), pristine.Bits(), bytes);
        start = clock.NowMicroseconds();
        canvas.Flatten(picture, scene);
        ours.push_back(clock.NowMicroseconds() - start);
        if (pass == 0 && !pngFolder.empty())
            WritePngFile(picture, pngFolder + L"\\layer_ftgrays.png", FileMode::Replace);
        if (!gdiplus)
            continue;
        std::memcpy(picture.Bits(), pristine.Bits(), bytes);
        start = clock.NowMicroseconds();
        DrawWithGdiPlus(gp, picture.MemDC(), scene);
        theirs.push_back(clock.NowMicroseconds() - start);
        if (pass == 0 && !pngFolder.empty())
            WritePngFile(picture, pngFolder + L"\\layer_gdiplus.png", FileMode::Replace);
    }
    results.AddSamples("canvas_scene_us", ours);
    // Per tool, for finding where the time goes.
    for (MarkTool tool : probe::kVectorTools) {
        const MarkupDocument only = probe::BuildScene(kWidth, kHeight, 50, {tool});
        std::vector<long long> times;
        for (long pass = 0; pass < passes; ++pass) {
            std::memcpy(picture.Bits(), pristine.Bits(), bytes);
            start = clock.NowMicroseconds();
            canvas.Flatten(picture, only);
            times.push_back(clock.NowMicroseconds() - start);
        }
        const std::string key = std::string("canvas_tool_") + static_cast<char>(ToolLetter(tool)) + "_us";
        results.Add(key.c_str(), probe::Median(times));
    }
    if (gdiplus)
        results.AddSamples("gdiplus_scene_us", theirs);

    // The line's true area: 600 x 60 pixels long, 3 wide, with round ends (a circle in all).
    const double length = std::hypot(600.0, 60.0);
    results.Add("line_true_ink_centi",
                static_cast<long long>(std::lround((length * 3 + 3.14159265 * 2.25) * 100)));
    DibSection white;
    white.Create(700, 120);
    const MarkupDocument line = TestLine();
    FillWhite(white);
    canvas.Flatten(white, line);
    LineInk ink = InkOf(white);
    results.Add("canvas_line_ink_centi", static_cast<long long>(std::lround(ink.ink * 100)));
    results.Add("canvas_line_partial_pixels", ink.partial);
    if (!pngFolder.empty())
        WritePngFile(white, pngFolder + L"\\line_ftgrays.png", FileMode::Replace);
    if (gdiplus) {
        FillWhite(white);
        DrawWithGdiPlus(gp, white.MemDC(), line);
        ink = InkOf(white);
        results.Add("gdiplus_line_ink_centi", static_cast<long long>(std::lround(ink.ink * 100)));
        results.Add("gdiplus_line_partial_pixels", ink.partial);
        if (!pngFolder.empty())
            WritePngFile(white, pngFolder + L"\\line_gdiplus.png", FileMode::Replace);
    }
    return results.Write() ? 0 : 1;
}
