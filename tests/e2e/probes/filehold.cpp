// Another program that keeps a file open for reading and shares it for reading only, as a viewer
// may: the file cannot be written or deleted meanwhile, while it can still be read.
//
//   filehold.exe FILE HELD_FILE RELEASE_FILE
//
// Opens FILE (which must exist), writes HELD_FILE once it holds it, and closes it as soon as
// RELEASE_FILE exists, or after a minute at most. Exit code 0 on success, 1 when FILE could not be
// opened.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: filehold FILE HELD_FILE RELEASE_FILE\n", stderr);
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    if (FILE* f = _wfopen(argv[2], L"wb")) {
        std::fputs("held", f);
        std::fclose(f);
    }
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline)
        Sleep(10);
    CloseHandle(file);
    return 0;
}
