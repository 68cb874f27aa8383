// Reads the clipboard the way a program pasting a picture would.
//
//   clipdump.exe FILE [PNG_FILE]
//   clipdump.exe serve             stays and answers the same, one a line on stdin (probe_server.h)
//
// Prints one line of JSON: whether the clipboard could be opened, the formats on it, and, when a
// device-independent bitmap is there (CF_DIB, given by the owner or synthesised from CF_BITMAP),
// its size; the picture itself goes to FILE as a binary PPM, top row first. With PNG_FILE, the
// registered format "PNG" is asked for as a program pasting a PNG asks (which makes its owner render
// it) and its file, up to the end chunk, goes to PNG_FILE; "png" in the JSON gives its size, or -1.
// Exit code: 0 picture written, 2 no picture on the clipboard, 3 clipboard not opened, 4 unreadable.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "probe_server.h"

namespace {

std::string FormatName(UINT format) {
    switch (format) {
    case CF_BITMAP:
        return "CF_BITMAP";
    case CF_DIB:
        return "CF_DIB";
    case CF_DIBV5:
        return "CF_DIBV5";
    case CF_PALETTE:
        return "CF_PALETTE";
    case CF_TEXT:
        return "CF_TEXT";
    case CF_UNICODETEXT:
        return "CF_UNICODETEXT";
    case CF_ENHMETAFILE:
        return "CF_ENHMETAFILE";
    case CF_METAFILEPICT:
        return "CF_METAFILEPICT";
    default:
        break;
    }
    char name[128];
    if (GetClipboardFormatNameA(format, name, sizeof name) > 0) {
        std::string s;
        for (const char* p = name; *p; ++p)
            if (*p != '"' && *p != '\\')
                s += *p;
        return s;
    }
    return std::to_string(format);
}

struct Clipboard {
    bool open = false;
    Clipboard() {
        // The program under test may have the clipboard open for a moment; a user retries too.
        for (int attempt = 0; attempt < 50 && !open; ++attempt) {
            open = OpenClipboard(nullptr) != 0;
            if (!open)
                Sleep(20);
        }
    }
    ~Clipboard() {
        if (open)
            CloseClipboard();
    }
};

// Masks of a BI_BITFIELDS header: the shift of the lowest set bit and the channel's width.
int Shift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

unsigned char Channel(DWORD pixel, DWORD mask) {
    if (!mask)
        return 0;
    const DWORD v = (pixel & mask) >> Shift(mask);
    const DWORD max = mask >> Shift(mask);
    return static_cast<unsigned char>(v * 255 / max);
}

int WritePpm(const std::wstring& path, const BITMAPINFOHEADER* h, SIZE_T size, std::string& info) {
    if (size < sizeof(BITMAPINFOHEADER) || h->biSize < sizeof(BITMAPINFOHEADER))
        return 4;
    const LONG width = h->biWidth;
    const bool bottomUp = h->biHeight > 0;
    const LONG height = bottomUp ? h->biHeight : -h->biHeight;
    const int bpp = h->biBitCount;
    info += ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
            ",\"bpp\":" + std::to_string(bpp) + ",\"compression\":" + std::to_string(h->biCompression);
    if (width <= 0 || height <= 0 || (bpp != 24 && bpp != 32))
        return 4;
    DWORD masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const unsigned char* base = reinterpret_cast<const unsigned char*>(h) + h->biSize;
    if (h->biCompression == BI_BITFIELDS) {
        // With a plain 40-byte header the three masks follow it; larger headers hold them inside.
        const DWORD* m = h->biSize == sizeof(BITMAPINFOHEADER)
                             ? reinterpret_cast<const DWORD*>(base)
                             : reinterpret_cast<const DWORD*>(reinterpret_cast<const unsigned char*>(h) + 40);
        masks[0] = m[0];
        masks[1] = m[1];
        masks[2] = m[2];
        if (h->biSize == sizeof(BITMAPINFOHEADER))
            base += 3 * sizeof(DWORD);
    } else if (h->biCompression != BI_RGB) {
        return 4;
    }
    base += h->biClrUsed * sizeof(RGBQUAD);
    const SIZE_T stride = ((static_cast<SIZE_T>(width) * bpp + 31) / 32) * 4;
    if (static_cast<SIZE_T>(base - reinterpret_cast<const unsigned char*>(h)) + stride * height > size)
        return 4;
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return 4;
    std::fprintf(f, "P6\n%ld %ld\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (LONG y = 0; y < height; ++y) {
        const unsigned char* src = base + stride * (bottomUp ? height - 1 - y : y);
        for (LONG x = 0; x < width; ++x) {
            if (bpp == 24) {
                row[x * 3 + 0] = src[x * 3 + 2];
                row[x * 3 + 1] = src[x * 3 + 1];
                row[x * 3 + 2] = src[x * 3 + 0];
            } else {
                DWORD pixel;
                std::memcpy(&pixel, src + x * 4, 4);
                row[x * 3 + 0] = Channel(pixel, masks[0]);
                row[x * 3 + 1] = Channel(pixel, masks[1]);
                row[x * 3 + 2] = Channel(pixel, masks[2]);
            }
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 4;
}

// The "PNG" format's bytes up to its end chunk (the clipboard's block may be larger than the file),
// written to `path`; the number of bytes written, or -1 when there is no whole PNG.
long WritePng(const std::wstring& path) {
    const UINT format = RegisterClipboardFormatW(L"PNG");
    HANDLE data = format ? GetClipboardData(format) : nullptr;
    const auto* p = data ? static_cast<const unsigned char*>(GlobalLock(data)) : nullptr;
    if (!p)
        return -1;
    const SIZE_T size = GlobalSize(data);
    long written = -1;
    for (SIZE_T at = 8; at + 12 <= size;) {
        const SIZE_T length =
            (SIZE_T{p[at]} << 24) | (SIZE_T{p[at + 1]} << 16) | (SIZE_T{p[at + 2]} << 8) | p[at + 3];
        const SIZE_T next = at + 12 + length;
        if (next > size || next < at)
            break;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) {
            if (FILE* f = _wfopen(path.c_str(), L"wb")) {
                if (std::fwrite(p, 1, next, f) == next)
                    written = static_cast<long>(next);
                if (std::fclose(f) != 0)
                    written = -1;
            }
            break;
        }
        at = next;
    }
    GlobalUnlock(data);
    return written;
}

// One reading of the clipboard: its line goes to `out`; the exit code.
int Dump(const std::vector<std::wstring>& words, std::string& out, std::string& errors) {
    if (words.size() != 1 && words.size() != 2) {
        errors += "usage: clipdump FILE [PNG_FILE] | serve\n";
        return 2;
    }
    Clipboard clipboard;
    if (!clipboard.open) {
        out += "{\"open\":false}\n";
        return 3;
    }
    std::string info = "{\"open\":true,\"formats\":[";
    bool first = true;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        info += (first ? "\"" : ",\"") + FormatName(format) + "\"";
        first = false;
    }
    info += "]";
    // Text someone copied, as JSON: printable ASCII as it is, everything else escaped.
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr) {
            info += ",\"text\":\"";
            for (const wchar_t* c = text; *c; ++c) {
                char escaped[8];
                if (*c >= 0x20 && *c < 0x7F && *c != L'"' && *c != L'\\')
                    std::snprintf(escaped, sizeof escaped, "%c", static_cast<char>(*c));
                else
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(*c));
                info += escaped;
            }
            info += "\"";
            GlobalUnlock(data);
        }
    }
    int rc = 2;
    if (IsClipboardFormatAvailable(CF_DIB)) {
        HANDLE data = GetClipboardData(CF_DIB);
        const void* p = data ? GlobalLock(data) : nullptr;
        if (p) {
            rc = WritePpm(words[0], static_cast<const BITMAPINFOHEADER*>(p), GlobalSize(data), info);
            GlobalUnlock(data);
        } else {
            rc = 4;
        }
    }
    if (words.size() == 2)
        info += ",\"png\":" + std::to_string(WritePng(words[1]));
    out += info + ",\"rc\":" + std::to_string(rc) + "}\n";
    return rc;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"serve")
        return probe_server::Serve(Dump);
    std::string out, errors;
    const int status = Dump(std::vector<std::wstring>(argv + 1, argv + argc), out, errors);
    std::fputs(out.c_str(), stdout);
    std::fputs(errors.c_str(), stderr);
    return status;
}
