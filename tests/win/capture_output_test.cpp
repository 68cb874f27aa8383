// The end of a capture without the overlay around it: what is cut from the snapshot and delivered,
// when nothing is, and that a delivery under way is neither joined nor repeated from inside its
// own message boxes and print job.
#include <gtest/gtest.h>

#include <functional>

#include "capture/capture_output.h"
#include "capture_test_support.h"
#include "core/file_naming.h"
#include "services/file_system.h"

namespace tarnwick {
namespace {

using namespace capture_test;

constexpr int kSnapW = 64;
constexpr int kSnapH = 48;

// Message processing that runs a test's probe instead of the queue.
class ProbePump final : public IMessagePump {
  public:
    void ProcessPending() override {
        if (probe)
            probe();
    }
    std::function<void()> probe;
};

class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.tempFolder = temp_.path();
        shell_.answer = desktop_.path();
        ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    }
    void TearDown() override { printWindow_.Unload(); }

    TempFolder temp_;
    TempFolder desktop_;
    FakeApplication app_;
    RecordingMessageBox messages_;
    WinFileSystem realFiles_;
    EventLog log_;
    LoggingFileSystem files_{realFiles_, &log_};
    RecordingClipboard clipboard_{&log_};
    RecordingPrinter printer_{&log_};
    FakeShellFolders shell_;
    ProbePump pump_;
    ShowInTray state_;
    DesktopSnapshot snapshot_;
    CaptureDelivery delivery_{shell_, files_, clipboard_, messages_, app_};
    frmPrint printWindow_{::GetModuleHandleW(nullptr), printer_, files_, messages_, pump_, app_};
    CaptureOutput output_{snapshot_, delivery_, printWindow_};
};

struct CropCase {
    const char* name;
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
    if (c.width == 0) {
        EXPECT_TRUE(clipboard_.set.empty());
        EXPECT_TRUE(state_.bCopy) << "nothing delivered, so no flag is reset";
        return;
    }
    ASSERT_EQ(clipboard_.set.size(), 1u);
    const Pixels& got = clipboard_.set[0];
    ASSERT_EQ(got.width, c.width);
    ASSERT_EQ(got.height, c.height);
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            ASSERT_EQ(got.at(x, y), PatternAt(c.fromX + x, c.fromY + y)) << x << "," << y;
    EXPECT_FALSE(state_.bCopy || state_.bBoth);
}

INSTANTIATE_TEST_SUITE_P(Snapshot64x48, OutputCrops,
                         ::testing::Values(CropCase{"inside", {10, 7, 20, 13}, 10, 7, 20, 13},
                                           CropCase{"partly_off", {50, 40, 30, 30}, 50, 40, 14, 8},
                                           CropCase{"wholly_off", {kSnapW, 0, 10, 10}, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<CropCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Output, ADeliveryUnderWayIsNotJoinedFromItsMessageBoxesOrItsPrintJob) {
    // The desktop's message lets other events run inside the delivery, and the print job processes
    // messages: each time, a second capture of a fresh snapshot is asked for.
    shell_.answer.reset();
    std::vector<bool> deliveringInside;
    const auto another = [&] {
        deliveringInside.push_back(output_.IsDelivering());
        ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
        ShowInTray other;
        other.SelectCaptureMode(CaptureMode::Copy);
        other.ApplyOverlayDefault();
        output_.Deliver({0, 0, 8, 8}, other);
        EXPECT_TRUE(other.bCopy) << "the second capture was not delivered";
    };
    messages_.onShow = another;
    pump_.probe = another;
    state_.SelectCaptureMode(CaptureMode::Print);
    state_.ApplyOverlayDefault();
    output_.Deliver({4, 4, 30, 20}, state_);
    messages_.onShow = nullptr;

    EXPECT_EQ(deliveringInside, (std::vector<bool>{true, true})) << "the message box, then the print job";
    EXPECT_FALSE(output_.IsDelivering());
    EXPECT_EQ(log_, (EventLog{"clipboard set", "scale", "paint", "enddoc", "dir", "kill"}));
    ASSERT_EQ(clipboard_.set.size(), 1u);
    EXPECT_EQ(clipboard_.set[0].width, 30);
    ASSERT_EQ(printer_.drawn.size(), 1u);
    EXPECT_EQ(printer_.drawn[0].width, 30);
    EXPECT_FALSE(printWindow_.IsLoaded()) << "the print window goes with its job";
    EXPECT_TRUE(state_.bPrint && !state_.bBoth);
}

} // namespace
} // namespace tarnwick
