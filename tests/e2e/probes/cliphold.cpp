// Another program that keeps the clipboard open, to see how the program under test copes.
//
//   cliphold.exe HELD_FILE MILLISECONDS [RELEASE_FILE]
//   cliphold.exe --put-text TEXT
//
// Opens the clipboard, writes HELD_FILE once it holds it, and closes it again after MILLISECONDS, or
// as soon as RELEASE_FILE exists when one is given. With --put-text it puts TEXT on the clipboard
// instead, as a program copying text would, and ends. Exit code 0 on success, 1 when the clipboard
// could not be opened or written.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--put-text") == 0)
        return PutText(argv[2]);
    if (argc != 3 && argc != 4) {
        std::fputs("usage: cliphold HELD_FILE MILLISECONDS [RELEASE_FILE] | cliphold --put-text TEXT\n",
                   stderr);
        return 2;
    }
    const DWORD holdMs = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    const wchar_t* releaseFile = argc == 4 ? argv[3] : nullptr;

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
    while (GetTickCount() - start < holdMs) {
        if (releaseFile && GetFileAttributesW(releaseFile) != INVALID_FILE_ATTRIBUTES)
            break;
        Sleep(10);
    }
    CloseClipboard();
    DestroyWindow(owner);
    return 0;
}
