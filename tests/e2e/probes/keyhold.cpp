// Another program that holds the Print Screen key as its own hot key, to see how the program under
// test copes when the key is taken.
//
//   keyhold.exe HELD_FILE RELEASE_FILE
//
// Registers Print Screen, writes HELD_FILE once the key is its own (or "refused" into it when the
// registration failed), and gives the key back as soon as RELEASE_FILE exists (at the latest after
// five minutes). Exit code 0 when it held the key, 1 when it could not.
#include <windows.h>

#include <cstdio>

namespace {

bool Exists(const wchar_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void Write(const wchar_t* path, const char* text) {
    FILE* f = _wfopen(path, L"wb");
    if (f) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: keyhold HELD_FILE RELEASE_FILE\n", stderr);
        return 2;
    }
    if (!RegisterHotKey(nullptr, 1, MOD_NOREPEAT, VK_SNAPSHOT)) {
        Write(argv[1], "refused");
        return 1;
    }
    Write(argv[1], "held");
    const ULONGLONG deadline = GetTickCount64() + 5 * 60 * 1000;
    while (!Exists(argv[2]) && GetTickCount64() < deadline) {
        // The key's presses come to this thread's queue; they are taken and dropped.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    UnregisterHotKey(nullptr, 1);
    return 0;
}
