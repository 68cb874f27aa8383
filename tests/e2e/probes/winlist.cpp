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
//   winlist.exe serve              stays and answers the commands above, one a line on stdin
//                                  (probe_server.h), so a listing costs no process start
#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "probe_server.h"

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

// Each command appends its lines to `out` and returns its exit status.
int ListWindows(std::string& out) {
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
        out += line + "}\n";
    }
    return 0;
}

int ListProcesses(std::string& out) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        out += "{\"pid\":" + std::to_string(entry.th32ProcessID) +
               ",\"parent\":" + std::to_string(entry.th32ParentProcessID) +
               ",\"exe\":" + Json(entry.szExeFile) + "}\n";
    CloseHandle(snapshot);
    return 0;
}

int Folders(std::string& out) {
    wchar_t desktop[MAX_PATH] = {};
    wchar_t temp[MAX_PATH + 1] = {};
    const HRESULT hr =
        SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
    GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    out += "{\"desktop\":" + Json(SUCCEEDED(hr) ? desktop : L"") + ",\"temp\":" + Json(temp) + "}\n";
    return 0;
}

HWND ParseHandle(const wchar_t* text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(text, nullptr, 10)));
}

int PrintText(HWND hwnd, std::string& out) {
    wchar_t buf[1024] = {};
    DWORD_PTR copied = 0;
    // Sent, not read: only the window's own procedure knows the text it shows. A window that does
    // not answer within the time is reported as such.
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return 1;
    out += "{\"text\":" + Json(buf) + "}\n";
    return 0;
}

int PostTo(const wchar_t* cls, const wchar_t* child, const wchar_t* msg, const wchar_t* wParam,
           const wchar_t* lParam) {
    HWND target = FindWindowW(cls, nullptr);
    if (target && std::wcscmp(child, L"-") != 0)
        target = FindWindowExW(target, nullptr, child, nullptr);
    if (!target)
        return 1;
    return PostMessageW(target, static_cast<UINT>(std::wcstoul(msg, nullptr, 0)),
                        static_cast<WPARAM>(std::wcstoull(wParam, nullptr, 0)),
                        static_cast<LPARAM>(std::wcstoll(lParam, nullptr, 0)))
               ? 0
               : 1;
}

constexpr char kUsage[] = "usage: winlist windows|processes|folders|command HWND ID|close HWND|text HWND|"
                          "post CLASS CHILD MSG WPARAM LPARAM|serve\n";

// Runs one command given as its words; its lines go to `out`, a complaint to `errors`.
int Run(const std::vector<std::wstring>& words, std::string& out, std::string& errors) {
    const size_t n = words.size();
    const std::wstring what = n > 0 ? words[0] : L"";
    if (what == L"windows" && n == 1)
        return ListWindows(out);
    if (what == L"processes" && n == 1)
        return ListProcesses(out);
    if (what == L"folders" && n == 1)
        return Folders(out);
    if (what == L"command" && n == 3) {
        HWND dialog = ParseHandle(words[1].c_str());
        const int id = static_cast<int>(std::wcstol(words[2].c_str(), nullptr, 10));
        return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)))
                   ? 0
                   : 1;
    }
    if (what == L"close" && n == 2)
        return PostMessageW(ParseHandle(words[1].c_str()), WM_CLOSE, 0, 0) ? 0 : 1;
    if (what == L"text" && n == 2)
        return PrintText(ParseHandle(words[1].c_str()), out);
    if (what == L"post" && n == 6) {
        const int status =
            PostTo(words[1].c_str(), words[2].c_str(), words[3].c_str(), words[4].c_str(), words[5].c_str());
        if (status != 0)
            errors += "no such window\n";
        return status;
    }
    errors += kUsage;
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"serve")
        return probe_server::Serve(Run);
    const std::vector<std::wstring> words(argv + 1, argv + argc);
    std::string out, errors;
    const int status = Run(words, out, errors);
    std::fputs(out.c_str(), stdout);
    std::fputs(errors.c_str(), stderr);
    return status;
}
