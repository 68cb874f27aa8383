// The real clipboard service: the picture it offers, pixel for pixel; another program holding the
// clipboard, let go once our first open was refused, so the retry runs every time; and one held for
// longer than the retry lasts, which fails and says so in the trace.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "capture_test_support.h"
#include "clipboard_holder.h"
#include "pixel_pattern.h"
#include "services/clipboard.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {
namespace {

using namespace capture_test;
using clipboard_test::ClipboardHolder;
using pixel_pattern::Mismatches;
using pixel_pattern::Unique;

cDIBSection Pattern(int width, int height, std::uint32_t seed = 0) {
    return MakeSection(width, height, [seed](int x, int y) { return Unique(x, y, seed); });
}

// The program's trace written to a file while the object lives (TARNWICK_TRACE, read by
// trace::Init), and off again afterwards.
class TraceToFile {
  public:
    explicit TraceToFile(std::wstring path) : path_(std::move(path)) {
        ::SetEnvironmentVariableW(L"TARNWICK_TRACE", path_.c_str());
        trace::Init();
    }
    ~TraceToFile() {
        ::SetEnvironmentVariableW(L"TARNWICK_TRACE", nullptr);
        trace::Init();
    }
    TraceToFile(const TraceToFile&) = delete;
    TraceToFile& operator=(const TraceToFile&) = delete;

    // What the trace holds so far; the program keeps the file open for writing meanwhile.
    std::string Text() const {
        unique_hfile file(::CreateFileW(path_.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string text;
        if (!file)
            return text;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        return text;
    }
    bool Holds(std::string_view what) const { return Text().find(what) != std::string::npos; }

  private:
    std::wstring path_;
};

class WinClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override { EmptyTheClipboard(); }
    TempFolder temp_;
};

TEST_F(WinClipboardTest, OffersEveryPixelOfTheCallersPictureAndKeepsItsOwnCopy) {
    // Widths whose rows need 1, 2 or 3 pad bytes, and none, so a row read at the wrong stride shows.
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{48, 32}, std::pair{2, 1}, std::pair{1, 3}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        cDIBSection picture = Pattern(w, h);
        WinClipboard clipboard;
        ASSERT_TRUE(clipboard.SetPicture(picture));
        // The clipboard has a copy: changing the caller's memory afterwards does not reach it.
        std::memset(picture.DIBSectionBitsPtr(), 0, picture.Header().biSizeImage);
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
    EXPECT_FALSE(clipboard.SetPicture(cDIBSection{})) << "an empty section is refused";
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
    EXPECT_GE(tried, WinClipboard::kOpenTimeoutMs) << "it gives up only after retrying for the whole second";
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
