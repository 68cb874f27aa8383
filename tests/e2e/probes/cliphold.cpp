// Another program that keeps the clipboard open, to see how the program under test copes.
//
//   cliphold.exe HELD_FILE MILLISECONDS [RELEASE_FILE]
//   cliphold.exe HELD_FILE MILLISECONDS --until-traced TRACE_FILE TEXT [PNG_FILE]
//   cliphold.exe --put-text TEXT
//
// Opens the clipboard, writes HELD_FILE once it holds it, and closes it again after MILLISECONDS, or
// as soon as RELEASE_FILE exists when one is given. With --until-traced it lets go as soon as
// TRACE_FILE (the program's trace, still being written) holds TEXT, so the program under test has
// been refused at least once and gets the clipboard only by trying again; it answers 3 when
// MILLISECONDS ran out first. Given PNG_FILE, it then first asks for the clipboard's "PNG" format,
// as a clipboard-history tool does, while it still holds the clipboard, and writes what it got (the
// whole memory) there: a format offered without data is made by its owner on request, so the read
// waits until the program under test answers; it answers 4 when the read gave nothing. With --put-text it
// puts TEXT on the clipboard instead, as a program copying text would, and ends. Exit code 0 on success, 1
// when the clipboard could not be opened or written.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

bool OpenWithRetries(HWND owner) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(10);
    }
    return false;
}

int PutText(const wchar_t* text) {
    if (!OpenWithRetries(nullptr))
        return 1;
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool ok = false;
    if (memory) {
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, text, bytes);
            GlobalUnlock(memory);
            ok = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory);
        }
        // The clipboard owns the memory only once SetClipboardData has taken it.
        if (!ok)
            GlobalFree(memory);
    }
    CloseClipboard();
    return ok ? 0 : 1;
}

// Whether the file, which another process may be appending to, holds the text (ASCII).
bool FileHolds(const wchar_t* path, const char* text) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content.find(text) != std::string::npos;
}

// The clipboard's "PNG" (the clipboard is open already) written whole to `path`.
bool ReadPngInto(const wchar_t* path) {
    HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"PNG"));
    const void* bytes = data ? GlobalLock(data) : nullptr;
    if (!bytes)
        return false;
    bool written = false;
    if (FILE* f = _wfopen(path, L"wb")) {
        const size_t size = GlobalSize(data);
        written = std::fwrite(bytes, 1, size, f) == size;
        std::fclose(f);
    }
    GlobalUnlock(data);
    return written;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--put-text") == 0)
        return PutText(argv[2]);
    const bool untilTraced = (argc == 6 || argc == 7) && std::wcscmp(argv[3], L"--until-traced") == 0;
    if (argc != 3 && argc != 4 && !untilTraced) {
        std::fputs("usage: cliphold HELD_FILE MILLISECONDS [RELEASE_FILE | --until-traced TRACE_FILE TEXT"
                   " [PNG_FILE]] | cliphold --put-text TEXT\n",
                   stderr);
        return 2;
    }
    const wchar_t* pngFile = argc == 7 ? argv[6] : nullptr;
    const DWORD holdMs = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    const wchar_t* releaseFile = argc == 4 ? argv[3] : nullptr;
    const wchar_t* traceFile = untilTraced ? argv[4] : nullptr;
    std::string traceText;
    if (untilTraced) {
        for (const wchar_t* c = argv[5]; *c; ++c)
            traceText += static_cast<char>(*c);
    }

    // A window of our own owns the open clipboard, as a real program's would.
    HWND owner = CreateWindowExW(0, L"STATIC", L"clipboard holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!OpenWithRetries(owner)) {
        std::fputs("cliphold: could not open the clipboard\n", stderr);
        return 1;
    }
    const DWORD start = GetTickCount();
    if (FILE* f = _wfopen(argv[1], L"wb")) {
        std::fputs("held\n", f);
        std::fclose(f);
    }
    bool traced = false;
    bool pngRead = false;
    while (GetTickCount() - start < holdMs) {
        if (releaseFile && GetFileAttributesW(releaseFile) != INVALID_FILE_ATTRIBUTES)
            break;
        if (traceFile && FileHolds(traceFile, traceText.c_str())) {
            traced = true;
            if (pngFile)
                pngRead = ReadPngInto(pngFile);
            break;
        }
        Sleep(5);
    }
    CloseClipboard();
    DestroyWindow(owner);
    if (untilTraced && !traced)
        return 3;
    return pngFile && !pngRead ? 4 : 0;
}
