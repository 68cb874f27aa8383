#include "core/file_naming.h"

#include <cwctype>

namespace tarnwick {

namespace {

// towupper folds only ASCII in the "C" locale, on glibc and on the Windows runtimes alike, and the
// core must not depend on whatever locale the process runs in. The Latin-1 and Latin Extended-A
// pairs are therefore folded here; anything else is left to towupper.
wchar_t FoldCase(wchar_t c) {
    const unsigned u = static_cast<unsigned>(c);
    if (u < 0x80)
        return static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) // 0xF7 is the division sign, not a letter
        return static_cast<wchar_t>(u - 0x20);
    if (u == 0xFF) // y with diaeresis: its capital lives in Latin Extended-A
        return static_cast<wchar_t>(0x178);
    if (u >= 0x100 && u <= 0x17F) {
        // Capital and small letters alternate, capital first, except in the two runs that start one
        // place later; U+0130, U+0131, U+0138, U+0149 and U+017F have no simple partner.
        const bool oddCapitals = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149 || u == 0x178 || u == 0x17F)
            return c;
        const bool isSmall = oddCapitals ? (u % 2 == 0) : (u % 2 == 1);
        return isSmall ? static_cast<wchar_t>(u - 1) : c;
    }
    return static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
}

} // namespace

std::wstring CutDesktopPath(std::wstring_view trimmedPathText, std::wstring_view currentDesktopDir) {
    // The shell's buffer is the path, its terminating zero and leftovers. Only the zero ends the
    // path: a desktop folder can hold any character a file name can, underscores and accented
    // letters included, and cutting at one of them would send captures to a wrong folder.
    const std::size_t end = trimmedPathText.find(L'\0');
    if (end == std::wstring_view::npos)
        return std::wstring(currentDesktopDir);
    return std::wstring(trimmedPathText.substr(0, end));
}

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

std::wstring ChooseDesktopFileName(std::wstring_view desktopDir, const EntryLookupFn& lookup,
                                   std::wstring_view extension) {
    // Restarting at 1 on every call reuses a number freed by a deleted capture. The counter has no
    // upper bound: a 64-bit count of files in one folder cannot run out.
    for (unsigned long long n = 1;; ++n) {
        std::wstring candidate = CandidateName(n, extension);
        // Any entry of that name makes the name taken, hidden files and folders included: writing
        // over a hidden file loses it, and a folder of that name makes the write fail.
        if (!SameNameIgnoringCase(lookup(JoinPath(desktopDir, candidate)), candidate))
            return candidate;
    }
}

std::wstring CandidateName(unsigned long long n, std::wstring_view extension) {
    std::wstring name(kCandidateStem);
    if (n != 1)
        name += std::to_wstring(n);
    name += extension;
    return name;
}

namespace {

void AppendTwoDigits(std::wstring& text, int value) {
    text += static_cast<wchar_t>(L'0' + (value / 10) % 10);
    text += static_cast<wchar_t>(L'0' + value % 10);
}

} // namespace

std::wstring DatedName(const LocalTime& at, unsigned long long n, std::wstring_view extension) {
    std::wstring name(kCandidateStem);
    name += L' ';
    name += std::to_wstring(at.year);
    name += L'-';
    AppendTwoDigits(name, at.month);
    name += L'-';
    AppendTwoDigits(name, at.day);
    name += L' ';
    AppendTwoDigits(name, at.hour);
    name += L'.';
    AppendTwoDigits(name, at.minute);
    name += L'.';
    AppendTwoDigits(name, at.second);
    if (n != 1) {
        name += L" (";
        name += std::to_wstring(n);
        name += L')';
    }
    name += extension;
    return name;
}

std::wstring ChooseDatedFileName(std::wstring_view folder, const EntryLookupFn& lookup, const LocalTime& at,
                                 std::wstring_view extension) {
    for (unsigned long long n = 1;; ++n) {
        std::wstring candidate = DatedName(at, n, extension);
        if (!SameNameIgnoringCase(lookup(JoinPath(folder, candidate)), candidate))
            return candidate;
    }
}

bool IsAbsoluteFolderPath(std::wstring_view folder) {
    std::size_t rest = 0;
    const auto isLetter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    if (folder.size() >= 3 && isLetter(folder[0]) && folder[1] == L':' &&
        (folder[2] == L'\\' || folder[2] == L'/')) {
        rest = 3;
    } else if (folder.size() >= 5 && folder[0] == L'\\' && folder[1] == L'\\') {
        // "\\server\share": both parts named. "\\?\" and "\\.\" are device paths, not
        // folders a user picks.
        const std::size_t serverEnd = folder.find(L'\\', 2);
        if (serverEnd == std::wstring_view::npos || serverEnd == 2 || serverEnd + 1 >= folder.size() ||
            folder[serverEnd + 1] == L'\\')
            return false;
        const std::wstring_view server = folder.substr(2, serverEnd - 2);
        if (server == L"?" || server == L".")
            return false;
        rest = 2;
    } else {
        return false;
    }
    for (std::size_t i = rest; i < folder.size(); ++i) {
        const wchar_t c = folder[i];
        if (c < 0x20 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*' ||
            c == L':')
            return false;
    }
    return true;
}

std::wstring_view WithoutTrailingSeparators(std::wstring_view folder) {
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.remove_suffix(1);
    return folder;
}

std::wstring FolderNameOf(std::wstring_view folder) {
    folder = WithoutTrailingSeparators(folder);
    const std::size_t slash = folder.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? folder : folder.substr(slash + 1));
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    path += kPathSeparator;
    path += name;
    return path;
}

std::wstring TempPrintFile(std::wstring_view tempFolder) {
    // The temporary folder is the user's own, so a print capture works where the program's folder
    // is read-only. GetTempPathW hands it back with a trailing backslash, other sources without
    // one; both must give a single separator, unlike JoinPath, which joins as it is told.
    if (!tempFolder.empty() && tempFolder.back() == L'\\')
        return std::wstring(tempFolder) + std::wstring(kTempPrintFileName);
    return JoinPath(tempFolder, kTempPrintFileName);
}

} // namespace tarnwick
