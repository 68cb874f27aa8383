/*
 * Checks how output files get their names and folders, mostly by running tables of rows through
 * the naming functions. The search tests hand the chooser a look-up made by an in-memory folder;
 * the chooser builds a candidate path, asks for it, and takes the first one answered with an empty
 * string. The folder keeps a log of the paths asked for, so a test can check the search itself as
 * well as its result. The remaining tests feed plain text to the helpers for counters, case
 * matching, shell buffers, joining, dated names and folder checks.
 */
#include "core/file_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::string_literals;

// A desktop folder in memory. Its look-up answers the way the real one must: any entry of the name
// counts, whatever its kind, and the name comes back spelled as stored, like a case-insensitive file
// system does.
class FakeFolder {
  public:
    enum class Kind { File, HiddenFile, SystemFile, Folder };
    struct Entry {
        std::wstring name;
        // The default lets a row write just {L"Tarnwick.jpg"} for an ordinary file and name a kind
        // where the case is about it.
        Kind kind = Kind::File;
    };

    FakeFolder(std::wstring path, std::vector<Entry> entries)
        : path_(std::move(path)), entries_(std::move(entries)) {}

    // The returned function holds a pointer to this folder and not a copy of its entries, so the
    // folder must outlive it. An empty string means the name is free; a non-empty one is the
    // stored name that blocks it.
    EntryLookupFn Lookup() {
        return [this](const std::wstring& fullPath) {
            // Logged before the folder is compared, so paths that lead elsewhere show up in the
            // log too.
            queries.push_back(fullPath);
            const std::size_t cut = fullPath.rfind(L'\\');
            // A path in another folder, or with no backslash at all, finds nothing. A chooser that
            // asked in the wrong place would therefore see free names everywhere and fail the rows
            // whose first name is taken.
            if (cut == std::wstring::npos || fullPath.substr(0, cut) != path_)
                return std::wstring();
            const std::wstring leaf = fullPath.substr(cut + 1);
            for (const Entry& e : entries_)
                if (AsciiLower(e.name) == AsciiLower(leaf))
                    return e.name;
            return std::wstring();
        };
    }

    // Full paths in the order they were asked for. The list grows across calls until a test clears
    // it, so front() and back() refer to one search only if the folder is new or the list was
    // emptied.
    std::vector<std::wstring> queries;

  private:
    // Works on its own copy, so stored names keep their spelling. Letters outside A to Z stay as
    // they are, which is enough here because the names stored in these tests are plain ASCII.
    static std::wstring AsciiLower(std::wstring s) {
        for (wchar_t& c : s)
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c - L'A' + L'a');
        return s;
    }

    std::wstring path_;
    std::vector<Entry> entries_;
};

using Kind = FakeFolder::Kind;

// Appends numbered JPEG names from the first number to the last, both included, to a copy of the
// given entries. The name without a number has to be passed in: {Tarnwick.jpg} with 2 and 10 makes
// ten entries, Tarnwick.jpg and Tarnwick2.jpg to Tarnwick10.jpg.
std::vector<FakeFolder::Entry> Numbered(std::vector<FakeFolder::Entry> entries, int from, int to) {
    for (int n = from; n <= to; ++n)
        entries.push_back({L"Tarnwick" + std::to_wstring(n) + L".jpg"});
    return entries;
}

// Has no backslash at the end, because the expected paths below add one between folder and name.
const std::wstring kDesktop = L"C:\\Users\\Owner\\Desktop";

TEST(ChooseDesktopFileNameTest, FirstFreeCandidate) {
    struct Row {
        const char* name;
        std::vector<FakeFolder::Entry> entries;
        std::wstring expected;
    };
    // In the gap row the search finds Tarnwick.jpg taken, then Tarnwick2.jpg free, and stops
    // without asking about Tarnwick3.jpg. Counting files or continuing from the highest number
    // would give a different answer there. The rows with 1 and 02 pin down the spelling: the first
    // candidate has no number, and later ones have no padding.
    const std::vector<Row> rows = {
        {"empty folder", {}, L"Tarnwick.jpg"},
        {"first two taken", {{L"Tarnwick.jpg"}, {L"Tarnwick2.jpg"}}, L"Tarnwick3.jpg"},
        {"only the second taken", {{L"Tarnwick2.jpg"}}, L"Tarnwick.jpg"},
        {"first to tenth taken", Numbered({{L"Tarnwick.jpg"}}, 2, 10), L"Tarnwick11.jpg"},
        {"a gap is reused", {{L"Tarnwick.jpg"}, {L"Tarnwick3.jpg"}}, L"Tarnwick2.jpg"},
        {"small letters", {{L"tarnwick.jpg"}}, L"Tarnwick2.jpg"},
        {"capitals", {{L"TARNWICK.JPG"}}, L"Tarnwick2.jpg"},
        {"mixed case later on", {{L"Tarnwick.jpg"}, {L"tARNWICK2.Jpg"}}, L"Tarnwick3.jpg"},
        {"hidden file", {{L"Tarnwick.jpg", Kind::HiddenFile}}, L"Tarnwick2.jpg"},
        {"system file", {{L"Tarnwick.jpg", Kind::SystemFile}}, L"Tarnwick2.jpg"},
        {"folder of that name", {{L"Tarnwick.jpg", Kind::Folder}}, L"Tarnwick2.jpg"},
        {"hidden second file", {{L"Tarnwick.jpg"}, {L"Tarnwick2.jpg", Kind::HiddenFile}}, L"Tarnwick3.jpg"},
        {"no candidate carries 1", {{L"Tarnwick1.jpg"}}, L"Tarnwick.jpg"},
        {"1 does not fill the gap", {{L"Tarnwick.jpg"}, {L"Tarnwick1.jpg"}}, L"Tarnwick2.jpg"},
        {"no leading zeros", {{L"Tarnwick.jpg"}, {L"Tarnwick02.jpg"}}, L"Tarnwick2.jpg"},
        {"look-alikes are not taken",
         {{L"Tarnwick.jpeg"}, {L"Tarnwick.jpg.bak"}, {L"Tarnwick .jpg"}, {L"Other.jpg"}},
         L"Tarnwick.jpg"},
        {"a thousand taken", Numbered({{L"Tarnwick.jpg"}}, 2, 1000), L"Tarnwick1001.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row starts with an empty log, so the last path below belongs to
        // this row's search.
        FakeFolder folder(kDesktop, row.entries);
        EXPECT_EQ(ChooseDesktopFileName(kDesktop, folder.Lookup()), row.expected);
        // The search ends at the result: its path is the last one looked up.
        ASSERT_FALSE(folder.queries.empty());
        // Calling back() on an empty vector is undefined, which is why the check above is an
        // ASSERT that leaves the test instead of carrying on.
        EXPECT_EQ(folder.queries.back(), kDesktop + L"\\" + row.expected);
    }
}

// PNG names follow the same rule with their own extension, and the two kinds never take each
// other's numbers: a JPEG does not make its PNG twin's name taken, nor the other way round.
TEST(ChooseDesktopFileNameTest, PngNamesCountApartFromJpegNames) {
    struct Row {
        const char* name;
        std::vector<FakeFolder::Entry> entries;
        std::wstring png;
        std::wstring jpeg;
    };
    // Each row has one set of entries and two answers. With both kinds present, Tarnwick.png and
    // Tarnwick2.png push the PNG to 3, while the single Tarnwick.jpg pushes the JPEG just to 2.
    // Tarnwick.png.jpg blocks neither, since the whole name has to match.
    const std::vector<Row> rows = {
        {"empty folder", {}, L"Tarnwick.png", L"Tarnwick.jpg"},
        {"the first PNG taken", {{L"Tarnwick.png"}}, L"Tarnwick2.png", L"Tarnwick.jpg"},
        {"JPEGs only", {{L"Tarnwick.jpg"}, {L"Tarnwick2.jpg"}}, L"Tarnwick.png", L"Tarnwick3.jpg"},
        {"both kinds",
         {{L"Tarnwick.png"}, {L"Tarnwick.jpg"}, {L"Tarnwick2.png"}},
         L"Tarnwick3.png",
         L"Tarnwick2.jpg"},
        {"another spelling", {{L"TARNWICK.PNG"}, {L"tarnwick2.Png"}}, L"Tarnwick3.png", L"Tarnwick.jpg"},
        {"a gap is reused", {{L"Tarnwick.png"}, {L"Tarnwick3.png"}}, L"Tarnwick2.png", L"Tarnwick.jpg"},
        {"a folder of that name", {{L"Tarnwick.png", Kind::Folder}}, L"Tarnwick2.png", L"Tarnwick.jpg"},
        {"look-alikes are not taken",
         {{L"Tarnwick.pngx"}, {L"Tarnwick.png.jpg"}},
         L"Tarnwick.png",
         L"Tarnwick.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFolder folder(kDesktop, row.entries);
        EXPECT_EQ(ChooseDesktopFileName(kDesktop, folder.Lookup(), kPngExtension), row.png);
        // Has to come before the JPEG search, which adds its own paths to the same log and would
        // change what back() returns.
        EXPECT_EQ(folder.queries.back(), kDesktop + L"\\" + row.png);
        // Leaving out the extension selects the JPEG names.
        EXPECT_EQ(ChooseDesktopFileName(kDesktop, folder.Lookup()), row.jpeg);
    }
    EXPECT_EQ(CandidateName(1, kPngExtension), L"Tarnwick.png");
    EXPECT_EQ(CandidateName(12, kPngExtension), L"Tarnwick12.png");
}

TEST(ChooseDesktopFileNameTest, LooksUpEachCandidateInTurnUnderTheFolder) {
    struct Row {
        const char* name;
        std::wstring desktopDir;
        std::vector<std::wstring> queries;
    };
    const std::vector<Row> rows = {
        {"ordinary folder",
         kDesktop,
         {kDesktop + L"\\Tarnwick.jpg", kDesktop + L"\\Tarnwick2.jpg", kDesktop + L"\\Tarnwick3.jpg"}},
        {"empty folder text", L"", {L"\\Tarnwick.jpg", L"\\Tarnwick2.jpg", L"\\Tarnwick3.jpg"}},
        {"folder ending in a backslash",
         L"C:\\",
         {L"C:\\\\Tarnwick.jpg", L"C:\\\\Tarnwick2.jpg", L"C:\\\\Tarnwick3.jpg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::wstring> seen;
        // Answers by the number of calls and not by name, so it works for any folder text. The
        // path is stored before the size is tested: calls one and two see sizes 1 and 2 and report
        // a taken name, and call three sees 3 and reports a free one.
        const EntryLookupFn takesTwo = [&seen](const std::wstring& path) {
            seen.push_back(path);
            // The look-up spells what it finds its own way; only the name without its folder counts.
            return seen.size() <= 2 ? path.substr(path.rfind(L'\\') + 1) : std::wstring();
        };
        EXPECT_EQ(ChooseDesktopFileName(row.desktopDir, takesTwo), L"Tarnwick3.jpg");
        // Comparing the whole list also catches a skipped candidate, a repeated question or a
        // look-up made after the free name was found.
        EXPECT_EQ(seen, row.queries);
    }
}

// Nothing is remembered between searches. The first result is never added to the folder, so the
// second search has to arrive at Tarnwick2.jpg again.
TEST(ChooseDesktopFileNameTest, EveryCallStartsAgainAtTheFirstCandidate) {
    FakeFolder folder(kDesktop, {{L"Tarnwick.jpg"}});
    EXPECT_EQ(ChooseDesktopFileName(kDesktop, folder.Lookup()), L"Tarnwick2.jpg");
    // Without this, front() would still be the first search's opening question and say nothing
    // about the second.
    folder.queries.clear();
    EXPECT_EQ(ChooseDesktopFileName(kDesktop, folder.Lookup()), L"Tarnwick2.jpg");
    EXPECT_EQ(folder.queries.front(), kDesktop + L"\\Tarnwick.jpg");
}

TEST(CandidateNameTest, CounterInPlainDecimal) {
    struct Row {
        unsigned long long n;
        std::wstring name;
    };
    // 123456789012 does not fit in 32 bits, and the last row is the largest 64-bit unsigned value,
    // so a narrower or signed counter on the way to text would show here. The digits carry no
    // grouping marks.
    const std::vector<Row> rows = {
        {1, L"Tarnwick.jpg"},
        {2, L"Tarnwick2.jpg"},
        {10, L"Tarnwick10.jpg"},
        {123456789012ULL, L"Tarnwick123456789012.jpg"},
        {18446744073709551615ULL, L"Tarnwick18446744073709551615.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "n = " << row.n);
        EXPECT_EQ(CandidateName(row.n), row.name);
    }
}

TEST(SameNameIgnoringCaseTest, LettersMatchTheirOtherCaseAndNothingElse) {
    struct Row {
        std::wstring a, b;
        bool same;
    };
    // Several rows rule out shortcuts. [ and {, @ and `, and the multiplication and division signs
    // lie 0x20 apart just as ASCII and Latin-1 letter pairs do, yet are not letters. The capital
    // of U+00FF is U+0178, far outside that distance, and in the next block the capitals are on
    // even codes in some runs and odd codes in others.
    const std::vector<Row> rows = {
        {L"Tarnwick.jpg", L"TARNWICK.JPG", true},
        {L"Tarnwick.jpg", L"tarnwick.jpg", true},
        {L"", L"", true},
        {L"Tarnwick.jpg", L"Tarnwick2.jpg", false},
        {L"Tarnwick.jpg", L"Tarnwick.jp", false},
        {L"Tarnwick.jpg", L"", false},
        {L"caf\u00e9", L"CAF\u00c9", true},                     // e acute
        {L"\u00e4rger", L"\u00c4RGER", true},                   // a diaeresis
        {L"\u00fe\u00f8", L"\u00de\u00d8", true},               // thorn, o stroke
        {L"\u00ff", L"\u0178", true},                           // y diaeresis and its capital
        {L"\u0142\u00f3d\u017a", L"\u0141\u00d3D\u0179", true}, // Polish, from both Latin blocks
        {L"\u0101\u0107\u010d\u0111", L"\u0100\u0106\u010c\u0110", true},
        {L"\u013e\u0148", L"\u013d\u0147", true}, // the run whose capitals sit on odd codes
        {L"\u00f7", L"\u00d7", false},            // division and multiplication signs
        {L"\u00e9", L"e", false},                 // accents are not dropped
        {L"\u00df", L"SS", false},                // no folding into two letters
        {L"\u0138", L"\u0137", false},            // kra has no capital
        {L"[", L"{", false},
        {L"@", L"`", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(row.a) << " vs " << ::testing::PrintToString(row.b));
        EXPECT_EQ(SameNameIgnoringCase(row.a, row.b), row.same);
        // Swapping the arguments checks that the result does not depend on order, for instance
        // when the shorter name is a prefix of the longer one.
        EXPECT_EQ(SameNameIgnoringCase(row.b, row.a), row.same);
    }
}

TEST(CutDesktopPathTest, PathEndsAtTheFirstZeroCharacter) {
    // The shell fills a fixed-size buffer: the path, its zero and whatever was there before.
    std::wstring fullBuffer(300, L'\0');
    const std::wstring inBuffer = L"C:\\Users\\Owner\\Desktop";
    // Replaces as many characters as it writes, so the length stays 300: 22 characters of path
    // followed by 278 zeros. The expected result has the 22 alone.
    fullBuffer.replace(0, inBuffer.size(), inBuffer);
    struct Row {
        const char* name;
        std::wstring text;
        std::wstring current;
        std::wstring expected;
    };
    // The s suffix keeps the embedded zeros; a plain literal would end at the first one when
    // turned into a string. A zero marks the text as complete, so a leading zero gives an empty
    // path even when there was a previous folder. Text with no zero is not used at all, and the
    // previous folder is returned instead.
    const std::vector<Row> rows = {
        {"path, zero, junk", L"C:\\Documents and Settings\\Owner\\Desktop\0junk \x7f\x01]"s, L"",
         L"C:\\Documents and Settings\\Owner\\Desktop"},
        {"small letters kept as they are", L"c:\\desktop\0"s, L"D:\\Old", L"c:\\desktop"},
        {"empty text keeps the empty start", L"", L"", L""},
        {"empty text keeps the previous folder", L"", L"D:\\Old", L"D:\\Old"},
        {"no zero keeps the previous folder", L"C:\\Desk", L"D:\\Old", L"D:\\Old"},
        {"no zero before the first cut", L"C:\\Desk", L"", L""},
        {"zero first gives the empty text", L"\0C:\\Desktop"s, L"D:\\Old", L""},
        {"underscore", L"D:\\Home\\my_pics\\Desktop\0"s, L"", L"D:\\Home\\my_pics\\Desktop"},
        {"accented letter", L"C:\\Users\\Caf\u00e9\\Desktop\0"s, L"", L"C:\\Users\\Caf\u00e9\\Desktop"},
        {"brackets, braces, tilde", L"C:\\[a]~{b}^`\0"s, L"", L"C:\\[a]~{b}^`"},
        {"outside the basic plane", L"C:\\Users\\\U0001F600\\Desktop\0"s, L"",
         L"C:\\Users\\\U0001F600\\Desktop"},
        {"only the first zero counts", L"C:\\A\0B\0"s, L"", L"C:\\A"},
        {"whole shell buffer", fullBuffer, L"D:\\Old", inBuffer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CutDesktopPath(row.text, row.current), row.expected);
    }
}

TEST(JoinPathTest, AlwaysInsertsOneSeparator) {
    struct Row {
        std::wstring folder, name, path;
    };
    const std::vector<Row> rows = {
        {L"C:\\Users\\Owner\\Desktop", L"Tarnwick.jpg", L"C:\\Users\\Owner\\Desktop\\Tarnwick.jpg"},
        {L"", L"Tarnwick.jpg", L"\\Tarnwick.jpg"},
        {L"C:\\", L"Tarnwick2.jpg", L"C:\\\\Tarnwick2.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.folder));
        EXPECT_EQ(JoinPath(row.folder, row.name), row.path);
    }
}

TEST(TempPrintFileTest, InTheTemporaryFolderWithOneSeparator) {
    struct Row {
        std::wstring folder, path;
    };
    const std::vector<Row> rows = {
        {L"C:\\Users\\Owner\\AppData\\Local\\Temp\\",
         L"C:\\Users\\Owner\\AppData\\Local\\Temp\\tarnwick-print.jpg"},
        {L"C:\\Users\\Owner\\AppData\\Local\\Temp",
         L"C:\\Users\\Owner\\AppData\\Local\\Temp\\tarnwick-print.jpg"},
        {L"C:\\Tools", L"C:\\Tools\\tarnwick-print.jpg"},
        {L"C:\\", L"C:\\tarnwick-print.jpg"},
        {L"\\\\server\\share\\tmp\\", L"\\\\server\\share\\tmp\\tarnwick-print.jpg"},
        {L"", L"\\tarnwick-print.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.folder));
        EXPECT_EQ(TempPrintFile(row.folder), row.path);
    }
}

// A fixed time, in the order year, month, day, hour, minute, second, so the expected names do not
// depend on the clock.
const LocalTime kMorning{2026, 12, 19, 8, 30, 12};

TEST(DatedNameTest, DateAndTimeWithTwoDigitsEachAndTheCounterInBrackets) {
    struct Row {
        LocalTime at;
        unsigned long long n;
        std::wstring_view extension;
        std::wstring expected;
    };
    // Counter 1 leaves the brackets out, as the numbered names leave out their 1; from 2 on it
    // follows a space. The time is written with dots because Windows does not allow a colon in a
    // file name.
    const std::vector<Row> rows = {
        {kMorning, 1, kPngExtension, L"Tarnwick 2026-12-19 08.30.12.png"},
        {kMorning, 2, kPngExtension, L"Tarnwick 2026-12-19 08.30.12 (2).png"},
        {kMorning, 12, kJpegExtension, L"Tarnwick 2026-12-19 08.30.12 (12).jpg"},
        // Every field padded: a name sorts by time in a folder listing.
        {{2027, 1, 2, 0, 0, 5}, 1, kJpegExtension, L"Tarnwick 2027-01-02 00.00.05.jpg"},
        {{2026, 10, 31, 23, 59, 59}, 1, kJpegExtension, L"Tarnwick 2026-10-31 23.59.59.jpg"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DatedName(r.at, r.n, r.extension), r.expected) << r.n;
}

TEST(ChooseDatedFileNameTest, ATakenNameGetsTheFirstFreeCounter) {
    struct Row {
        const char* name;
        std::vector<FakeFolder::Entry> entries;
        std::wstring expected;
    };
    // In the third row the plain name is taken, and the (2) name is taken too although it is
    // stored in another case, so the search goes on to (3).
    const std::vector<Row> rows = {
        {"empty folder", {}, L"Tarnwick 2026-12-19 08.30.12.png"},
        // Two captures in one second, or the hour a clock set back repeats.
        {"same second", {{L"Tarnwick 2026-12-19 08.30.12.png"}}, L"Tarnwick 2026-12-19 08.30.12 (2).png"},
        {"third in that second",
         {{L"Tarnwick 2026-12-19 08.30.12.png"}, {L"tarnwick 2026-12-19 08.30.12 (2).PNG"}},
         L"Tarnwick 2026-12-19 08.30.12 (3).png"},
        {"a folder of the name",
         {{L"Tarnwick 2026-12-19 08.30.12.png", Kind::Folder}},
         L"Tarnwick 2026-12-19 08.30.12 (2).png"},
        // Each kind counts apart, as the numbered names do.
        {"a JPEG of that second",
         {{L"Tarnwick 2026-12-19 08.30.12.jpg"}},
         L"Tarnwick 2026-12-19 08.30.12.png"},
        {"numbered names are no obstacle",
         {{L"Tarnwick.png"}, {L"Tarnwick2.png"}},
         L"Tarnwick 2026-12-19 08.30.12.png"},
    };
    for (const Row& r : rows) {
        FakeFolder folder(kDesktop, r.entries);
        EXPECT_EQ(ChooseDatedFileName(kDesktop, folder.Lookup(), kMorning, kPngExtension), r.expected)
            << r.name;
    }
}

TEST(IsAbsoluteFolderPathTest, OnlyADriveOrAShareWithoutForbiddenCharacters) {
    struct Row {
        std::wstring folder;
        bool usable;
    };
    const std::vector<Row> rows = {
        {L"C:\\Users\\ann\\Pictures\\Screenshots", true},
        {L"D:\\", true},
        {L"d:\\shots\\", true},
        {L"C:/Users/ann/shots", true},
        {L"\\\\nas\\shots", true},
        {L"\\\\nas\\shots\\2026", true},
        {L"C:\\Shots \u00E9t\u00E9 [1] {a} #2 100%", true},
        // Relative texts would land wherever the program runs.
        {L"", false},
        {L"Screenshots", false},
        {L"C:", false},
        {L"C:Screenshots", false},
        {L"\\Screenshots", false},
        {L"..\\Screenshots", false},
        // Hand-edited nonsense.
        {L"C:\\a\\b:c", false},
        {L"C:\\what?", false},
        {L"C:\\*", false},
        {L"C:\\a<b>", false},
        {L"C:\\a|b", false},
        {L"C:\\\"quoted\"", false},
        {L"C:\\tab\there", false},
        {L"1:\\shots", false},
        {L"\\\\", false},
        {L"\\\\nas", false},
        {L"\\\\nas\\", false},
        {L"\\\\\\nas\\shots", false},
        // Device paths are not folders a user picks.
        {L"\\\\?\\C:\\shots", false},
        {L"\\\\.\\PhysicalDrive0", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IsAbsoluteFolderPath(r.folder), r.usable) << std::string(r.folder.begin(), r.folder.end());
}

TEST(FolderNameOfTest, TheLastPartWithoutItsSeparators) {
    struct Row {
        std::wstring folder;
        std::wstring name;
        std::wstring joinable;
    };
    const std::vector<Row> rows = {
        {L"D:\\Shots\\Screenshots", L"Screenshots", L"D:\\Shots\\Screenshots"},
        {L"D:\\Shots\\Screenshots\\", L"Screenshots", L"D:\\Shots\\Screenshots"},
        {L"D:\\Shots\\Screenshots\\\\", L"Screenshots", L"D:\\Shots\\Screenshots"},
        {L"D:\\", L"D:", L"D:"},
        {L"C:/Users/ann/shots/", L"shots", L"C:/Users/ann/shots"},
        {L"\\\\nas\\shots", L"shots", L"\\\\nas\\shots"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FolderNameOf(r.folder), r.name);
        EXPECT_EQ(WithoutTrailingSeparators(r.folder), r.joinable);
    }
}

} // namespace
} // namespace tarnwick
