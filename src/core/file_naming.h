#pragma once
// Names of output files: the desktop path taken out of the shell's text, the first free
// "Tarnwick.jpg", Tarnwick2.jpg, ... (or "Tarnwick.png", Tarnwick2.png, ... for a PNG) and the
// temporary print file.
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::wstring_view kCandidateStem = L"Tarnwick";
// A desktop file's extension by its kind; each kind counts its names apart from the other.
inline constexpr std::wstring_view kJpegExtension = L".jpg";
inline constexpr std::wstring_view kPngExtension = L".png";
inline constexpr std::wstring_view kPathSeparator = L"\\";
inline constexpr std::wstring_view kTempPrintFileName = L"tarnwick-print.jpg";

// The shell's text (a path, its terminating zero character, then whatever followed) gives the
// desktop folder: everything before the first zero character. A text without a zero character
// keeps the current folder.
std::wstring CutDesktopPath(std::wstring_view trimmedPathText, std::wstring_view currentDesktopDir);

// The name, as the file system spells it, of whatever entry (file, hidden or system file, folder)
// the full path names; an empty text when there is none.
using EntryLookupFn = std::function<std::wstring(const std::wstring& fullPath)>;

// Equal texts without regard to letter case, one character against one: ASCII and the Latin-1 and
// Latin Extended-A letters whatever the process locale, other characters as towupper folds them.
bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b);

// The first candidate for which the look-up of desktopDir, "\", candidate returns no name equal to
// the candidate (compared without regard to letter case). The counter starts at 1 on every call.
std::wstring ChooseDesktopFileName(std::wstring_view desktopDir, const EntryLookupFn& lookup,
                                   std::wstring_view extension = kJpegExtension);

// The candidate with counter n: "Tarnwick.jpg" for 1, "Tarnwick<n>.jpg" above (with the given
// extension in place of ".jpg").
std::wstring CandidateName(unsigned long long n, std::wstring_view extension = kJpegExtension);

// desktopDir, "\" and name, joined as they are.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// The temporary print file in the user's own temporary folder.
std::wstring TempPrintFile(std::wstring_view tempFolder);

} // namespace tarnwick
