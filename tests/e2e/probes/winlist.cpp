// What a user sees of the windows on the Wine desktop, in a form the suite can read.
//
//   winlist.exe windows            one JSON line per top-level window: handle, process, class,
//                                  caption, visibility, rectangle, topmost; visible ones also list
//                                  the texts of their static controls and their buttons
//   winlist.exe processes          one JSON line per process: id and executable name
//   winlist.exe folders            the shell's desktop folder and the user's temporary folder
//   winlist.exe command HWND ID    posts the command of button ID to dialog HWND, as its click would
//   winlist.exe close HWND         posts WM_CLOSE to HWND
//   winlist.exe text HWND          the text the window itself gives for WM_GETTEXT (a tooltip's is
//                                  the tip it shows, which GetWindowText cannot read from outside)
//   winlist.exe post CLASS CHILD MSG WPARAM LPARAM
//                                  posts MSG to the first child of class CHILD of the first top-level
//                                  window of class CLASS (CHILD "-": to that window itself), as
//                                  the shell would send it; numbers in decimal or 0x hex
#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Json(const std::wstring& text) {
    std::string utf8;
    if (!text.empty()) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
        utf8.resize(static_cast<size_t>(n));
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr,
                            nullptr);
    }
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::wstring WindowText(HWND hwnd) {
    wchar_t buf[1024] = {};
    // For another process's window this reads the text the system keeps for it and sends no
    // message, so a program that is busy (or stuck) cannot hold up the listing.
    GetWindowTextW(hwnd, buf, static_cast<int>(std::size(buf)));
    return buf;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, static_cast<int>(std::size(buf)));
    return buf;
}

std::wstring ExeName(DWORD pid) {
    std::wstring name;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        wchar_t buf[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, buf, &size)) {
            name = buf;
            const size_t slash = name.find_last_of(L"\\/");
            if (slash != std::wstring::npos)
                name = name.substr(slash + 1);
        }
        CloseHandle(process);
    }
    return name;
}

std::string Rect(const RECT& r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return buf;
}

std::string Handle(HWND hwnd) {
    return std::to_string(reinterpret_cast<UINT_PTR>(hwnd));
}

struct DialogPartList {
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
};

BOOL CALLBACK CollectDialogPart(HWND child, LPARAM lp) {
    auto* p = reinterpret_cast<DialogPartList*>(lp);
    const std::wstring cls = ClassName(child);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        const std::wstring text = WindowText(child);
        if (!text.empty())
            p->texts.push_back(Json(text));
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        RECT r{};
        GetWindowRect(child, &r);
        p->buttons.push_back("{\"id\":" + std::to_string(GetDlgCtrlID(child)) +
                             ",\"text\":" + Json(WindowText(child)) + ",\"rect\":" + Rect(r) +
                             ",\"visible\":" + (IsWindowVisible(child) ? "true" : "false") + "}");
    }
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// The static texts and buttons of a window, in the order of its children.
std::string DialogParts(HWND dialog) {
    DialogPartList parts;
    EnumChildWindows(dialog, CollectDialogPart, reinterpret_cast<LPARAM>(&parts));
    auto join = [](const std::vector<std::string>& items) {
        std::string s;
        for (const std::string& item : items)
            s += (s.empty() ? "" : ",") + item;
        return s;
    };
    return ",\"texts\":[" + join(parts.texts) + "],\"buttons\":[" + join(parts.buttons) + "]";
}

int ListWindows() {
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        RECT r{};
        GetWindowRect(hwnd, &r);
        const std::wstring cls = ClassName(hwnd);
        const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
        std::string line = "{\"hwnd\":" + Handle(hwnd) + ",\"pid\":" + std::to_string(pid) +
                           ",\"exe\":" + Json(ExeName(pid)) + ",\"class\":" + Json(cls) +
                           ",\"title\":" + Json(WindowText(hwnd)) +
                           ",\"visible\":" + (IsWindowVisible(hwnd) ? "true" : "false") +
                           ",\"topmost\":" + ((exStyle & WS_EX_TOPMOST) ? "true" : "false") +
                           ",\"owner\":" + Handle(GetWindow(hwnd, GW_OWNER)) + ",\"rect\":" + Rect(r);
        if (IsWindowVisible(hwnd))
            line += DialogParts(hwnd);
        std::printf("%s}\n", line.c_str());
    }
    return 0;
}

int ListProcesses() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        std::printf("{\"pid\":%lu,\"parent\":%lu,\"exe\":%s}\n", entry.th32ProcessID,
                    entry.th32ParentProcessID, Json(entry.szExeFile).c_str());
    CloseHandle(snapshot);
    return 0;
}

int Folders() {
    wchar_t desktop[MAX_PATH] = {};
    wchar_t temp[MAX_PATH + 1] = {};
    const HRESULT hr =
        SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
    GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    std::printf("{\"desktop\":%s,\"temp\":%s}\n", Json(SUCCEEDED(hr) ? desktop : L"").c_str(),
                Json(temp).c_str());
    return 0;
}

HWND ParseHandle(const wchar_t* text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(text, nullptr, 10)));
}

int PrintText(HWND hwnd) {
    wchar_t buf[1024] = {};
    DWORD_PTR copied = 0;
    // Sent, not read: only the window's own procedure knows the text it shows. A window that does
    // not answer within the time is reported as such.
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return 1;
    std::printf("{\"text\":%s}\n", Json(buf).c_str());
    return 0;
}

int PostTo(const wchar_t* cls, const wchar_t* child, const wchar_t* msg, const wchar_t* wParam,
           const wchar_t* lParam) {
    HWND target = FindWindowW(cls, nullptr);
    if (target && std::wcscmp(child, L"-") != 0)
        target = FindWindowExW(target, nullptr, child, nullptr);
    if (!target) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    return PostMessageW(target, static_cast<UINT>(std::wcstoul(msg, nullptr, 0)),
                        static_cast<WPARAM>(std::wcstoull(wParam, nullptr, 0)),
                        static_cast<LPARAM>(std::wcstoll(lParam, nullptr, 0)))
               ? 0
               : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc > 1 ? argv[1] : L"";
    if (what == L"windows" && argc == 2)
        return ListWindows();
    if (what == L"processes" && argc == 2)
        return ListProcesses();
    if (what == L"folders" && argc == 2)
        return Folders();
    if (what == L"command" && argc == 4) {
        HWND dialog = ParseHandle(argv[2]);
        const int id = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
        return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)))
                   ? 0
                   : 1;
    }
    if (what == L"close" && argc == 3)
        return PostMessageW(ParseHandle(argv[2]), WM_CLOSE, 0, 0) ? 0 : 1;
    if (what == L"text" && argc == 3)
        return PrintText(ParseHandle(argv[2]));
    if (what == L"post" && argc == 7)
        return PostTo(argv[2], argv[3], argv[4], argv[5], argv[6]);
    std::fputs("usage: winlist windows|processes|folders|command HWND ID|close HWND|text HWND|"
               "post CLASS CHILD MSG WPARAM LPARAM\n",
               stderr);
    return 2;
}
