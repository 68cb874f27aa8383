#pragma once
// Names of output files: the desktop path taken out of the shell's text, the first free
// "Tarnwick.jpg", Tarnwick2.jpg, ... (or "Tarnwick.png", Tarnwick2.png, ... for a PNG), the names by
// date and time ("Tarnwick 2026-12-19 08.30.12.png", then " (2)", " (3)", ...), whether a folder
// the user chose can hold a file at all, and the temporary print file.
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

// A moment of the local clock, as a name by date and time spells it.
struct LocalTime {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "Tarnwick 2026-12-19 08.30.12" for 1, "Tarnwick 2026-12-19 08.30.12 (<n>)" above, with the
// extension. Dots, not colons, between the hour's parts: a colon cannot stand in a file name.
std::wstring DatedName(const LocalTime& at, unsigned long long n, std::wstring_view extension);

// The first dated name for `at` that the look-up finds free in `folder`, as ChooseDesktopFileName
// picks numbered ones: two captures in one second, or at the same reading of a clock set back an
// hour, get " (2)", " (3)", ...
std::wstring ChooseDatedFileName(std::wstring_view folder, const EntryLookupFn& lookup, const LocalTime& at,
                                 std::wstring_view extension);

// The longest full path a file may have: MAX_PATH's 260 characters hold its terminating zero too.
inline constexpr std::size_t kMaxFilePath = 259;

// Whether a stored folder's text can name a folder at all: an absolute path with a drive
// ("C:\...") or a network share ("\\server\share..."), without the characters no Windows path
// holds (control characters, < > " | ? *, a colon past the drive's; a slash is a separator too). A relative
// text would put the file wherever the program happens to run, and is refused like nonsense.
bool IsAbsoluteFolderPath(std::wstring_view folder);

// The folder without the separators it may end in ("D:" for "D:\\"), so JoinPath puts exactly one
// between it and a name.
std::wstring_view WithoutTrailingSeparators(std::wstring_view folder);

// The folder's own name, for the balloon: "Screenshots" for "D:\Shots\Screenshots\", "D:" for a
// drive's root, "share" for "\\server\share".
std::wstring FolderNameOf(std::wstring_view folder);

// desktopDir, "\" and name, joined as they are.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// The temporary print file in the user's own temporary folder.
std::wstring TempPrintFile(std::wstring_view tempFolder);

} // namespace tarnwick
