// The application services behind the tray: the single-instance rule (in this process and against
// the real program), the application object's paths, the settings store in the registry, and the
// message pump.
#include <string>

#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

// WinApplication, RegistrySettingsStore and WinMessagePump are mostly called directly, but one
// test starts the built tarnwick.exe and watches it from outside. There the order matters: this
// process takes the program's name and shows its tray, then the second process starts, its message
// box is found by process id and answered, and its exit is awaited. The other tests that need an
// instance name put their process id in it, so test runs side by side do not block each other.
// Settings go below a ScratchKey, whose raw access checks what the store wrote.
std::wstring ThisExePath() {
    // Zero-filled, so a failed call yields an empty string.
    wchar_t path[MAX_PATH * 2] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

TEST(SingleInstance, OnlyTheFirstHolderOfTheNameRuns) {
    const std::wstring name = L"Local\\tarnwick-test-instance-" + std::to_wstring(::GetCurrentProcessId());
    {
        WinApplication first(name);
        EXPECT_FALSE(first.PrevInstance());
        // A refused object stays alive beside the holder, so this also covers a second one that
        // does not exit at once.
        WinApplication second(name);
        EXPECT_TRUE(second.PrevInstance());
        // The answer is the one of the first call, and holding on keeps the others out.
        EXPECT_FALSE(first.PrevInstance());
        WinApplication third(name);
        EXPECT_TRUE(third.PrevInstance());
    }
    // All three objects are gone by now; if one of them still kept the name, this one would be
    // refused.
    WinApplication afterwards(name);
    EXPECT_FALSE(afterwards.PrevInstance()) << "the name must be released with its holder";
}

// Owns the handles of a started process. A failed ASSERT leaves the test early, and this
// destructor then keeps the child from staying behind with its message box open.
struct Process {
    PROCESS_INFORMATION info{};
    ~Process() {
        // Still null when CreateProcessW did not succeed, and then there is nothing to end or
        // close.
        if (info.hProcess) {
            // Only ever the process this test started, and only when it outlived the test.
            if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(info.hProcess, 99);
            ::CloseHandle(info.hProcess);
            ::CloseHandle(info.hThread);
        }
    }
};

// Passed through the LPARAM of EnumWindows: pid is the process to look for, box receives the
// window found, or stays null.
struct FoundBox {
    DWORD pid;
    HWND box = nullptr;
};

// Returning FALSE stops the enumeration at the first match. EnumWindows then returns FALSE as
// well, so callers look at box and not at its result.
BOOL CALLBACK FindMessageBoxOf(HWND w, LPARAM p) {
    auto* found = reinterpret_cast<FoundBox*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t cls[32] = {}, caption[64] = {};
    ::GetClassNameW(w, cls, 32);
    ::GetWindowTextW(w, caption, 64);
    // #32770 is the window class of system dialogs, message boxes included. Process, class and
    // caption must all match, and a box not yet visible is passed over until a later try.
    if (pid == found->pid && std::wstring(cls) == L"#32770" && std::wstring(caption) == L"tarnwick" &&
        ::IsWindowVisible(w)) {
        found->box = w;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindTrayWindowOf(HWND w, LPARAM p) {
    auto* found = reinterpret_cast<FoundBox*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    wchar_t cls[32] = {};
    ::GetClassNameW(w, cls, 32);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Visibility is not asked for, so hidden windows count too.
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
    // Needs a session where the program is not running, because the default name is the real one.
    ASSERT_FALSE(running.PrevInstance()) << "another Tarnwick already runs under this Wine prefix";
    ASSERT_EQ(Start(), StartResult::Running);

    // The first FolderOf removes the file name and the second the folder of the tests:
    // C:\\out\\tests\\t.exe leads to C:\\out\\tarnwick.exe.
    std::wstring exe = WinApplication::FolderOf(WinApplication::FolderOf(ThisExePath())) + L"\\tarnwick.exe";
    ASSERT_NE(::GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES) << "build tarnwick.exe first";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // Quoted so that a path with spaces stays one argument, and not const because CreateProcessW
    // may write into this buffer.
    std::wstring commandLine = L"\"" + exe + L"\"";
    Process second;
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &second.info));

    FoundBox found{second.info.dwProcessId};
    // The new process needs time to show its box, so the search is repeated, starting from null
    // each time.
    ASSERT_TRUE(WaitFor([&] {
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
    // Checked while the box is still open, since any tray windows would be gone once the process
    // has ended.
    EXPECT_EQ(tray.box, nullptr) << "the second instance made its tray windows";

    ::PostMessageW(found.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A wait of zero milliseconds only asks whether the process has ended, so the time limit is
    // left to WaitFor.
    ASSERT_TRUE(WaitFor([&] { return ::WaitForSingleObject(second.info.hProcess, 0) == WAIT_OBJECT_0; }))
        << "the second instance did not end after its message";
    // Starts with a value other than 0, so a failed GetExitCodeProcess cannot pass for a normal
    // exit.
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
    // A root keeps its backslash, because C: alone would mean the current folder of that drive.
    // Only the last extension is cut, so my.tool.exe gives my.tool, and the dot in the folder a.b
    // is not taken for one.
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
    // Compared without regard to case, as Windows treats paths; -1 means the strings end at their
    // zero.
    EXPECT_EQ(::CompareStringOrdinal(rebuilt.c_str(), -1, ThisExePath().c_str(), -1, TRUE), CSTR_EQUAL)
        << testing::PrintToString(rebuilt);
    EXPECT_EQ(app.Title(), L"tarnwick");

    std::wstring temp = app.TempFolder();
    ASSERT_FALSE(temp.empty());
    // No backslash at the end, so a caller adds its own before a file name.
    EXPECT_NE(temp.back(), L'\\');
    DWORD attributes = ::GetFileAttributesW(temp.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    // Must stay above store, which is built from its path: members are initialised in the order of
    // declaration.
    ScratchKey scratch;
    RegistrySettingsStore store{scratch.path()};
};

TEST_F(SettingsStoreTest, SaveCreatesAndReplacesAndReadGivesItBack) {
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"jpg")
        << "nothing stored: the default";
    store.Save(L"tarnwick", L"Startup", L"function", L"print");
    // Read past the store, because Save and Read could agree with each other on a wrong key.
    EXPECT_EQ(scratch.GetText(L"tarnwick\\Startup", L"function"), L"print");
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"print");
    store.Save(L"tarnwick", L"Startup", L"function", L"copy");
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"copy");
    store.Save(L"tarnwick", L"Startup", L"function", L"");
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"")
        << "a stored empty text is a text";
    // The type is checked as well, since the text alone does not show how the value was stored.
    std::optional<ScratchKey::Raw> raw = scratch.GetRaw(L"tarnwick\\Startup", L"function");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
}

// The default is kept for a value that does not exist. One that exists but is not usable text
// reads as empty, so the caller can tell the two apart.
TEST_F(SettingsStoreTest, ValuesItDidNotWriteReadAsUnrecognisedNotAsTheDefault) {
    const DWORD number = 7;
    // These bytes spell jpg in UTF-16, so only the type can be the reason for turning them down.
    const BYTE binary[] = {'j', 0, 'p', 0, 'g', 0};
    const wchar_t expand[] = L"jpg";
    const wchar_t noZero[] = {L'j', L'p', L'g'};
    // The array is 18 bytes long, with tail and the last zero included; reading must stop at the
    // first zero.
    const wchar_t zeroInside[] = L"jpg\0tail";
    // Seven bytes hold three whole characters and one byte over, which is dropped.
    const BYTE oddLength[] = {'j', 0, 'p', 0, 'g', 0, 'x'};
    // One character above the limit, the shortest text that is too long.
    const std::wstring huge(RegistrySettingsStore::kMaxTextLength + 1, L'x');
    struct Case {
        const char* name;
        DWORD type;
        const void* data;
        DWORD bytes;
        std::wstring read;
    };
    const Case cases[] = {
        {"REG_DWORD", REG_DWORD, &number, sizeof(number), L""},
        {"REG_BINARY of a text", REG_BINARY, binary, sizeof(binary), L""},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, expand, sizeof(expand), L""},
        {"too long", REG_SZ, huge.c_str(), static_cast<DWORD>((huge.size() + 1) * sizeof(wchar_t)), L""},
        // REG_SZ data as other programs write it: the text is what a string call of Windows sees.
        {"no zero at the end", REG_SZ, noZero, sizeof(noZero), L"jpg"},
        {"a zero inside", REG_SZ, zeroInside, sizeof(zeroInside), L"jpg"},
        {"odd length", REG_SZ, oddLength, sizeof(oddLength), L"jpg"},
        {"no data at all", REG_SZ, nullptr, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same value, so nothing of the case before is left.
        scratch.SetRaw(L"tarnwick\\Startup", L"function", c.type, c.data, c.bytes);
        EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), c.read);
    }
}

class CountingWindow final : public Window {
  public:
    int appMessages = 0;
    bool Load() {
        // The result is not looked at: without the class the creation below fails, and Load
        // returns false.
        RegisterWindowClass(::GetModuleHandleW(nullptr), L"Tarnwick.TestCounter", 0, nullptr, nullptr,
                            nullptr);
        return CreateWindowObject(0, L"Tarnwick.TestCounter", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr));
    }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Only WM_APP is counted and ends here. The rest goes to the base class, which the window
        // needs for its ordinary messages.
        if (msg == WM_APP) {
            ++appMessages;
            return 0;
        }
        return Window::HandleMessage(msg, wParam, lParam);
    }
};

TEST(MessagePump, DispatchesWhatIsPendingAndLeavesTheQuitForTheLoop) {
    CountingWindow window;
    ASSERT_TRUE(window.Load());
    WinMessagePump pump;
    for (int i = 0; i < 3; ++i)
        ::PostMessageW(window.hwnd(), WM_APP, 0, 0);
    // Posted messages wait in the queue of the thread, so the count can rise only through this
    // call.
    pump.ProcessPending();
    EXPECT_EQ(window.appMessages, 3);

    ::PostMessageW(window.hwnd(), WM_APP, 0, 0);
    ::PostQuitMessage(7);
    pump.ProcessPending();
    // The fourth message is delivered although a quit is already pending.
    EXPECT_EQ(window.appMessages, 4);
    // The quit is still there for the loop, which ends with its code.
    ::PostMessageW(window.hwnd(), WM_APP, 0, 0);
    // Run must get past the message posted after the quit request and still return 7, the value
    // given to PostQuitMessage.
    EXPECT_EQ(pump.Run(), 7);
    // Run has used up the quit; one left over would end a later message loop on this thread at
    // once.
    EXPECT_FALSE(TakeQuit());
}

} // namespace
} // namespace tarnwick::tray_test
