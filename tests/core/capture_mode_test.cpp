/*
 * Pins the four flags of CaptureFlags to the places a capture is sent, and each CaptureMode to the
 * text it is saved under. The flag tests turn a CaptureFlags into the small Flags and Routes
 * values, so that one comparison covers four booleans and prints them all on a mismatch. A capture
 * goes through the flags in one order: SelectCaptureMode, ApplyOverlayDefault, the reading of the
 * routes, ResetAfterDelivery, then Prints once more. The text tests send a mode to its text and
 * back, and list near misses that must give no mode.
 */
#include "core/capture_mode.h"
#include "core/stored_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// The four mode flags as one comparable value, so a table row can state them all at once.
struct Flags {
    // The table rows fill these by position, so {true, true, false, false} means jpg and copy.
    // Swapping two members would still compile and would quietly change what the rows say.
    bool jpg, copy, print, both;
    bool operator==(const Flags&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Flags.
// The SCOPED_TRACE messages below stream Flags through it as well.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "{jpg " << f.jpg << ", copy " << f.copy << ", print " << f.print << ", both " << f.both
              << "}";
}

// jpg stands for saveFile and both for fileAndClipboard. WithFlags has to use the same pairs, or a
// row would set one flag and check another.
Flags FlagsOf(const CaptureFlags& s) {
    return {s.saveFile, s.copy, s.print, s.fileAndClipboard};
}

// Sets the flags directly, without SelectCaptureMode, so a test can start from combinations that
// no mode selects, such as kAll.
CaptureFlags WithFlags(Flags f) {
    CaptureFlags s;
    s.saveFile = f.jpg;
    s.copy = f.copy;
    s.print = f.print;
    s.fileAndClipboard = f.both;
    return s;
}

constexpr Flags kNone{false, false, false, false};
constexpr Flags kAll{true, true, true, true};

// R1 file, R2 file is the temporary print file, R3 clipboard, R4 printing.
struct Routes {
    // tempFile tells which kind of file it would be, not that one is written: with print alone,
    // file is false and tempFile is true.
    bool file, tempFile, clipboard, prints;
    bool operator==(const Routes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Routes& r) {
    return os << "{file " << r.file << ", temp " << r.tempFile << ", clipboard " << r.clipboard << ", prints "
              << r.prints << "}";
}

// Reads the flags as they stand at the call, so it belongs before ResetAfterDelivery: once a jpg
// capture is reset, its flags are kNone and route nowhere.
Routes RoutesOf(const CaptureFlags& s) {
    return {s.WritesFile(), s.FileIsTempPrintFile(), s.WritesClipboard(), s.Prints()};
}

TEST(ShowInTrayTest, ProcessStartsWithEverythingClear) {
    const CaptureFlags s;
    EXPECT_EQ(FlagsOf(s), kNone);
}

// One capture per mode, followed from the mode's choice through the overlay's default to the
// delivery's reset, whatever the flags held before.
TEST(ShowInTrayTest, CaptureLifecyclePerMode) {
    struct Row {
        const char* name;
        CaptureMode mode;
        Flags selected;      // after SelectCaptureMode
        Flags atDelivery;    // after ApplyOverlayDefault
        Routes routes;       // read at the delivery
        Flags afterDelivery; // after ResetAfterDelivery
        bool printsAfterReset;
    };
    // In the print row the choice sets print alone. The overlay's default then adds both, as
    // neither jpg nor copy is set, and all four routes become true. The reset drops both but keeps
    // print.
    const Row rows[] = {
        {"jpg",
         CaptureMode::Jpg,
         {true, false, false, false},
         {true, false, false, false},
         {true, false, false, false},
         kNone,
         false},
        {"copy",
         CaptureMode::Copy,
         {false, true, false, false},
         {false, true, false, false},
         {false, false, true, false},
         kNone,
         false},
        {"print",
         CaptureMode::Print,
         {false, false, true, false},
         {false, false, true, true},
         {true, true, true, true},
         {false, false, true, false},
         true},
        // Save and Copy: the desktop file and the clipboard through the jpg and copy flags; fileAndClipboard
        // stays the overlay's default, so the file is never the temporary print file.
        {"both",
         CaptureMode::Both,
         {true, true, false, false},
         {true, true, false, false},
         {true, false, true, false},
         kNone,
         false},
    };
    // Each mode is tried after four earlier states, 16 runs in all. The leftovers make sure that
    // SelectCaptureMode clears flags as well as setting them: jpg after kAll must end as jpg
    // alone.
    const Flags before[] = {kNone, kAll, {false, false, true, false}, {false, false, false, true}};
    for (const Row& row : rows) {
        for (const Flags& prior : before) {
            SCOPED_TRACE(::testing::Message() << row.name << " after " << prior);
            CaptureFlags s = WithFlags(prior);
            s.SelectCaptureMode(row.mode);
            EXPECT_EQ(FlagsOf(s), row.selected);
            s.ApplyOverlayDefault();
            EXPECT_EQ(FlagsOf(s), row.atDelivery);
            EXPECT_EQ(RoutesOf(s), row.routes);
            s.ResetAfterDelivery();
            EXPECT_EQ(FlagsOf(s), row.afterDelivery);
            // Printing comes after the reset, so it must still see print.
            EXPECT_EQ(s.Prints(), row.printsAfterReset);
        }
    }
}

TEST(ShowInTrayTest, OverlayDefaultAddsBothOnlyWhenNothingRoutesAFileOrTheClipboard) {
    struct Row {
        Flags in, out;
    };
    // print does not count as a route here: print alone gains both, while jpg with print stays as
    // it is because jpg already routes a file.
    const Row rows[] = {
        {kNone, {false, false, false, true}},
        {{false, false, true, false}, {false, false, true, true}},
        {{false, false, false, true}, {false, false, false, true}},
        {{true, false, false, false}, {true, false, false, false}},
        {{false, true, false, false}, {false, true, false, false}},
        {{true, false, true, false}, {true, false, true, false}},
        {{false, true, true, false}, {false, true, true, false}},
        {kAll, kAll},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "from " << row.in);
        CaptureFlags s = WithFlags(row.in);
        s.ApplyOverlayDefault();
        EXPECT_EQ(FlagsOf(s), row.out);
    }
}

TEST(ShowInTrayTest, DefaultRoutingWithoutAModeGoesToDesktopFileAndClipboard) {
    CaptureFlags s;
    // With no mode chosen the default sets both and nothing else. print is clear, so the file is a
    // lasting one and not the temporary print file.
    s.ApplyOverlayDefault();
    EXPECT_EQ(RoutesOf(s), (Routes{true, false, true, false}));
}

TEST(ShowInTrayTest, ResetAndStartupClearEverythingButPrint) {
    struct Row {
        Flags in, out;
    };
    const Row rows[] = {
        {kAll, {false, false, true, false}},
        {{false, false, true, true}, {false, false, true, false}},
        {{true, true, false, true}, kNone},
        {kNone, kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "from " << row.in);
        CaptureFlags reset = WithFlags(row.in);
        reset.ResetAfterDelivery();
        EXPECT_EQ(FlagsOf(reset), row.out);
        // Starts from a new copy of the row's flags. Calling ClearAtStartup on the object already
        // reset would prove nothing, since the reset has cleared it.
        CaptureFlags startup = WithFlags(row.in);
        startup.ClearAtStartup();
        EXPECT_EQ(FlagsOf(startup), row.out);
    }
}

TEST(ShowInTrayTest, PrintSurvivesUntilAnotherModeIsChosen) {
    for (CaptureMode next : {CaptureMode::Copy, CaptureMode::Jpg, CaptureMode::Both}) {
        SCOPED_TRACE(::testing::Message() << "next mode " << static_cast<int>(next));
        CaptureFlags s;
        s.SelectCaptureMode(CaptureMode::Print);
        s.ApplyOverlayDefault();
        s.ResetAfterDelivery();
        // An ASSERT, because the checks after it mean something only if print outlived the
        // delivery. Had it been cleared already, they would pass without the next mode doing
        // anything.
        ASSERT_TRUE(s.print);
        s.SelectCaptureMode(next);
        EXPECT_FALSE(s.print);
        EXPECT_FALSE(s.Prints());
    }
}

TEST(ShowInTrayTest, RoutingRules) {
    struct Row {
        Flags flags;
        Routes routes;
    };
    // In these rows file needs jpg or both, the clipboard needs copy or both, and temp and prints
    // are true exactly where print is.
    const Row rows[] = {
        {kNone, {false, false, false, false}},
        {{true, false, false, false}, {true, false, false, false}},
        {{false, true, false, false}, {false, false, true, false}},
        {{false, false, false, true}, {true, false, true, false}},
        {{false, false, true, false}, {false, true, false, true}},
        {{false, false, true, true}, {true, true, true, true}},
        {{true, true, false, false}, {true, false, true, false}},
        {kAll, {true, true, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "flags " << row.flags);
        EXPECT_EQ(RoutesOf(WithFlags(row.flags)), row.routes);
    }
}

TEST(CaptureModeTextTest, EachModeIsSavedUnderItsOwnText) {
    struct Row {
        CaptureMode mode;
        const wchar_t* text;
    };
    const Row rows[] = {{CaptureMode::Jpg, L"jpg"},
                        {CaptureMode::Print, L"print"},
                        {CaptureMode::Copy, L"copy"},
                        {CaptureMode::Both, L"both"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(row.mode));
        EXPECT_EQ(ModeText(row.mode), row.text);
        // The two functions have to agree on the spelling, or a mode written to the settings would
        // not be read back.
        EXPECT_EQ(ModeFromText(ModeText(row.mode)), row.mode);
    }
}

TEST(CaptureModeTextTest, OnlyTheExactTextsAreRecognised) {
    using namespace std::string_literals;
    struct Row {
        // A std::wstring and not a pointer, so that the row with the trailing null character keeps
        // its length of 4. Read through a pointer, it would end at the null and look the same as
        // jpg.
        std::wstring text;
        std::optional<CaptureMode> mode;
    };
    // The refused texts include a changed case, a space on either side, a letter too few or too
    // many, and two modes joined by a comma: nothing is trimmed, folded or split.
    const std::vector<Row> rows = {
        {L"jpg", CaptureMode::Jpg},   {L"print", CaptureMode::Print},
        {L"copy", CaptureMode::Copy}, {L"JPG", std::nullopt},
        {L"Jpg", std::nullopt},       {L" jpg", std::nullopt},
        {L"jpg ", std::nullopt},      {L"", std::nullopt},
        {L"Print", std::nullopt},     {L"COPY", std::nullopt},
        {L"jp", std::nullopt},        {L"jpgx", std::nullopt},
        {L"jpg\0"s, std::nullopt},    {L"clipboard", std::nullopt},
        {L"both", CaptureMode::Both}, {L"Both", std::nullopt},
        {L"BOTH", std::nullopt},      {L"both ", std::nullopt},
        {L"jpg,copy", std::nullopt},  {L"bot", std::nullopt},
    };
    for (const Row& row : rows) {
        // The length is printed too, because a trailing space or null character is easy to miss in
        // the text itself.
        SCOPED_TRACE(::testing::Message() << "text of " << row.text.size()
                                          << " characters: " << ::testing::PrintToString(row.text));
        EXPECT_EQ(ModeFromText(row.text), row.mode);
    }
}

TEST(CaptureModeTextTest, NothingStoredMeansSaveToDesktop) {
    // The default goes through the same exact match as a stored text, so a change to its spelling
    // could leave no mode at all.
    EXPECT_EQ(ModeFromText(kModeSettingDefault), CaptureMode::Jpg);
}

} // namespace
} // namespace tarnwick
