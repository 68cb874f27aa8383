#pragma once
// Shared pieces of the capture tests under Wine: recorders and fakes for the services, a private
// temporary folder, pixel access to bitmaps, the clipboard and JPEG files, and a window that puts a
// known pattern on the screen.
#include <windows.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/overlay_control.h"
#include "imaging/dib_section.h"
#include "imaging/imaging_support.h"
#include "platform/bitmap_header.h"
#include "platform/handles.h"
#include "platform/window.h"
#include "services/clipboard.h"
#include "services/file_system.h"
#include "services/message_pump.h"
#include "services/printer.h"
#include "services/shell_folders.h"
#include "win/support/service_fakes.h"

namespace tarnwick::capture_test {

// A picture as top-down 0x00RRGGBB values.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

inline std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           static_cast<std::uint32_t>(b & 0xFF);
}

// ---- services ------------------------------------------------------------------------------------

using fakes::EventLog;
using fakes::FakeApplication;
using fakes::RecordingMessageBox;
using fakes::ShownMessage;

class FakeShellFolders final : public IShellFolders {
  public:
    std::optional<std::wstring> DesktopFolder() override {
        ++calls;
        return answer;
    }
    std::optional<std::wstring> answer;
    int calls = 0;
};

// Dispatches what is queued, as the program's message processing does.
class QueuePump final : public IMessagePump {
  public:
    void ProcessPending() override {
        ++calls;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    int calls = 0;
};

inline void PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    QueuePump pump;
    while (!done() && ::GetTickCount64() < deadline) {
        pump.ProcessPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

class RecordingClipboard final : public IClipboard {
  public:
    explicit RecordingClipboard(EventLog* log = nullptr) : log_(log) {}
    bool SetPicture(const DibSection& picture) override;
    bool SetText(std::wstring_view text) override {
        if (log_)
            log_->push_back("clipboard text");
        texts.emplace_back(text);
        return setResult;
    }
    bool setResult = true;
    std::vector<Pixels> set;
    std::vector<std::wstring> texts;

  private:
    EventLog* log_;
};

class RecordingPrinter final : public IPrinter {
  public:
    explicit RecordingPrinter(EventLog* log = nullptr) : log_(log) {}
    bool SetScaleModePixels() override {
        Log("scale");
        return scaleResult;
    }
    bool PaintPicture(HBITMAP picture, int x, int y) override;
    bool EndDoc() override {
        Log("enddoc");
        return endDocResult;
    }
    std::wstring Name() const override { return scaleResult ? name : std::wstring(); }
    std::wstring name = L"Test Printer";
    bool scaleResult = true;
    bool paintResult = true;
    bool endDocResult = true;
    struct Drawn {
        int x, y;
        std::vector<std::uint32_t> rgb;
        int width, height;
    };
    std::vector<Drawn> drawn;

  private:
    void Log(const char* what) {
        if (log_)
            log_->push_back(what);
    }
    EventLog* log_;
};

// The real file system, with the answers of FindEntry and Delete open to a test, and every call logged.
class LoggingFileSystem final : public IFileSystem {
  public:
    explicit LoggingFileSystem(IFileSystem& real, EventLog* log = nullptr) : real_(real), log_(log) {}
    std::wstring EntryName(const std::wstring& path) override {
        entryLookups.push_back(path);
        if (hideFromFirstLookup && path == *hideFromFirstLookup) {
            hideFromFirstLookup.reset();
            return {};
        }
        return hideEverything ? std::wstring{} : real_.EntryName(path);
    }
    std::optional<std::wstring> FindEntry(const std::wstring& path) override {
        if (log_)
            log_->push_back("dir");
        if (dirFails)
            return std::nullopt;
        return real_.FindEntry(path);
    }
    bool Delete(const std::wstring& path) override {
        if (log_)
            log_->push_back("kill");
        if (killFails)
            return false;
        return real_.Delete(path);
    }
    bool IsFolder(const std::wstring& path) override { return real_.IsFolder(path); }
    std::vector<std::wstring> entryLookups;
    // The look-up misses this path once, as if the file appeared just after it.
    std::optional<std::wstring> hideFromFirstLookup;
    bool hideEverything = false;
    bool dirFails = false;
    bool killFails = false;

  private:
    IFileSystem& real_;
    EventLog* log_;
};

// ---- files ---------------------------------------------------------------------------------------

// A fresh folder under the user's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        static int counter = 0;
        for (;;) {
            path_ = std::wstring(base) + L"tarnwick-capture-" + std::to_wstring(::GetCurrentProcessId()) +
                    L"-" + std::to_wstring(++counter);
            if (::CreateDirectoryW(path_.c_str(), nullptr))
                break;
        }
    }
    ~TempFolder() { RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((dir + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring full = dir + L"\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(full);
                } else {
                    ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileW(full.c_str());
                }
            } while (::FindNextFileW(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryW(dir.c_str());
    }

  private:
    std::wstring path_;
};

// The names of the files (not the folders) in `dir`, sorted.
inline std::vector<std::wstring> FileNamesIn(const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

inline bool FileExists(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path) {
    std::vector<std::uint8_t> bytes;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size()))
        bytes.clear();
    ::CloseHandle(h);
    return bytes;
}

inline bool WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok =
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    ::CloseHandle(h);
    return ok;
}

// ---- pixels --------------------------------------------------------------------------------------

// Every pixel of the screen pattern is different from its neighbours, so a crop one pixel off is
// caught.
inline std::uint32_t PatternAt(int x, int y) {
    return Rgb(x * 3 + y, y * 5 + (x >> 6), (x ^ y) * 7);
}

inline Pixels ReadBitmap(HBITMAP bitmap) {
    Pixels out;
    BITMAP bm{};
    if (!bitmap || ::GetObjectW(bitmap, sizeof bm, &bm) != sizeof bm)
        return out;
    BITMAPINFO bi{};
    bi.bmiHeader = TopDown32BitHeader(bm.bmWidth, std::abs(bm.bmHeight));
    out.width = bm.bmWidth;
    out.height = std::abs(bm.bmHeight);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height);
    WindowDC screen(nullptr);
    const int lines = ::GetDIBits(screen.get(), bitmap, 0, out.height, out.rgb.data(), &bi, DIB_RGB_COLORS);
    if (lines != out.height)
        return {};
    for (auto& p : out.rgb)
        p &= 0xFFFFFF;
    return out;
}

// A device-dependent bitmap (like the overlay's cut-out) holding the given picture.
inline unique_hbitmap MakeBitmap(int width, int height,
                                 const std::function<std::uint32_t(int, int)>& colour) {
    std::vector<std::uint32_t> rows(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[static_cast<size_t>(y) * width + x] = colour(x, y);
    BITMAPINFO bi{};
    bi.bmiHeader = TopDown32BitHeader(width, height);
    WindowDC screen(nullptr);
    unique_hbitmap bmp(::CreateCompatibleBitmap(screen.get(), width, height));
    ::SetDIBits(screen.get(), bmp.get(), 0, height, rows.data(), &bi, DIB_RGB_COLORS);
    return bmp;
}

// The pixels of DIB rows as a program reading a CF_DIB would take them: 24 or 32 bits a pixel,
// bottom-up for a positive height, top-down for a negative one, rows padded to 4 bytes.
inline Pixels DecodeDibRows(const std::uint8_t* base, int width, int signedHeight, int bitCount) {
    Pixels p;
    p.width = width;
    p.height = std::abs(signedHeight);
    const int bytes = bitCount / 8;
    const size_t stride = (static_cast<size_t>(p.width) * bytes + 3) & ~size_t{3};
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const int row = signedHeight > 0 ? p.height - 1 - y : y;
        const std::uint8_t* src = base + stride * row;
        for (int x = 0; x < p.width; ++x)
            p.rgb[static_cast<size_t>(y) * p.width + x] =
                Rgb(src[x * bytes + 2], src[x * bytes + 1], src[x * bytes]);
    }
    return p;
}

// The picture in a section's memory, read in place as the encoder reads it.
inline Pixels ReadSection(const DibSection& dib) {
    if (!dib.Bits())
        return {};
    ::GdiFlush();
    return DecodeDibRows(dib.Bits(), dib.Width(), dib.Height(), 24);
}

// A section holding the given picture, as the overlay's cut-out hands it to the delivery.
inline DibSection MakeSection(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
    unique_hbitmap source = MakeBitmap(width, height, colour);
    DibSection dib;
    dib.CopyFromBitmap(source.get());
    return dib;
}

// The clipboard's CF_DIB, as any program pasting a picture would read it.
inline std::optional<Pixels> ReadClipboardDib() {
    std::optional<Pixels> result;
    if (!::OpenClipboard(nullptr))
        return result;
    if (HANDLE h = ::GetClipboardData(CF_DIB)) {
        const auto* head = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(h));
        if (head && (head->biBitCount == 24 || head->biBitCount == 32) &&
            (head->biCompression == BI_RGB || head->biCompression == BI_BITFIELDS)) {
            const auto* base = reinterpret_cast<const std::uint8_t*>(head) + head->biSize +
                               (head->biCompression == BI_BITFIELDS ? 12 : 0) + head->biClrUsed * 4;
            result = DecodeDibRows(base, head->biWidth, head->biHeight, head->biBitCount);
        }
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    return result;
}

// The PNG file at the start of `size` bytes of memory, up to its end chunk: clipboard memory may be
// larger than the file. Empty when it holds no whole PNG.
inline std::vector<std::uint8_t> PngFileIn(const std::uint8_t* data, std::size_t size) {
    const auto big = [](const std::uint8_t* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    for (std::size_t at = 8; data && at + 12 <= size;) {
        const std::size_t next = at + 12 + big(data + at);
        if (next > size)
            break;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return std::vector<std::uint8_t>(data, data + next);
        at = next;
    }
    return {};
}

// The bytes of the file under the clipboard's registered "PNG" format, as a program pasting a PNG
// reads them (asking makes the owner render it). Empty when there is no such format or it holds no
// whole PNG.
inline std::vector<std::uint8_t> ReadClipboardPng() {
    std::vector<std::uint8_t> bytes;
    const UINT png = ::RegisterClipboardFormatW(L"PNG");
    if (!::OpenClipboard(nullptr))
        return bytes;
    if (HANDLE h = ::GetClipboardData(png)) {
        if (const auto* data = static_cast<const std::uint8_t*>(::GlobalLock(h))) {
            bytes = PngFileIn(data, ::GlobalSize(h));
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    return bytes;
}

// The clipboard's formats in the order it offers them.
inline std::vector<UINT> ClipboardFormats() {
    std::vector<UINT> formats;
    if (!::OpenClipboard(nullptr))
        return formats;
    for (UINT f = ::EnumClipboardFormats(0); f != 0; f = ::EnumClipboardFormats(f))
        formats.push_back(f);
    ::CloseClipboard();
    return formats;
}

inline bool ClipboardHasPicture() {
    return ::IsClipboardFormatAvailable(CF_BITMAP) || ::IsClipboardFormatAvailable(CF_DIB);
}

// Text copied by someone who is not the clipboard's owner (a window of no program of ours): what
// was on the clipboard is destroyed, as when another program copies.
inline bool PutClipboardText(const std::wstring& text) {
    if (!::OpenClipboard(nullptr))
        return false;
    bool put = false;
    if (::EmptyClipboard()) {
        unique_hglobal memory(::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
        if (void* out = memory ? ::GlobalLock(memory.get()) : nullptr) {
            std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            ::GlobalUnlock(memory.get());
            put = ::SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr;
            if (put) [[maybe_unused]]
                HGLOBAL handedOver = memory.release();
        }
    }
    ::CloseClipboard();
    return put;
}

inline std::wstring ReadClipboardText() {
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(::GlobalLock(h))) {
            text = p;
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    return text;
}

inline void EmptyTheClipboard() {
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
}

// A JPEG file decoded with libjpeg-turbo's own API, independently of the program's reader.
inline std::optional<Pixels> DecodeJpegFile(const std::wstring& path) {
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (bytes.empty())
        return std::nullopt;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    std::optional<Pixels> result;
    if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub,
                            &space) == 0) {
        std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        if (tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), rgb.data(), w, 0, h,
                          TJPF_RGB, 0) == 0) {
            Pixels p;
            p.width = w;
            p.height = h;
            p.rgb.resize(static_cast<size_t>(w) * h);
            for (size_t i = 0; i < p.rgb.size(); ++i)
                p.rgb[i] = Rgb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
            result = std::move(p);
        }
    }
    tjDestroy(tj);
    return result;
}

// A PNG file decoded by the imaging tests' plain decoder (every CRC checked, libdeflate's own
// inflater, the filters undone), not by the program's code; nullopt when it is no valid 24-bit PNG.
inline std::optional<Pixels> DecodePngBytes(const std::vector<std::uint8_t>& png) {
    const test::Picture picture = test::DecodePngPlain(png);
    if (picture.width == 0)
        return std::nullopt;
    Pixels p;
    p.width = picture.width;
    p.height = picture.height;
    p.rgb.reserve(picture.pixels.size());
    for (const test::Bgr& c : picture.pixels)
        p.rgb.push_back(Rgb(c.r, c.g, c.b));
    return p;
}

inline std::optional<Pixels> DecodePngFile(const std::wstring& path) {
    return DecodePngBytes(ReadWholeFile(path));
}

// The largest difference of one colour channel between two pixels.
inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}

// ---- the screen ----------------------------------------------------------------------------------

// A borderless topmost window showing PatternAt (or the given colours, by screen pixel) over the
// given screen rectangle, shown and painted by the time the constructor returns (or `ok` is false).
class PatternWindow final : public Window {
  public:
    explicit PatternWindow(RECT where, std::function<std::uint32_t(int, int)> colour = PatternAt)
        : where_(where), colour_(std::move(colour)) {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        RegisterWindowClass(instance, L"TarnwickTestPattern", 0, nullptr, nullptr, nullptr);
        const int w = where.right - where.left, h = where.bottom - where.top;
        pixels_.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels_[static_cast<size_t>(y) * w + x] = colour_(where.left + x, where.top + y);
        if (!CreateWindowObject(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"TarnwickTestPattern", L"", WS_POPUP,
                                where.left, where.top, w, h, nullptr, nullptr, instance))
            return;
        ::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
        ok = WaitOnScreen();
    }
    ~PatternWindow() override { Destroy(); }

    // Repaints and waits until the screen's own pixels show the pattern on a grid over the whole
    // window: Wine hands window contents to the X server asynchronously, and a window that another
    // one uncovered is only repainted once its exposure has been processed.
    bool WaitOnScreen() {
        ::InvalidateRect(hwnd(), nullptr, FALSE);
        ::UpdateWindow(hwnd());
        const auto onScreen = [this] {
            WindowDC screen(nullptr);
            for (int i = 0; i <= 8; ++i) {
                for (int j = 0; j <= 8; ++j) {
                    const int x = where_.left + (where_.right - where_.left - 1) * i / 8;
                    const int y = where_.top + (where_.bottom - where_.top - 1) * j / 8;
                    const COLORREF c = ::GetPixel(screen.get(), x, y);
                    if (Rgb(GetRValue(c), GetGValue(c), GetBValue(c)) != colour_(x, y))
                        return false;
                }
            }
            return true;
        };
        PumpUntil(onScreen);
        return onScreen();
    }

    bool ok = false;

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_ERASEBKGND)
            return 1;
        if (msg == WM_PAINT) {
            PaintDC paint(hwnd());
            BITMAPINFO bi{};
            const int w = where_.right - where_.left, h = where_.bottom - where_.top;
            bi.bmiHeader = TopDown32BitHeader(w, h);
            ::SetDIBitsToDevice(paint.get(), 0, 0, w, h, 0, 0, 0, h, pixels_.data(), &bi, DIB_RGB_COLORS);
            return 0;
        }
        return Window::HandleMessage(msg, wParam, lParam);
    }

  private:
    RECT where_;
    std::function<std::uint32_t(int, int)> colour_;
    std::vector<std::uint32_t> pixels_;
};

// ---- fakes that read pixels ----------------------------------------------------------------------

inline bool RecordingClipboard::SetPicture(const DibSection& picture) {
    if (log_)
        log_->push_back("clipboard set");
    if (setResult)
        set.push_back(ReadSection(picture));
    return setResult;
}

inline bool RecordingPrinter::PaintPicture(HBITMAP picture, int x, int y) {
    Log("paint");
    const Pixels p = ReadBitmap(picture);
    drawn.push_back({x, y, p.rgb, p.width, p.height});
    return paintResult;
}

} // namespace tarnwick::capture_test
