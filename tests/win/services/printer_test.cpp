// The real printer service: every GDI print call refused in turn through a stand-in, what the job
// does next (a document started and then failed is abandoned, never ended into a blank sheet) and
// what each step answers; and, where the test run provides a printer (TARNWICK_TEST_PRINTER, set
// by the printing integration test), a page whose four quadrants differ.
#include <gtest/gtest.h>

#include <windows.h>

#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/dib_section.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jpeg_writer.h"
#include "services/printer.h"
#include "win/support/capture_test_support.h"

namespace tarnwick {
namespace {

using namespace capture_test;

using CallLog = std::vector<std::string>;

// GDI's print calls on a memory DC, each refusable by name the way GDI refuses it (its failure
// value, GetLastError set).
class RefusingPrintCalls final : public PrintCalls {
  public:
    std::string refuse;
    // What a refused StretchDIBits answers: no lines drawn (0) or GDI_ERROR.
    int stretchRefusal = 0;
    CallLog calls;

    std::optional<std::wstring> DefaultPrinterName() override {
        if (Refused("GetDefaultPrinterW", ERROR_FILE_NOT_FOUND))
            return std::nullopt;
        return L"Stand-in printer";
    }
    HDC CreateDCW(const wchar_t* driver, const wchar_t*) override {
        EXPECT_STREQ(driver, L"WINSPOOL");
        if (Refused("CreateDCW", ERROR_INVALID_PRINTER_NAME))
            return nullptr;
        return ::CreateCompatibleDC(nullptr);
    }
    int StartDocW(HDC, const DOCINFOW& doc) override {
        EXPECT_STREQ(doc.lpszDocName, L"Tarnwick");
        return Refused("StartDocW", ERROR_PRINT_CANCELLED) ? SP_ERROR : 1;
    }
    int StartPage(HDC) override { return Refused("StartPage", ERROR_NOT_ENOUGH_MEMORY) ? SP_ERROR : 1; }
    int StretchDIBits(HDC, int, int, int width, int height, int srcWidth, int srcHeight, const void* bits,
                      const BITMAPINFO&) override {
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_NE(bits, nullptr);
        drawnSource = {srcWidth, srcHeight};
        return Refused("StretchDIBits", ERROR_NOT_ENOUGH_MEMORY) ? stretchRefusal : srcHeight;
    }
    int EndPage(HDC) override { return Refused("EndPage", ERROR_PRINTER_DELETED) ? SP_ERROR : 1; }
    int EndDoc(HDC) override { return Refused("EndDoc", ERROR_PRINTER_DELETED) ? SP_ERROR : 1; }
    int AbortDoc(HDC) override { return Refused("AbortDoc", ERROR_PRINTER_DELETED) ? SP_ERROR : 1; }

    std::pair<int, int> drawnSource{};

  private:
    bool Refused(const char* call, DWORD error) {
        calls.push_back(call);
        if (refuse != call)
            return false;
        ::SetLastError(error);
        return true;
    }
};

constexpr int kPicW = 48;
constexpr int kPicH = 32;

std::uint32_t Gradient(int x, int y) {
    return Rgb(x * 5, y * 7, 128);
}

struct Refusal {
    const char* name;
    const char* refuse;
    int stretchRefusal;
    bool scaleOk, paintOk, endOk;
    CallLog calls;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class PrinterRefusals : public ::testing::TestWithParam<Refusal> {};

const CallLog kOpen{"GetDefaultPrinterW", "CreateDCW"};

CallLog Then(CallLog log, std::initializer_list<const char*> more) {
    log.insert(log.end(), more.begin(), more.end());
    return log;
}

TEST_P(PrinterRefusals, AFailedStartOrDrawingAbandonsTheJobAndEachStepAnswersAsBefore) {
    const Refusal& c = GetParam();
    RefusingPrintCalls gdi;
    gdi.refuse = c.refuse;
    gdi.stretchRefusal = c.stretchRefusal;
    const unique_hbitmap picture = MakeBitmap(kPicW, kPicH, Gradient);
    const long gdiBefore = g_liveHandles.gdi;
    {
        WinPrinter printer(gdi);
        EXPECT_EQ(printer.SetScaleModePixels(), c.scaleOk);
        EXPECT_EQ(printer.PaintPicture(picture.get(), 100, 300), c.paintOk);
        EXPECT_EQ(printer.EndDoc(), c.endOk);
        EXPECT_EQ(gdi.calls, c.calls);
        EXPECT_EQ(g_liveHandles.gdi, gdiBefore) << "the printer's DC is let go with the job";

        const auto count = [&](const char* call) {
            return std::count(gdi.calls.begin(), gdi.calls.end(), call);
        };
        const bool docStarted = count("StartDocW") > 0 && std::string(c.refuse) != "StartDocW";
        const bool failed = !std::string(c.refuse).empty();
        if (failed && docStarted && std::string(c.refuse) != "EndDoc") {
            EXPECT_EQ(gdi.calls.back(), "AbortDoc") << "a started document that failed is abandoned";
            EXPECT_EQ(count("EndDoc"), 0) << "and never ended into an empty or half-drawn page";
        }
        if (!docStarted) {
            EXPECT_EQ(count("AbortDoc"), 0) << "nothing to abandon before a document started";
        }

        // The next job opens the printer afresh and prints whole.
        gdi.refuse.clear();
        gdi.calls.clear();
        EXPECT_TRUE(printer.SetScaleModePixels());
        EXPECT_TRUE(printer.PaintPicture(picture.get(), 100, 300));
        EXPECT_TRUE(printer.EndDoc());
        EXPECT_EQ(gdi.calls, Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "EndPage", "EndDoc"}));
        EXPECT_EQ(gdi.drawnSource, std::make_pair(kPicW, kPicH));
    }
    EXPECT_EQ(g_liveHandles.gdi, gdiBefore);
}

// The print job window shows one message per step that answers false, so these answers keep its
// messages what they were: a refused start or drawing is told once (by the drawing), a failed end
// once, no printer three times.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EveryCall, PrinterRefusals,
    ::testing::Values(
        //      name                   refuse                stretch    scale  paint  end
        Refusal{"none",                "",                   0,         true,  true,  true,
                Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "EndPage", "EndDoc"})},
        Refusal{"no_default_printer",  "GetDefaultPrinterW", 0,         false, false, false,
                {"GetDefaultPrinterW", "GetDefaultPrinterW"}},
        Refusal{"printer_not_opened",  "CreateDCW",          0,         false, false, false,
                Then(kOpen, {"GetDefaultPrinterW", "CreateDCW"})},
        Refusal{"start_doc_refused",   "StartDocW",          0,         true,  false, true,
                Then(kOpen, {"StartDocW"})},
        Refusal{"start_page_refused",  "StartPage",          0,         true,  false, true,
                Then(kOpen, {"StartDocW", "StartPage", "AbortDoc"})},
        Refusal{"nothing_drawn",       "StretchDIBits",      0,         true,  false, true,
                Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "AbortDoc"})},
        Refusal{"drawing_error",       "StretchDIBits",      static_cast<int>(GDI_ERROR), true, false, true,
                Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "AbortDoc"})},
        Refusal{"end_page_fails",      "EndPage",            0,         true,  true,  false,
                Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "EndPage", "AbortDoc"})},
        Refusal{"end_doc_fails",       "EndDoc",             0,         true,  true,  false,
                Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "EndPage", "EndDoc"})}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });
// clang-format on

TEST(WinPrinter, AJobLeftOpenIsAbandonedWhenThePrinterGoes) {
    RefusingPrintCalls gdi;
    const unique_hbitmap picture = MakeBitmap(kPicW, kPicH, Gradient);
    {
        WinPrinter printer(gdi);
        ASSERT_TRUE(printer.SetScaleModePixels());
        ASSERT_TRUE(printer.PaintPicture(picture.get(), 100, 300));
    }
    EXPECT_EQ(gdi.calls, Then(kOpen, {"StartDocW", "StartPage", "StretchDIBits", "AbortDoc"}));
}

// ---- a real default printer --------------------------------------------------------------------

// Four quadrants in four colours: a page printed upside down, mirrored or turned shows them in the
// wrong places.
constexpr int kQuadW = 192;
constexpr int kQuadH = 128;
std::uint32_t Quadrants(int x, int y) {
    const bool right = x >= kQuadW / 2;
    const bool bottom = y >= kQuadH / 2;
    if (!bottom)
        return right ? 0x20B040 : 0xD02020; // green | red
    return right ? 0xE0D020 : 0x2040D0;     // yellow | blue
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

TEST(WinPrinterOnARealQueue, PrintsFourQuadrantsUprightAtTheirPlace) {
    if (!EnvSet("TARNWICK_TEST_PRINTER"))
        GTEST_SKIP() << "no test printer: run through tests/integration/test_print.py";
    // The picture goes the print job's way: a JPEG file read back into a section.
    TempFolder temp;
    const std::wstring file = temp / L"quadrants.jpg";
    {
        const DibSection made = MakeSection(kQuadW, kQuadH, Quadrants);
        ASSERT_TRUE(WriteJpegFile(made, file, 90));
    }
    DibSection picture;
    ASSERT_TRUE(ReadJpegFile(file, picture));

    WinPrinter printer;
    ASSERT_TRUE(printer.SetScaleModePixels());
    ASSERT_TRUE(printer.PaintPicture(picture.Section(), 100, 300));
    ASSERT_TRUE(printer.EndDoc());

    const PrinterPage& page = printer.Page();
    WCHAR name[256];
    DWORD size = 256;
    ASSERT_TRUE(::GetDefaultPrinterW(name, &size));
    unique_hdc dc(::CreateDCW(L"WINSPOOL", name, nullptr, nullptr));
    ASSERT_TRUE(dc);
    const char* info = std::getenv("TARNWICK_PRINT_INFO");
    ASSERT_NE(info, nullptr) << "the integration test reads where the picture must be from this file";
    FILE* f = std::fopen(info, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "dpi_x=%d\ndpi_y=%d\nhorzres=%d\nvertres=%d\noffset_x=%d\noffset_y=%d\n", page.dpiX,
                 page.dpiY, page.width, page.height, ::GetDeviceCaps(dc.get(), PHYSICALOFFSETX),
                 ::GetDeviceCaps(dc.get(), PHYSICALOFFSETY));
    std::fprintf(f, "picture_w=%d\npicture_h=%d\nleft=%d\ntop=%d\n", kQuadW, kQuadH, 100, 300);
    std::fclose(f);
}

} // namespace
} // namespace tarnwick
