// The printing window: every step of the job, its failures one message each, and, where the test
// run provides a printer (TARNWICK_TEST_PRINTER, set by the printing integration test), a real page.
#include <gtest/gtest.h>

#include <windows.h>

#include <winspool.h>

#include <cstdio>
#include <cstdlib>

#include "capture/print_job.h"
#include "core/file_naming.h"
#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"
#include "services/file_system.h"
#include "services/message_box.h"
#include "services/printer.h"
#include "win/support/capture_test_support.h"

namespace tarnwick {
namespace {

using namespace capture_test;

// Two flat halves, so the page can be searched for them after printing.
constexpr int kPicW = 192;
constexpr int kPicH = 96;
std::uint32_t Halves(int x, int) {
    return x < kPicW / 2 ? 0xD02020 : 0x2040D0;
}

bool WritePrintFile(const std::wstring& path, int width, int height) {
    unique_hbitmap picture = MakeBitmap(width, height, Halves);
    DibSection dib;
    dib.CopyFromBitmap(picture.get());
    return WriteJpegFile(dib, path, 90);
}

class PrintJobRun : public ::testing::Test {
  protected:
    void SetUp() override { app_.tempFolder = temp_.path(); }
    std::wstring PrintFile() const { return TempPrintFile(temp_.path()); }
    size_t CantPrintCount() const {
        size_t n = 0;
        for (const ShownMessage& m : messages_.shown) {
            EXPECT_EQ(m, (ShownMessage{L"The form can't be printed.", MessageIcon::None, L""}));
            ++n;
        }
        return n;
    }

    TempFolder temp_;
    FakeApplication app_;
    RecordingMessageBox messages_;
    WinFileSystem realFiles_;
    EventLog log_;
    LoggingFileSystem files_{realFiles_, &log_};
    QueuePump pump_;
    RecordingPrinter printer_{&log_};
    PrintJob window_{::GetModuleHandleW(nullptr), printer_, files_, messages_, pump_, app_};
};

struct JobCase {
    const char* name;
    bool fileThere;
    bool scaleOk, paintOk, endDocOk;
    bool dirFails, killFails;
    size_t messages;
    EventLog steps;
    bool fileRemains;
    bool sent; // the page went to the printer
};

class PrintJobSteps : public PrintJobRun, public ::testing::WithParamInterface<JobCase> {};

// However many steps fail, the user reads "The form can't be printed." once per job: with no
// printer at all, three steps fail alike.
TEST_P(PrintJobSteps, EveryStepRunsAndAFailedJobIsToldOnce) {
    const JobCase& c = GetParam();
    if (c.fileThere) {
        ASSERT_TRUE(WritePrintFile(PrintFile(), kPicW, kPicH));
    }
    printer_.scaleResult = c.scaleOk;
    printer_.paintResult = c.paintOk;
    printer_.endDocResult = c.endDocOk;
    files_.dirFails = c.dirFails;
    files_.killFails = c.killFails;

    EXPECT_EQ(window_.Show(), c.sent);

    EXPECT_EQ(CantPrintCount(), c.messages);
    EXPECT_EQ(window_.PrinterName(), c.sent ? L"Test Printer" : L"") << "named only when the page went";
    EXPECT_EQ(log_, c.steps);
    EXPECT_EQ(FileExists(PrintFile()), c.fileRemains);
    EXPECT_EQ(pump_.calls, 1) << "messages are processed once, after the picture is loaded";
    EXPECT_TRUE(window_.IsLoaded()) << "the window stays loaded until its caller unloads it";
    const HWND w = window_.hwnd();
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP);
    if (c.fileThere) {
        ASSERT_EQ(printer_.drawn.size(), 1u);
        const auto& d = printer_.drawn[0];
        EXPECT_EQ(d.x, 100);
        EXPECT_EQ(d.y, 300);
        ASSERT_EQ(d.width, kPicW);
        ASSERT_EQ(d.height, kPicH);
        EXPECT_LE(ChannelDistance(d.rgb[10 * kPicW + 20], Halves(20, 10)), 12);
        EXPECT_LE(ChannelDistance(d.rgb[50 * kPicW + 170], Halves(170, 50)), 12);
    }
    window_.Unload();
    EXPECT_FALSE(window_.IsLoaded());
    EXPECT_EQ(window_.Picture(), nullptr);
}

const EventLog kAllSteps{"scale", "paint", "enddoc", "dir", "kill"};
const EventLog kNoPicture{"scale", "enddoc", "dir"};
const EventLog kNoPictureButLookUpFails{"scale", "enddoc", "dir", "kill"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Situations, PrintJobSteps,
    ::testing::Values(
        //      name                      file   scale  paint  end    dirX   killX  msgs steps       remains sent
        JobCase{"normal",                 true,  true,  true,  true,  false, false, 0,   kAllSteps,  false,  true},
        JobCase{"missing_file",           false, true,  true,  true,  false, false, 1,   kNoPicture, false,  false},
        JobCase{"no_printer",             true,  false, false, false, false, false, 1,   kAllSteps,  false,  false},
        JobCase{"drawing_fails",          true,  true,  false, true,  false, false, 1,   kAllSteps,  false,  false},
        JobCase{"ending_fails",           true,  true,  true,  false, false, false, 1,   kAllSteps,  false,  false},
        // A page sent is sent, whatever becomes of the file afterwards.
        JobCase{"look_up_fails",          true,  true,  true,  true,  true,  false, 1,   kAllSteps,  false,  true},
        JobCase{"delete_fails",           true,  true,  true,  true,  false, true,  1,   kAllSteps,  true,   true},
        JobCase{"missing_and_no_printer", false, false, false, false, false, false, 1,   kNoPicture, false,  false},
        // The deletion is tried after a failed look-up, and a file that is not there cannot be deleted.
        JobCase{"missing_and_look_up_fails", false, true, true, true, true,  false, 1,   kNoPictureButLookUpFails, false, false}),
    [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PrintJobRun, ASecondJobNeverPrintsThePictureOfTheFirst) {
    ASSERT_TRUE(WritePrintFile(PrintFile(), kPicW, kPicH));
    window_.Show();
    ASSERT_EQ(printer_.drawn.size(), 1u);
    ASSERT_NE(window_.Picture(), nullptr);
    // Shown again without an unload in between: it still starts from no picture.
    window_.Show();
    EXPECT_EQ(printer_.drawn.size(), 1u);
    EXPECT_EQ(window_.Picture(), nullptr);
    EXPECT_EQ(CantPrintCount(), 1u) << "only the missing file of the second job";
}

TEST_F(PrintJobRun, AJobWhosePrintFileWasNotWrittenPrintsNothingAndSaysSoOnce) {
    // An older capture's print file, still there because another program keeps it open: the write
    // of this capture failed, and the old picture must not come out of the printer instead.
    ASSERT_TRUE(WritePrintFile(PrintFile(), kPicW, kPicH));
    window_.RefuseUnwrittenFile();
    EXPECT_EQ(CantPrintCount(), 1u);
    EXPECT_EQ(log_, EventLog{}) << "neither the printer nor the file is touched";
    EXPECT_TRUE(printer_.drawn.empty());
    EXPECT_TRUE(window_.PrinterName().empty());
    EXPECT_FALSE(window_.IsLoaded());
    EXPECT_TRUE(FileExists(PrintFile())) << "the file is left as it lay";
}

TEST_F(PrintJobRun, AFileThatIsNotAPictureCountsAsMissingButIsStillDeleted) {
    ASSERT_TRUE(WriteWholeFile(PrintFile(), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}));
    window_.Show();
    EXPECT_EQ(CantPrintCount(), 1u);
    EXPECT_TRUE(printer_.drawn.empty());
    EXPECT_FALSE(FileExists(PrintFile()));
}

// ---- the real default printer ------------------------------------------------------------------

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

class RealPrinter : public PrintJobRun {
  protected:
    WinPrinter real_;
    // The same job over the real printer; it hides the recording one of the base fixture.
    PrintJob window_{::GetModuleHandleW(nullptr), real_, files_, messages_, pump_, app_};
};

TEST_F(RealPrinter, PrintsThePictureAtItsOwnSizeAndRemovesTheFile) {
    if (!EnvSet("TARNWICK_TEST_PRINTER"))
        GTEST_SKIP() << "no test printer: run through tests/integration/test_print.py";
    // A document with nothing drawn on it is no failure and sends no page.
    {
        WinPrinter empty;
        ASSERT_TRUE(empty.SetScaleModePixels());
        EXPECT_TRUE(empty.EndDoc());
    }
    ASSERT_TRUE(WritePrintFile(PrintFile(), kPicW, kPicH));
    EXPECT_TRUE(window_.Show());
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_FALSE(FileExists(PrintFile()));
    window_.Unload();

    const PrinterPage& page = real_.Page();
    EXPECT_GT(page.dpiX, 0);
    EXPECT_GT(page.width, 0);
    // Where the printable area starts on the paper, for the page check that follows the job.
    WCHAR name[256];
    DWORD size = 256;
    ASSERT_TRUE(::GetDefaultPrinterW(name, &size));
    EXPECT_EQ(window_.PrinterName(), name) << "the page is reported on the default printer";
    unique_hdc dc(::CreateDCW(L"WINSPOOL", name, nullptr, nullptr));
    ASSERT_TRUE(dc);
    if (const char* info = std::getenv("TARNWICK_PRINT_INFO")) {
        FILE* f = std::fopen(info, "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "dpi_x=%d\ndpi_y=%d\nhorzres=%d\nvertres=%d\noffset_x=%d\noffset_y=%d\n", page.dpiX,
                     page.dpiY, page.width, page.height, ::GetDeviceCaps(dc.get(), PHYSICALOFFSETX),
                     ::GetDeviceCaps(dc.get(), PHYSICALOFFSETY));
        std::fprintf(f, "picture_w=%d\npicture_h=%d\nleft=%d\ntop=%d\n", kPicW, kPicH, kPrintLeft, kPrintTop);
        std::fclose(f);
    }
}

TEST_F(RealPrinter, WithoutAnyPrinterEachPrinterStepFailsAndTheFileIsStillDeleted) {
    if (!EnvSet("TARNWICK_TEST_NO_PRINTER"))
        GTEST_SKIP() << "needs a world without printers: run through tests/integration/test_print.py";
    ASSERT_TRUE(WritePrintFile(PrintFile(), kPicW, kPicH));
    EXPECT_FALSE(window_.Show());
    EXPECT_EQ(CantPrintCount(), 1u) << "one box for the one missing printer";
    EXPECT_FALSE(FileExists(PrintFile()));
}

} // namespace
} // namespace tarnwick
