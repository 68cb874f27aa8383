// The real clipboard service: the picture it offers, pixel for pixel; another program holding the
// clipboard, let go once our first open was refused, so the retry runs every time, also at the
// owner's end; one that asks for our PNG while we wait for it; and one held for longer than the
// retry lasts, which fails and says so in the trace.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace.h"
#include "platform/trace_events.h"
#include "services/clipboard.h"
#include "win/support/capture_test_support.h"
#include "win/support/clipboard_holder.h"
#include "win/support/pixel_pattern.h"
#include "win/support/trace_file.h"

namespace tarnwick {
namespace {

using namespace capture_test;
using clipboard_test::ClipboardHolder;
using pixel_pattern::Mismatches;
using pixel_pattern::Unique;
using trace_test::TraceToFile;

DibSection Pattern(int width, int height, std::uint32_t seed = 0) {
    return MakeSection(width, height, [seed](int x, int y) { return Unique(x, y, seed); });
}

// The size of the clipboard's memory under `format`, as a program reading it sees it; 0 for none.
std::size_t ClipboardMemorySize(UINT format) {
    if (!::OpenClipboard(nullptr))
        return 0;
    const HANDLE data = ::GetClipboardData(format);
    const std::size_t size = data ? ::GlobalSize(data) : 0;
    ::CloseClipboard();
    return size;
}

class WinClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override { EmptyTheClipboard(); }
    TempFolder temp_;
};

TEST_F(WinClipboardTest, OffersEveryPixelOfTheCallersPictureAndKeepsItsOwnCopy) {
    // Widths whose rows need 1, 2 or 3 pad bytes, and none, so a row read at the wrong stride shows.
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{48, 32}, std::pair{2, 1}, std::pair{1, 3}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        DibSection picture = Pattern(w, h);
        WinClipboard clipboard;
        ASSERT_TRUE(clipboard.SetPicture(picture));
        // The clipboard has a copy: changing the caller's memory afterwards does not reach it.
        std::memset(picture.Bits(), 0, picture.Header().biSizeImage);
        const std::optional<Pixels> pasted = ReadClipboardDib();
        ASSERT_TRUE(pasted) << "CF_DIB is offered";
        EXPECT_EQ(Mismatches(*pasted, w, h), "");
        EXPECT_TRUE(::IsClipboardFormatAvailable(CF_BITMAP)) << "programs that paste a bitmap get one";
    }
}

TEST_F(WinClipboardTest, ASecondPictureReplacesTheFirst) {
    WinClipboard clipboard;
    ASSERT_TRUE(clipboard.SetPicture(Pattern(48, 32)));
    ASSERT_TRUE(clipboard.SetPicture(Pattern(24, 16, 7)));
    const std::optional<Pixels> pasted = ReadClipboardDib();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Mismatches(*pasted, 24, 16, 7), "");
    EXPECT_FALSE(clipboard.SetPicture(DibSection{})) << "an empty section is refused";
}

// "PNG" beside the DIB: offered after it, made only when a program asks, the same pixels, and
// still there once the program (its owner window) is gone.
TEST_F(WinClipboardTest, OffersAPngAfterTheDibAndMakesItOnlyWhenAsked) {
    TraceToFile trace(temp_ / L"trace.txt");
    const UINT png = ::RegisterClipboardFormatW(L"PNG");
    std::size_t rendered = 0;
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{1, 3}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        WinClipboard clipboard;
        ASSERT_TRUE(clipboard.SetPicture(Pattern(w, h)));
        const std::vector<UINT> formats = ClipboardFormats();
        ASSERT_FALSE(formats.empty());
        EXPECT_EQ(formats.front(), static_cast<UINT>(CF_DIB)) << "the DIB is still the first picture";
        EXPECT_NE(std::find(formats.begin(), formats.end(), png), formats.end()) << "PNG is offered";
        EXPECT_EQ(trace.Count(trace::kClipboardPngRendered), rendered) << "nobody asked for it yet";

        const std::vector<std::uint8_t> first = ReadClipboardPng();
        const std::optional<Pixels> decoded = DecodePngBytes(first);
        ASSERT_TRUE(decoded) << "the PNG, as another program asking for it gets it";
        EXPECT_EQ(Mismatches(*decoded, w, h), "");
        const std::optional<Pixels> dib = ReadClipboardDib();
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->rgb, decoded->rgb) << "the same pixels as the DIB";
        // Programs that save the clipboard's PNG take the whole memory as the file: it is cut to
        // the bytes written, not left at the encoder's growing capacity (allocation rounding
        // aside).
        const std::size_t memory = ClipboardMemorySize(png);
        EXPECT_GE(memory, first.size());
        EXPECT_LE(memory, first.size() + 64) << "the file is " << first.size() << " bytes";
        EXPECT_EQ(trace.Count(trace::kClipboardPngRendered), ++rendered)
            << "made once, however often it is read";
        EmptyTheClipboard();
    }
}

TEST_F(WinClipboardTest, WhatWasNeverAskedForIsMadeWhenTheOwnerGoesAndBothFormatsStay) {
    {
        WinClipboard clipboard;
        ASSERT_TRUE(clipboard.SetPicture(Pattern(48, 32, 3)));
        // The program ends: its clipboard window goes with it.
    }
    const std::optional<Pixels> dib = ReadClipboardDib();
    ASSERT_TRUE(dib) << "the DIB outlives the program";
    EXPECT_EQ(Mismatches(*dib, 48, 32, 3), "");
    const std::optional<Pixels> decoded = DecodePngBytes(ReadClipboardPng());
    ASSERT_TRUE(decoded) << "and so does the PNG, made on the way out";
    EXPECT_EQ(Mismatches(*decoded, 48, 32, 3), "");
}

TEST_F(WinClipboardTest, AClipboardHeldWhenTheOwnerGoesIsWaitedForAndThePngIsStillMade) {
    TraceToFile trace(temp_ / L"trace.txt");
    std::optional<ClipboardHolder> holder;
    {
        WinClipboard clipboard;
        ASSERT_TRUE(clipboard.SetPicture(Pattern(48, 32, 4)));
        // Another program holds the clipboard as the program ends, and lets go once the owner's
        // first open at its end has been refused.
        holder.emplace([&trace] { return trace.Holds(trace::kClipboardBusy); });
        ASSERT_TRUE(holder->held());
    }
    holder->LetGo();
    EXPECT_TRUE(holder->letGoOnCondition()) << "the owner's end never found the clipboard held";
    const std::optional<Pixels> decoded = DecodePngBytes(ReadClipboardPng());
    ASSERT_TRUE(decoded) << "the PNG, made on the way out once the other program let go\n" << trace.Text();
    EXPECT_EQ(Mismatches(*decoded, 48, 32, 4), "");
    EXPECT_FALSE(trace.Holds("failed")) << trace.Text();
}

// A clipboard-history tool: it holds the clipboard and, once our next open has been refused, asks
// for the PNG of the picture we put there before. It lets go only when it has its answer, which
// our thread gives while it waits to open.
TEST_F(WinClipboardTest, AProgramAskingForOurPngWhileWeWaitIsAnsweredAndTheNewPictureLands) {
    TraceToFile trace(temp_ / L"trace.txt");
    const UINT png = ::RegisterClipboardFormatW(L"PNG");
    WinClipboard clipboard;
    ASSERT_TRUE(clipboard.SetPicture(Pattern(37, 23, 1)));
    ClipboardHolder holder([&trace] { return trace.Holds(trace::kClipboardBusy); }, png);
    ASSERT_TRUE(holder.held());
    const bool set = clipboard.SetPicture(Pattern(24, 16, 2));
    holder.LetGo();

    EXPECT_TRUE(holder.letGoOnCondition()) << "the holder gave up before our open was refused";
    EXPECT_TRUE(set) << trace.Text();
    const std::optional<Pixels> asked = DecodePngBytes(PngFileIn(holder.read().data(), holder.read().size()));
    ASSERT_TRUE(asked) << "the other program got the PNG it asked for";
    EXPECT_EQ(Mismatches(*asked, 37, 23, 1), "");
    EXPECT_LT(holder.readMs(), ClipboardOwner::kOpenTimeoutMs) << "answered while we waited, not after";
    const std::optional<Pixels> pasted = ReadClipboardDib();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Mismatches(*pasted, 24, 16, 2), "") << "our new capture is on the clipboard";
    EXPECT_FALSE(trace.Holds("failed")) << trace.Text();
}

TEST_F(WinClipboardTest, AfterAnotherProgramCopiesSomethingNothingOfOursComesBack) {
    const UINT png = ::RegisterClipboardFormatW(L"PNG");
    {
        WinClipboard clipboard;
        ASSERT_TRUE(clipboard.SetPicture(Pattern(24, 16)));
        // Someone copies text: the clipboard's contents are theirs from now on.
        ASSERT_TRUE(PutClipboardText(L"copied after the capture"));
        EXPECT_FALSE(::IsClipboardFormatAvailable(png));
        // A second picture of ours is offered afresh, as the first was.
        ASSERT_TRUE(clipboard.SetPicture(Pattern(12, 8, 5)));
        const std::optional<Pixels> decoded = DecodePngBytes(ReadClipboardPng());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(Mismatches(*decoded, 12, 8, 5), "") << "the picture of now, not the one before";
        ASSERT_TRUE(PutClipboardText(L"copied last"));
    }
    // Our window's end leaves the other program's text alone.
    EXPECT_FALSE(::IsClipboardFormatAvailable(png));
    EXPECT_FALSE(ClipboardHasPicture());
    EXPECT_EQ(ReadClipboardText(), L"copied last");
}

TEST_F(WinClipboardTest, WaitsForAProgramThatLetsGoAfterTheFirstRefusal) {
    TraceToFile trace(temp_ / L"trace.txt");
    // The other program lets go only once our first open has been refused: the retry is what gets
    // the picture through, however slow the machine.
    ClipboardHolder holder([&trace] { return trace.Holds(trace::kClipboardBusy); });
    ASSERT_TRUE(holder.held());
    WinClipboard clipboard;
    const bool set = clipboard.SetPicture(Pattern(37, 23));
    holder.LetGo();
    EXPECT_TRUE(holder.letGoOnCondition()) << "the holder gave up before our open was refused";
    EXPECT_TRUE(set);
    const std::optional<Pixels> pasted = ReadClipboardDib();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Mismatches(*pasted, 37, 23), "");
    EXPECT_FALSE(trace.Holds("failed")) << trace.Text();
}

TEST_F(WinClipboardTest, AClipboardHeldPastTheRetryFailsAndLeavesATraceLine) {
    TraceToFile trace(temp_ / L"trace.txt");
    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    WinClipboard clipboard;
    const ULONGLONG started = ::GetTickCount64();
    const bool set = clipboard.SetPicture(Pattern(8, 8));
    const ULONGLONG tried = ::GetTickCount64() - started;
    const bool again = clipboard.SetPicture(Pattern(8, 8));
    holder.LetGo();

    EXPECT_FALSE(set);
    EXPECT_FALSE(again);
    EXPECT_GE(tried, ClipboardOwner::kOpenTimeoutMs)
        << "it gives up only after retrying for the whole second";
    const std::string text = trace.Text();
    std::size_t lines = 0;
    for (std::size_t at = text.find(" clipboard: OpenClipboard failed, error 5\n"); at != std::string::npos;
         at = text.find(" clipboard: OpenClipboard failed, error 5\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << "one line (ERROR_ACCESS_DENIED) for each call that gave up:\n" << text;
    EXPECT_FALSE(ClipboardHasPicture());
}

} // namespace
} // namespace tarnwick
