// The end of a capture without the overlay around it: what is cut from the snapshot and delivered,
// when nothing is, and that a delivery under way is neither joined nor repeated from inside its
// own message boxes and print job.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "capture/capture_output.h"
#include "capture/deliver_capture.h"
#include "capture/delivery_report.h"
#include "capture/desktop_snapshot.h"
#include "capture/print_job.h"
#include "core/file_naming.h"
#include "services/file_system.h"
#include "win/support/capture_test_support.h"

namespace tarnwick {

// Kept in the named namespace, not the unnamed one below: gtest streams a value from inside its
// own namespace and finds this operator only by argument-dependent lookup, which does not look
// into an unnamed namespace. A failed rectangle comparison then prints edges that can be read.
static std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using namespace capture_test;

// The sides differ, so a width and a height taken for each other would show in the tests. Valid
// columns are 0 to 63 and rows 0 to 47.
constexpr int kSnapW = 64;
constexpr int kSnapH = 48;

// Every report, in order, with what the test's log held when it came.
class RecordingObserver final : public IDeliveryObserver {
  public:
    explicit RecordingObserver(EventLog& log) : log_(log) {}
    // The entry goes into the log that the clipboard, printer and file fakes also write to, so its
    // position shows what had already happened when the report came. The report is copied into the
    // vector, because the reference need not outlive the call.
    void Delivered(const DeliveryReport& report) override {
        log_.push_back("observer");
        reports.push_back(report);
    }
    std::vector<DeliveryReport> reports;

  private:
    EventLog& log_;
};

// Message processing that runs a test's probe instead of the queue.
class ProbePump final : public IMessagePump {
  public:
    // With no probe set this does nothing, and the real message queue is never emptied here. A
    // probe runs in the middle of a print job, which is how the tests ask for a second capture
    // from inside the first.
    void ProcessPending() override {
        if (probe)
            probe();
    }
    std::function<void()> probe;
};

// The objects under test run for real on top of recording fakes, with temporary folders in the
// place of the desktop and the temp folder. Each test starts with a held snapshot whose pixels
// follow from their coordinates, so a cut from the wrong place is seen by its colours.
class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.tempFolder = temp_.path();
        shell_.answer = desktop_.path();
        ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    }
    // gtest runs this even when an ASSERT ended the test early, so a print window left loaded is
    // taken down while the fakes it refers to are still alive.
    void TearDown() override { printWindow_.Unload(); }

    TempFolder temp_;
    TempFolder desktop_;
    FakeApplication app_;
    RecordingMessageBox messages_;
    WinFileSystem realFiles_;
    // One log for the files, clipboard, printer and observer, so a single comparison checks the
    // order across all of them. Members are built in the order of declaration and destroyed in
    // reverse: the log must stay above those that write to it, and the snapshot, delivery and
    // print window above the output built from them.
    EventLog log_;
    LoggingFileSystem files_{realFiles_, &log_};
    RecordingClipboard clipboard_{&log_};
    RecordingPrinter printer_{&log_};
    FakeShellFolders shell_;
    ProbePump pump_;
    CaptureFlags state_;
    DesktopSnapshot snapshot_;
    OutputOptions options_;
    CaptureDelivery delivery_{shell_, files_, clipboard_, messages_, app_, options_};
    PrintJob printWindow_{::GetModuleHandleW(nullptr), printer_, files_, messages_, pump_, app_};
    CaptureOutput output_{snapshot_, delivery_, printWindow_};
    RecordingObserver observer_{log_};
};

struct CropCase {
    const char* name;
    // Left, top, width and height, unlike a PixelRect, which holds four edges. {10, 7, 20, 13}
    // covers columns 10 to 29 and rows 7 to 19.
    CropRect crop;
    // The delivered picture's place on the snapshot and its size; width 0: nothing is delivered.
    int fromX, fromY, width, height;
};

class OutputCrops : public Output, public ::testing::WithParamInterface<CropCase> {};

TEST_P(OutputCrops, DeliverWhatLiesOnTheSnapshotAndLetItGo) {
    const CropCase& c = GetParam();
    state_.SelectCaptureMode(CaptureMode::Copy);
    state_.ApplyOverlayDefault();
    output_.Deliver(c.crop, state_);

    EXPECT_FALSE(snapshot_.IsHeld()) << "the screen's copy goes with the capture, delivered or not";
    EXPECT_FALSE(output_.IsDelivering());
    EXPECT_TRUE(messages_.shown.empty());
    // This branch must return: with nothing delivered, the clipboard list is empty and taking its
    // first element below would be out of range.
    if (c.width == 0) {
        EXPECT_TRUE(clipboard_.set.empty());
        EXPECT_TRUE(state_.copy) << "nothing delivered, so no flag is reset";
        return;
    }
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, c.width);
    ASSERT_EQ(got.height, c.height);
    // Pixel (0, 0) of the picture must be the snapshot's pixel at (fromX, fromY). For the crop at
    // (50, 40) the last one, (13, 7), is the snapshot's corner (63, 47). ASSERT stops at the first
    // wrong pixel instead of reporting hundreds.
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            ASSERT_EQ(got.at(x, y), PatternAt(c.fromX + x, c.fromY + y)) << x << "," << y;
    EXPECT_FALSE(state_.copy || state_.fileAndClipboard);
}

// The crop that is partly off keeps 64 - 50 = 14 columns and 48 - 40 = 8 rows of its 30 by 30. The
// one wholly off starts at column 64, one past the last, so it touches the edge and still holds no
// pixel.
INSTANTIATE_TEST_SUITE_P(Snapshot64x48, OutputCrops,
                         ::testing::Values(CropCase{"inside", {10, 7, 20, 13}, 10, 7, 20, 13},
                                           CropCase{"partly_off", {50, 40, 30, 30}, 50, 40, 14, 8},
                                           CropCase{"wholly_off", {kSnapW, 0, 10, 10}, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<CropCase>& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // and each must be unique within the suite.
                             return std::string(info.param.name);
                         });

TEST_F(Output, ADeliveryUnderWayIsNotJoinedFromItsMessageBoxesOrItsPrintJob) {
    // The desktop's message lets other events run inside the delivery, and the print job processes
    // messages: each time, a second capture of a fresh snapshot is asked for.
    shell_.answer.reset();
    std::vector<bool> deliveringInside;
    // The first delivery has already let its snapshot go, so a fresh one is adopted here. Without
    // it the second capture would have nothing to cut, and the test would pass even if deliveries
    // could be nested.
    const auto another = [&] {
        deliveringInside.push_back(output_.IsDelivering());
        ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
        CaptureFlags other;
        other.SelectCaptureMode(CaptureMode::Copy);
        other.ApplyOverlayDefault();
        output_.Deliver({0, 0, 8, 8}, other);
        EXPECT_TRUE(other.copy) << "the second capture was not delivered";
    };
    messages_.onShow = another;
    pump_.probe = another;
    state_.SelectCaptureMode(CaptureMode::Print);
    state_.ApplyOverlayDefault();
    output_.Deliver({4, 4, 30, 20}, state_);
    messages_.onShow = nullptr;

    EXPECT_EQ(deliveringInside, (std::vector<bool>{true, true})) << "the message box, then the print job";
    EXPECT_FALSE(output_.IsDelivering());
    // A second delivery let in would add another "clipboard set". The widths below tell the
    // captures apart as well: 30 belongs to the first, 8 would be the second's.
    EXPECT_EQ(log_, (EventLog{"clipboard set", "scale", "paint", "enddoc", "dir", "kill"}));
    ASSERT_EQ(clipboard_.set.size(), 1u);
    EXPECT_EQ(clipboard_.set[0].width, 30);
    ASSERT_EQ(printer_.drawn.size(), 1u);
    EXPECT_EQ(printer_.drawn[0].width, 30);
    EXPECT_FALSE(printWindow_.IsLoaded()) << "the print window goes with its job";
    EXPECT_TRUE(state_.print && !state_.fileAndClipboard);
}

// What the observer hears, mode by mode: the region on the screen (the snapshot's own place added
// to the crop), the file's path, the copied size and the printer, each only where it went.
TEST_F(Output, TheObserverIsToldOnceAfterEachDeliveryWhatWentWhere) {
    output_.SetObserver(&observer_);
    struct Case {
        const char* name;
        CaptureMode mode;
        bool saved, copied, printed;
    };
    for (const Case& c : {Case{"jpg", CaptureMode::Jpg, true, false, false},
                          Case{"copy", CaptureMode::Copy, false, true, false},
                          Case{"print", CaptureMode::Print, false, true, true}}) {
        SCOPED_TRACE(c.name);
        log_.clear();
        observer_.reports.clear();
        // A snapshot taken at (300, 200) of the screen, not at its origin.
        ASSERT_TRUE(snapshot_.Take({300, 200, 300 + kSnapW, 200 + kSnapH}));
        state_.SelectCaptureMode(c.mode);
        state_.ApplyOverlayDefault();
        output_.Deliver({10, 7, 20, 13}, state_);

        ASSERT_EQ(observer_.reports.size(), 1u);
        EXPECT_EQ(log_.back(), "observer") << "after the print job and everything else";
        const DeliveryReport& r = observer_.reports[0];
        // The crop moved by the snapshot's origin: left 300 + 10 = 310, top 200 + 7 = 207, then
        // right 310 + 20 = 330 and bottom 207 + 13 = 220.
        EXPECT_EQ(r.region, (PixelRect{310, 207, 330, 220}));
        EXPECT_EQ(r.Saved(), c.saved);
        if (c.saved) {
            EXPECT_EQ(r.savedFile, desktop_ / L"Tarnwick.jpg");
            ::DeleteFileW(r.savedFile.c_str());
        }
        EXPECT_EQ(r.copiedWidth, c.copied ? 20 : 0);
        EXPECT_EQ(r.copiedHeight, c.copied ? 13 : 0);
        EXPECT_EQ(r.printerName, c.printed ? L"Test Printer" : L"");
    }
    EXPECT_TRUE(messages_.shown.empty());

    // A crop wholly off the snapshot cuts nothing: nobody is told.
    observer_.reports.clear();
    // A snapshot must be held here, or the silence checked below could come from having no picture
    // at all instead of from the crop.
    ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    state_.SelectCaptureMode(CaptureMode::Copy);
    output_.Deliver({kSnapW, 0, 10, 10}, state_);
    EXPECT_TRUE(observer_.reports.empty());
}

TEST_F(Output, ThePartThatFailedIsLeftOutOfTheReport) {
    output_.SetObserver(&observer_);
    // The target folder does not exist, the clipboard refuses and the print document fails at its
    // end, so in both modes used below no part can succeed.
    shell_.answer = desktop_ / L"not-there";
    clipboard_.setResult = false;
    printer_.endDocResult = false;
    state_.SelectCaptureMode(CaptureMode::Copy);
    state_.ApplyOverlayDefault();
    output_.Deliver({0, 0, 8, 8}, state_);
    state_.SelectCaptureMode(CaptureMode::Print);
    state_.ApplyOverlayDefault();
    // The first delivery gave up the snapshot although its parts failed, so the second needs a new
    // one.
    ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    output_.Deliver({0, 0, 8, 8}, state_);
    EXPECT_TRUE(state_.print && !state_.saveFile && !state_.copy && !state_.fileAndClipboard)
        << "the flags of one capture are reset whatever became of its parts";
    ASSERT_EQ(observer_.reports.size(), 2u) << "told also when nothing arrived: the region was delivered";
    for (const DeliveryReport& r : observer_.reports) {
        EXPECT_FALSE(r.AnyDelivered());
        EXPECT_EQ(r.region, (PixelRect{0, 0, 8, 8}));
    }
}

TEST_F(Output, TheCutComesFirstAndEveryMessageAfterTheOverlayHasGone) {
    // The shell fails, so the delivery's first message box comes; the overlay's hide must be
    // before it, and the cut before the hide.
    shell_.answer.reset();
    messages_.onShow = [this] { log_.push_back("message"); };
    // Starts as true so that the test also fails if the hide is never called.
    bool heldAtHide = true;
    state_.SelectCaptureMode(CaptureMode::Print);
    state_.ApplyOverlayDefault();
    // The third argument is the overlay's hide. It runs between the cut and the first part of the
    // delivery, so that no message box opens underneath the overlay.
    output_.Deliver({4, 4, 30, 20}, state_, [&] {
        heldAtHide = snapshot_.IsHeld();
        log_.push_back("hidden");
    });
    messages_.onShow = nullptr;
    EXPECT_FALSE(heldAtHide) << "the cut-out is made, and the screen's copy gone, before the hide";
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[0], "hidden");
    EXPECT_EQ(log_[1], "message");

    // A delivery under way runs nothing of a second one, its hide included.
    bool secondHidden = false;
    pump_.probe = [&] {
        ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
        CaptureFlags other;
        other.SelectCaptureMode(CaptureMode::Copy);
        output_.Deliver({0, 0, 8, 8}, other, [&] { secondHidden = true; });
    };
    ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    output_.Deliver({4, 4, 30, 20}, state_);
    EXPECT_FALSE(secondHidden);
}

TEST_F(Output, APrintFileThatCouldNotBeWrittenIsNeverPrinted) {
    // An older capture's print file, held open by another program that shares it for reading only:
    // this capture cannot replace it, and the old picture must not be printed in its place.
    const std::wstring printFile = TempPrintFile(temp_.path());
    {
        // Goes to the delivery directly, past the output and its print job, so the print file
        // stays on the disk. Its plain single colour cannot be mistaken for the patterned picture
        // of the capture that follows.
        CaptureFlags earlier;
        earlier.SelectCaptureMode(CaptureMode::Print);
        earlier.ApplyOverlayDefault();
        ASSERT_TRUE(
            delivery_.DeliverCapture(MakeSection(kSnapW, kSnapH, [](int, int) { return 0x00FF00u; }), earlier)
                .printFileWritten);
    }
    const std::vector<std::uint8_t> old = ReadWholeFile(printFile);
    // Sharing for reading only makes Windows refuse any attempt to open the file for writing or
    // deleting while this handle is open. Reading it stays possible.
    unique_hfile held(::CreateFileW(printFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    output_.SetObserver(&observer_);
    // Drops what the earlier capture logged, so that the comparison below covers this capture
    // alone.
    log_.clear();
    state_.SelectCaptureMode(CaptureMode::Print);
    state_.ApplyOverlayDefault();
    output_.Deliver({4, 4, 30, 20}, state_);
    held.reset();

    // The order matters: first the failed save on the desktop side, then the print file, then the
    // print job that finds itself without a picture. The ASSERT guards the three indexes.
    ASSERT_EQ(messages_.shown.size(), 3u);
    EXPECT_EQ(messages_.shown[0].text, kMsgJpegSaveFailed);
    EXPECT_EQ(messages_.shown[1].text, L"Failed to save the picture to the file: '" + printFile + L"'");
    EXPECT_EQ(messages_.shown[2], (ShownMessage{L"The form can't be printed.", MessageIcon::None, L""}))
        << "once: the job ends with its message";
    EXPECT_TRUE(printer_.drawn.empty()) << "no page, least of all the old picture";
    EXPECT_EQ(log_, (EventLog{"clipboard set", "observer"})) << "the printer is never asked";
    EXPECT_EQ(ReadWholeFile(printFile), old) << "and the old file is left as it lay";
    ASSERT_EQ(observer_.reports.size(), 1u);
    EXPECT_FALSE(observer_.reports[0].Printed());
    EXPECT_TRUE(observer_.reports[0].Copied()) << "the clipboard half still lands";
    EXPECT_FALSE(printWindow_.IsLoaded());
}

// ---- a region again, without the overlay -------------------------------------------------------

class Region : public Output {
  protected:
    void SetUp() override {
        Output::SetUp();
        // The base class leaves a snapshot held, which a region capture takes for an open capture
        // and does not disturb. It must go first, or no region would be delivered in these tests.
        snapshot_.Release();
        output_.SetObserver(&observer_);
    }
};

TEST_F(Region, TheRectangleIsSnapshottedAloneAndDeliveredInTheModeGiven) {
    const RECT where{200, 150, 520, 390};
    // The rectangle captured below, 68 by 51 pixels, lies wholly inside this window, so the colour
    // of each of its pixels on the screen is known. The window has to stay up until the capture is
    // done.
    PatternWindow pattern(where);
    ASSERT_TRUE(pattern.ok) << "the pattern never reached the screen";
    const PixelRect rect{233, 171, 301, 222};
    state_.SelectCaptureMode(CaptureMode::Print);
    // No overlay default is applied beforehand, unlike in the tests of Deliver: the clipboard copy
    // expected below has to come from the region capture itself.
    ASSERT_TRUE(output_.CaptureRegion(rect, state_));

    EXPECT_FALSE(snapshot_.IsHeld()) << "the region's snapshot goes with it";
    ASSERT_EQ(clipboard_.set.size(), 1u) << "the print mode copies, as an overlay capture in it does";
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, rect.Width());
    ASSERT_EQ(got.height, rect.Height());
    // Counted instead of asserted one by one, so a shifted or covered picture gives one failure
    // with the number of wrong pixels.
    int wrong = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            wrong += got.at(x, y) != PatternAt(rect.left + x, rect.top + y);
    EXPECT_EQ(wrong, 0) << "exactly the screen's pixels of the rectangle";
    ASSERT_EQ(printer_.drawn.size(), 1u);
    EXPECT_EQ(printer_.drawn[0].width, rect.Width());
    ASSERT_EQ(observer_.reports.size(), 1u);
    EXPECT_EQ(observer_.reports[0].region, rect) << "the same region, to be taken again";
    EXPECT_TRUE(state_.print && !state_.fileAndClipboard) << "reset as after any delivery";
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(Region, ARectangleNotWhollyOnTodaysScreenDoesNothing) {
    const PixelRect screen = CurrentVirtualScreen();
    // In turn: 10 pixels past the right edge, a single pixel past the left, wholly below the
    // screen, and one of no width. The edges come from the virtual screen because its left and top
    // are negative when a monitor stands left of or above the primary one.
    for (const PixelRect& rect :
         {PixelRect{screen.right - 10, 0, screen.right + 10, 20},
          PixelRect{screen.left - 1, screen.top, screen.left + 30, screen.top + 30},
          PixelRect{0, screen.bottom, 40, screen.bottom + 40}, PixelRect{50, 50, 50, 80}}) {
        SCOPED_TRACE(testing::Message() << rect);
        state_.SelectCaptureMode(CaptureMode::Copy);
        EXPECT_FALSE(output_.CaptureRegion(rect, state_));
        EXPECT_TRUE(state_.copy) << "no flag touched";
        EXPECT_FALSE(state_.fileAndClipboard);
    }
    EXPECT_TRUE(clipboard_.set.empty());
    EXPECT_TRUE(observer_.reports.empty());
    EXPECT_FALSE(snapshot_.IsHeld());
    // The whole of today's screen is still inside it.
    EXPECT_TRUE(output_.CaptureRegion(screen, state_));
    ASSERT_EQ(observer_.reports.size(), 1u);
    EXPECT_EQ(observer_.reports[0].region, screen);
}

TEST_F(Region, AnOpenCaptureOrADeliveryUnderWayIsLeftAlone) {
    // An overlay's capture is open: it holds the snapshot, which must not be replaced under it.
    ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    state_.SelectCaptureMode(CaptureMode::Copy);
    // The result is true although nothing is captured: false is kept for a rectangle that does not
    // fit the screen, and being busy is not that. The width of 64 below, not 10, shows that the
    // snapshot was not replaced.
    EXPECT_TRUE(output_.CaptureRegion({0, 0, 10, 10}, state_));
    EXPECT_EQ(snapshot_.Width(), kSnapW);
    EXPECT_TRUE(clipboard_.set.empty());

    // Asked again from inside a delivery's message box.
    snapshot_.Release();
    shell_.answer.reset();
    bool inside = false;
    messages_.onShow = [&] {
        CaptureFlags other;
        other.SelectCaptureMode(CaptureMode::Copy);
        inside = output_.CaptureRegion({0, 0, 10, 10}, other);
    };
    // The outer capture saves a file and leaves the clipboard alone, so any clipboard entry could
    // only come from the copy asked for inside the message box.
    state_.SelectCaptureMode(CaptureMode::Jpg);
    ASSERT_TRUE(output_.CaptureRegion({0, 0, 20, 20}, state_));
    messages_.onShow = nullptr;
    EXPECT_TRUE(inside);
    EXPECT_TRUE(clipboard_.set.empty()) << "the second region was not delivered";
    EXPECT_EQ(observer_.reports.size(), 1u);
}

} // namespace
} // namespace tarnwick
