/*
 * Answers questions about paths straight from Win32 and keeps nothing between calls, so an answer
 * holds only for the moment it was given. Both look-ups start with FindFirstFileW, which also
 * accepts wildcards in the last part of the path; one takes the first entry as it comes, the other
 * walks on to the first ordinary file and tells "none" from "could not look".
 */
#include "services/file_system.h"

#include <windows.h>

#include "platform/handles.h"
#include "platform/trace.h"

namespace tarnwick {

// An entry that is missing and a look-up that failed both come back as empty text, with no trace
// line.
std::wstring WinFileSystem::EntryName(const std::wstring& path) {
    WIN32_FIND_DATAW fd{};
    unique_hfind find(::FindFirstFileW(path.c_str(), &fd));
    if (!find)
        return {};
    return fd.cFileName;
}

std::optional<std::wstring> WinFileSystem::FindEntry(const std::wstring& path) {
    WIN32_FIND_DATAW fd{};
    unique_hfind find(::FindFirstFileW(path.c_str(), &fd));
    if (!find) {
        const DWORD error = ::GetLastError();
        // "Nothing there" is an answer; anything else (a drive that is not ready, no access, a bad
        // name) means the look-up itself failed.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return std::wstring{};
        trace::Failure("look up file", "FindFirstFileW", error);
        return std::nullopt;
    }
    // One of these bits is enough to skip an entry: a hidden folder (0x12) is passed over, a plain
    // archived file (0x20) is returned.
    constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // The first match is already in fd, so it is tested before FindNextFileW overwrites it.
    do {
        if ((fd.dwFileAttributes & kNotOrdinary) == 0)
            return std::wstring(fd.cFileName);
    } while (::FindNextFileW(find.get(), &fd));
    return std::wstring{};
}

bool WinFileSystem::Delete(const std::wstring& path) {
    if (::DeleteFileW(path.c_str()))
        return true;
    trace::FailureLastError("delete file", "DeleteFileW");
    return false;
}

bool WinFileSystem::IsFolder(const std::wstring& path) {
    // "D:" alone would be the drive's current folder; its root is meant.
    const std::wstring asked = path.size() == 2 && path[1] == L':' ? path + L"\\" : path;
    const DWORD attributes = ::GetFileAttributesW(asked.c_str());
    // Tested first because this value has all bits set and would pass the directory test below.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        trace::FailureLastError("save folder", "GetFileAttributesW");
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        trace::Failure("save folder", "GetFileAttributesW (a file, not a folder)", attributes);
        return false;
    }
    return true;
}

} // namespace tarnwick
