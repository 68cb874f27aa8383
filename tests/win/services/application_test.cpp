// The application object: the single-instance rule, in this process and against the real program,
// and the executable's folder, name and the user's temporary folder.
#include <string>

#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

// The buffer starts zeroed, so a failed lookup gives an empty string rather than leftover memory.
std::wstring ThisExePath() {
    wchar_t path[MAX_PATH * 2] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

TEST(SingleInstance, OnlyTheFirstHolderOfTheNameRuns) {
    // The process id in the name keeps two test runs side by side from refusing each other's
    // objects.
    const std::wstring name = L"Local\\tarnwick-test-instance-" + std::to_wstring(::GetCurrentProcessId());
    {
        WinApplication first(name);
        EXPECT_FALSE(first.PrevInstance());
        WinApplication second(name);
        EXPECT_TRUE(second.PrevInstance());
        // The answer is the one of the first call, and holding on keeps the others out.
        EXPECT_FALSE(first.PrevInstance());
        WinApplication third(name);
        EXPECT_TRUE(third.PrevInstance());
    }
    // All three holders ended with the block above, so this one must count as a first holder
    // again.
    WinApplication afterwards(name);
    EXPECT_FALSE(afterwards.PrevInstance()) << "the name must be released with its holder";
}

// Ends and closes a started process on every way out of a test, including a failed ASSERT. When
// CreateProcessW fails, hProcess stays null and there is nothing to close.
struct Process {
    PROCESS_INFORMATION info{};
    ~Process() {
        if (info.hProcess) {
            // Only ever the process this test started, and only when it outlived the test.
            if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(info.hProcess, 99);
            ::CloseHandle(info.hProcess);
            ::CloseHandle(info.hThread);
        }
    }
};

// Carries the process id into an EnumWindows callback and the first matching window back out; box
// stays null when none matches.
struct FoundBox {
    DWORD pid;
    HWND box = nullptr;
};

BOOL CALLBACK FindMessageBoxOf(HWND w, LPARAM p) {
    auto* found = reinterpret_cast<FoundBox*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t cls[32] = {}, caption[64] = {};
    ::GetClassNameW(w, cls, 32);
    ::GetWindowTextW(w, caption, 64);
    // #32770 is the class of every standard dialog, so the process id and the caption are needed
    // to tell this box from others.
    if (pid == found->pid && std::wstring(cls) == L"#32770" && std::wstring(caption) == L"tarnwick" &&
        ::IsWindowVisible(w)) {
        found->box = w;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

// Unlike the message box search, this one doesn't ask for visibility: a hidden window of the
// process counts too.
BOOL CALLBACK FindTrayWindowOf(HWND w, LPARAM p) {
    auto* found = reinterpret_cast<FoundBox*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t cls[32] = {};
    ::GetClassNameW(w, cls, 32);
    // Searching backwards from position 0 makes this a prefix test: "Tarnwick.Abc" matches,
    // "My.Tarnwick.Abc" does not.
    if (pid == found->pid && std::wstring(cls).rfind(L"Tarnwick.", 0) == 0) {
        found->box = w;
        return FALSE;
    }
    return TRUE;
}

TEST_F(TrayFixture, RealProgramRefusesToRunBesideARunningInstance) {
    // The running instance is this process: the real application object holds the program's own
    // single-instance name, and the tray windows are up.
    WinApplication running;
    ASSERT_FALSE(running.PrevInstance()) << "another Tarnwick already runs under this Wine prefix";
    ASSERT_EQ(Start(), StartResult::Running);

    // Goes up one folder from the test's own: C:\out\tests\t.exe gives C:\out\tests, then C:\out,
    // then C:\out\tarnwick.exe.
    std::wstring exe = WinApplication::FolderOf(WinApplication::FolderOf(ThisExePath())) + L"\\tarnwick.exe";
    ASSERT_NE(::GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES) << "build tarnwick.exe first";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // CreateProcessW may write to its command line, so it gets a modifiable string; the quotes
    // keep a path with spaces in one argument.
    std::wstring commandLine = L"\"" + exe + L"\"";
    Process second;
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &second.info));

    FoundBox found{second.info.dwProcessId};
    ASSERT_TRUE(WaitFor([&] {
        // Cleared on each attempt, so the answer comes from this enumeration alone.
        found.box = nullptr;
        ::EnumWindows(&FindMessageBoxOf, reinterpret_cast<LPARAM>(&found));
        return found.box != nullptr;
    })) << "no message box from the second instance";
    wchar_t text[256] = {};
    ::GetDlgItemTextW(found.box, 0xFFFF, text, 256);
    EXPECT_STREQ(text, L"Only One Instance of this program is allowed!!");
    // Nothing else of the second instance exists while it asks.
    FoundBox tray{second.info.dwProcessId};
    ::EnumWindows(&FindTrayWindowOf, reinterpret_cast<LPARAM>(&tray));
    EXPECT_EQ(tray.box, nullptr) << "the second instance made its tray windows";

    ::PostMessageW(found.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A zero timeout only asks whether the process has ended; the repeating is left to WaitFor.
    ASSERT_TRUE(WaitFor([&] { return ::WaitForSingleObject(second.info.hProcess, 0) == WAIT_OBJECT_0; }))
        << "the second instance did not end after its message";
    // Starts at a value other than 0, so a failed query can't pass for a clean exit.
    DWORD code = 1234;
    ::GetExitCodeProcess(second.info.hProcess, &code);
    EXPECT_EQ(code, 0u);

    // The running instance is as it was: its windows, its icon, no message.
    EXPECT_TRUE(trayWindow.IsLoaded());
    EXPECT_TRUE(menuWindow.IsLoaded());
    EXPECT_EQ(trayShell.Count(NIM_DELETE), 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(ApplicationObject, FolderAndBaseNameOfAPath) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* base;
    };
    // The rows cover a drive root, which keeps its backslash, a name with two dots, which loses
    // only the last part, a dot in the folder, a network share and a name without extension.
    const Case cases[] = {
        {L"C:\\Tools\\snap.exe", L"C:\\Tools", L"snap"},
        {L"C:\\snap.exe", L"C:\\", L"snap"},
        {L"C:\\Program Files\\Tar nwick\\tarnwick.exe", L"C:\\Program Files\\Tar nwick", L"tarnwick"},
        {L"C:\\a.b\\my.tool.exe", L"C:\\a.b", L"my.tool"},
        {L"\\\\server\\share\\t.exe", L"\\\\server\\share", L"t"},
        {L"C:\\Tools\\noext", L"C:\\Tools", L"noext"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinApplication::FolderOf(c.path), c.folder);
        EXPECT_EQ(WinApplication::BaseNameOf(c.path), c.base);
    }
}

TEST(ApplicationObject, PathAndNameLeadBackToTheRunningExecutable) {
    WinApplication app(L"Local\\tarnwick-test-paths-" + std::to_wstring(::GetCurrentProcessId()));
    std::wstring rebuilt = app.Path() + L"\\" + app.EXEName() + L".exe";
    // Compared without regard to case, since Windows may spell the same path with different
    // capitals.
    EXPECT_EQ(::CompareStringOrdinal(rebuilt.c_str(), -1, ThisExePath().c_str(), -1, TRUE), CSTR_EQUAL)
        << testing::PrintToString(rebuilt);
    EXPECT_EQ(app.Title(), L"tarnwick");

    std::wstring temp = app.TempFolder();
    // Must stop the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp.back(), L'\\');
    DWORD attributes = ::GetFileAttributesW(temp.c_str());
    // The failure value has all bits set, so without this check a missing folder would pass the
    // directory test below.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace
} // namespace tarnwick::tray_test
