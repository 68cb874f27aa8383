// DeliverCapture with the real file system and clipboard: where the capture goes in each mode, what
// it looks like when read back, and what the user is told when a step fails.
#include <gtest/gtest.h>

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "capture/deliver_capture.h"
#include "core/file_naming.h"
#include "imaging/jpeg_writer.h"
#include "services/clipboard.h"
#include "services/file_system.h"
#include "services/message_box.h"
#include "services/shell_folders.h"
#include "win/support/capture_test_support.h"
#include "win/support/clipboard_holder.h"
#include "win/support/pixel_pattern.h"

namespace tarnwick {
namespace {

using namespace capture_test;

// Flat blocks: a JPEG keeps them within a few levels, so the decoded file can be checked pixel by
// pixel against the capture.
std::uint32_t Blocks(int x, int y) {
    // The picture is split into tiles of 16 pixels, and the colour's index grows by one per tile
    // to the right and by three per tile down. Pixel (20, 18) lies in column 1 of row 1, so its
    // index is 1 + 3 = 4, which is 0x202020.
    static const std::uint32_t colours[] = {0xD02020, 0x20A040, 0x2040D0, 0xE0E040, 0x202020, 0xF0F0F0};
    return colours[(x / 16 + (y / 16) * 3) % 6];
}
// 48 by 32 makes three columns and two rows of tiles, with indexes 0 to 5, so the six colours of
// Blocks appear exactly once. A swapped, shifted or mirrored tile therefore meets a different
// colour.
constexpr int kW = 48;
constexpr int kH = 32;

// The tolerance is the largest channel distance allowed: 0 where the pixels must be exact, 12
// where they went through a JPEG. A size mismatch returns from this helper alone, before a pixel
// is read; the calling test goes on with its next check.
void ExpectPicture(const Pixels& got, int tolerance) {
    ASSERT_EQ(got.width, kW);
    ASSERT_EQ(got.height, kH);
    int worst = 0;
    // Away from the block edges, where a JPEG may ring.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x % 16 > 1 && x % 16 < 14 && y % 16 > 1 && y % 16 < 14)
                worst = std::max(worst, ChannelDistance(got.at(x, y), Blocks(x, y)));
    // One check on the worst pixel gives a single failure with the largest error, instead of a
    // line for each pixel that is off.
    EXPECT_LE(worst, tolerance);
}

class Delivery : public ::testing::Test {
  protected:
    void SetUp() override {
        // The print file and the desktop file go to two separate folders, so a file that lands in
        // the wrong one is noticed.
        app_.tempFolder = temp_.path();
        shell_.answer = desktop_.path();
        picture_ = MakeSection(kW, kH, Blocks);
        // The clipboard belongs to the whole session and outlives a test. Without this, a picture
        // left by an earlier test would pass for one put there by this delivery.
        EmptyTheClipboard();
    }

    // Runs one delivery the way a chosen mode does: the mode is selected first, so that
    // ApplyOverlayDefault finds a choice already made. The outcome is dropped; tests that need it,
    // or that want no mode selected, call DeliverCapture themselves.
    void Deliver(CaptureMode mode) {
        state_.SelectCaptureMode(mode);
        state_.ApplyOverlayDefault();
        delivery_.DeliverCapture(picture_, state_);
    }

    std::vector<std::wstring> DesktopFiles() const { return FileNamesIn(desktop_.path()); }

    // Occupies a name with a one-byte file. That byte is no picture, so reading back exactly 'x'
    // later proves that the delivery did not write to the file.
    void Touch(std::wstring_view name) { ASSERT_TRUE(WriteWholeFile(desktop_ / name, {'x'})); }

    TempFolder temp_;
    TempFolder desktop_;
    FakeApplication app_;
    RecordingMessageBox messages_;
    WinFileSystem realFiles_;
    // Passes through to realFiles_, so it has to be declared after it. It also records look-ups
    // and can hide existing files from them, which lets a test stage a name that is taken between
    // look-up and write.
    LoggingFileSystem files_{realFiles_};
    WinClipboard clipboard_;
    FakeShellFolders shell_;
    CaptureFlags state_;
    OutputOptions options_;
    // Members are built in the order of declaration, so this one stands below everything it is
    // given. At the end it is destroyed before them too.
    CaptureDelivery delivery_{shell_, files_, clipboard_, messages_, app_, options_};
    DibSection picture_;
};

// One mode with the three places a capture can go. Each flag is checked both ways: a place marked
// false must stay empty, not merely go unchecked.
struct ModeCase {
    const char* name;
    CaptureMode mode;
    bool desktopFile;
    bool printFile;
    bool clipboard;
};

// Delivery already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeliveryModes : public Delivery, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DeliveryModes, RoutesTheCaptureAsTheModeSays) {
    const ModeCase& c = GetParam();
    // Counted after SetUp, when picture_ already holds its GDI objects. An equal count at the end
    // means that the delivery, whatever it created on the way, left no additional object behind.
    const long gdiBefore = g_liveHandles.gdi;
    Deliver(c.mode);

    EXPECT_TRUE(messages_.shown.empty());
    // Print counts as a look-up too, although it leaves no file on the desktop: one call for jpg
    // and for print, none for copy.
    EXPECT_EQ(shell_.calls, c.desktopFile || c.printFile ? 1 : 0)
        << "the desktop is looked up for files only";
    if (c.desktopFile) {
        EXPECT_EQ(DesktopFiles(), std::vector<std::wstring>{L"Tarnwick.jpg"});
        const std::optional<Pixels> file = DecodeJpegFile(desktop_ / L"Tarnwick.jpg");
        ASSERT_TRUE(file);
        // JPEG is lossy, so the colours may differ slightly. A tolerance of 12 still tells the
        // block colours apart, because they lie much further from each other.
        ExpectPicture(*file, 12);
    } else {
        EXPECT_TRUE(DesktopFiles().empty());
    }
    // Worked out and checked in all the modes, so a print file left by jpg or copy would fail the
    // test as well.
    const std::wstring printFile = TempPrintFile(temp_.path());
    EXPECT_EQ(FileExists(printFile), c.printFile);
    if (c.printFile) {
        const std::optional<Pixels> file = DecodeJpegFile(printFile);
        ASSERT_TRUE(file);
        ExpectPicture(*file, 12);
        EXPECT_FALSE(files_.entryLookups.empty()) << "a desktop name is still chosen in the print mode";
    }
    if (c.clipboard) {
        const std::optional<Pixels> pasted = ReadClipboardDib();
        ASSERT_TRUE(pasted) << "CF_DIB is offered";
        // The clipboard takes the capture's pixels without a JPEG in between, so no difference is
        // allowed, even in print mode where a JPEG is written as well.
        ExpectPicture(*pasted, 0);
    } else {
        EXPECT_FALSE(ClipboardHasPicture());
    }
    EXPECT_EQ(g_liveHandles.gdi, gdiBefore) << "the DIB section is gone with the delivery";
}

INSTANTIATE_TEST_SUITE_P(Modes, DeliveryModes,
                         ::testing::Values(ModeCase{"jpg", CaptureMode::Jpg, true, false, false},
                                           ModeCase{"copy", CaptureMode::Copy, false, false, true},
                                           ModeCase{"print", CaptureMode::Print, false, true, true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             // The name becomes part of the test's name. Google Test accepts
                             // letters, digits and underscores there, and the names within a suite
                             // must be unique.
                             return std::string(info.param.name);
                         });

TEST_F(Delivery, DefaultRoutingWritesTheDesktopFileAndTheClipboard) {
    // No mode chosen: ApplyOverlayDefault sets fileAndClipboard only.
    state_.ApplyOverlayDefault();
    // Called directly, because Deliver would select a mode and the default would then not come
    // into play.
    delivery_.DeliverCapture(picture_, state_);
    EXPECT_EQ(DesktopFiles(), std::vector<std::wstring>{L"Tarnwick.jpg"});
    EXPECT_TRUE(ReadClipboardDib());
}

TEST_F(Delivery, TheNextFreeNameIsUsedAndExistingFilesAreLeftAlone) {
    // The three files occupy the first, second and fourth names. The second differs in case, yet
    // it counts as taken because Windows ignores case in file names. The search thus passes
    // "Tarnwick.jpg" and number 2, and stops at 3 without going on to 5.
    Touch(L"Tarnwick.jpg");
    Touch(L"tarnwick2.JPG");
    Touch(L"Tarnwick4.jpg");
    Deliver(CaptureMode::Jpg);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(DesktopFiles(), (std::vector<std::wstring>{L"Tarnwick.jpg", L"Tarnwick3.jpg", L"Tarnwick4.jpg",
                                                         L"tarnwick2.JPG"}));
    EXPECT_EQ(ReadWholeFile(desktop_ / L"Tarnwick.jpg"), std::vector<std::uint8_t>{'x'});
    EXPECT_TRUE(DecodeJpegFile(desktop_ / L"Tarnwick3.jpg"));
}

TEST_F(Delivery, ANameTakenAfterTheLookUpMovesOnToTheNextOne) {
    // Another program creates Tarnwick.jpg between our look-up and our write.
    Touch(L"Tarnwick.jpg");
    // The first look-up reports the name as free while the file is on disk, so the clash shows up
    // at the write. The delivery must then try again with number 2 and not replace the file or
    // give up.
    files_.hideFromFirstLookup = desktop_ / L"Tarnwick.jpg";
    Deliver(CaptureMode::Jpg);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(ReadWholeFile(desktop_ / L"Tarnwick.jpg"), std::vector<std::uint8_t>{'x'})
        << "never overwritten";
    EXPECT_TRUE(DecodeJpegFile(desktop_ / L"Tarnwick2.jpg"));
}

TEST_F(Delivery, NamesThatKeepBeingTakenEndInTheFailureMessage) {
    Touch(L"Tarnwick.jpg");
    // With existing files hidden from the look-ups, the taken name is offered as free again and
    // again while the write keeps finding the file. The attempts must come to an end, and the
    // message then names the file that could not be written.
    files_.hideEverything = true;
    Deliver(CaptureMode::Jpg);
    // Just one message here: a name that is taken is no failure of the JPEG writer, so the
    // writer's own message does not come before this one as it does for a missing folder.
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0], (ShownMessage{L"Failed to save the picture to the file: '" +
                                                    (desktop_ / L"Tarnwick.jpg") + L"'",
                                                MessageIcon::Warning, L""}));
    EXPECT_EQ(DesktopFiles(), std::vector<std::wstring>{L"Tarnwick.jpg"});
    EXPECT_EQ(ReadWholeFile(desktop_ / L"Tarnwick.jpg"), std::vector<std::uint8_t>{'x'});
}

TEST_F(Delivery, TheTemporaryPrintFileIsReplaced) {
    // Far longer than the JPEG of a 48 by 32 picture, and not a JPEG itself, so a file that was
    // appended to would not decode. Unlike a desktop file, the print file keeps its one name and
    // is overwritten.
    ASSERT_TRUE(WriteWholeFile(TempPrintFile(temp_.path()), std::vector<std::uint8_t>(100000, 'x')));
    Deliver(CaptureMode::Print);
    EXPECT_TRUE(messages_.shown.empty());
    const std::optional<Pixels> file = DecodeJpegFile(TempPrintFile(temp_.path()));
    ASSERT_TRUE(file) << "the old content is gone, not appended to";
    ExpectPicture(*file, 12);
}

TEST_F(Delivery, WithoutAKnownDesktopFolderNoFileIsWrittenAnywhere) {
    // Unknown to the shell from the start, the desktop folder would be the empty path, and a file
    // there lands at the root of the current drive. Make that drive's root one we can look at.
    wchar_t saved[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(temp_.path().c_str()));
    // The first three characters of a path with a drive letter are the drive's root, such as
    // "C:\".
    const std::wstring atRoot = temp_.path().substr(0, 3) + L"Tarnwick.jpg";
    // The root lies outside the test's own folders and may already hold such a file. Comparing
    // with the state found beforehand keeps the test independent of that.
    const bool there = FileExists(atRoot);
    struct Case {
        const char* name;
        CaptureMode mode;
        bool clipboard;
        bool printFile;
    };
    // The flags say what must still arrive without a folder. Print keeps both its parts, because
    // its file goes to the temporary folder and not to the desktop.
    const Case cases[] = {{"jpg", CaptureMode::Jpg, false, false},
                          {"copy", CaptureMode::Copy, true, false},
                          {"print", CaptureMode::Print, true, true},
                          // The file half is lost; the clipboard half is still the user's.
                          {"save and copy", CaptureMode::Both, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyTheClipboard();
        messages_.shown.clear();
        // An empty optional is the shell's answer that it knows no desktop folder, which is
        // different from a folder that does not exist.
        shell_.answer.reset();
        // A delivery remembers the last folder the shell gave it and falls back on it. A new one
        // for each case starts without such a memory, and that is the situation under test.
        CaptureDelivery fresh{shell_, files_, clipboard_, messages_, app_, options_};
        state_.SelectCaptureMode(c.mode);
        state_.ApplyOverlayDefault();
        fresh.DeliverCapture(picture_, state_);

        EXPECT_EQ(FileExists(atRoot), there) << "nothing at the drive's root";
        EXPECT_TRUE(DesktopFiles().empty());
        if (c.mode == CaptureMode::Copy) {
            EXPECT_TRUE(messages_.shown.empty()) << "the copy mode needs no folder";
        } else {
            // One message even though the file is lost as well: without a folder no write is
            // tried, so no message about a failed save follows.
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.shown[0],
                      (ShownMessage{L"Desktop Directory NOT found", MessageIcon::None, L"Error"}));
        }
        EXPECT_EQ(ReadClipboardDib().has_value(), c.clipboard);
        EXPECT_EQ(FileExists(TempPrintFile(temp_.path())), c.printFile) << "the print mode still prints";
        ::DeleteFileW(TempPrintFile(temp_.path()).c_str());
    }
    ::SetCurrentDirectoryW(saved);
}

TEST_F(Delivery, ShellFailureAfterASuccessUsesTheEarlierFolder) {
    Deliver(CaptureMode::Jpg);
    // Makes sure that the first delivery stored the folder, since the second one depends on it.
    ASSERT_EQ(delivery_.Desktop().Path(), desktop_.path());
    shell_.answer.reset();
    Deliver(CaptureMode::Jpg);
    // The user is told about the failed look-up although the save succeeds: the second file goes
    // to the remembered folder and gets number 2 there, after the first delivery's file.
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, L"Desktop Directory NOT found");
    EXPECT_EQ(DesktopFiles(), (std::vector<std::wstring>{L"Tarnwick.jpg", L"Tarnwick2.jpg"}));
}

TEST_F(Delivery, AFolderThatCannotBeWrittenShowsBothMessagesAndTheClipboardStillGetsThePicture) {
    // The folder is never created. The shell's answer is accepted as it is, so the trouble shows
    // up when the file is written and not at the look-up.
    const std::wstring missing = desktop_ / L"not-there";
    shell_.answer = missing;
    state_.ApplyOverlayDefault(); // fileAndClipboard: file and clipboard
    delivery_.DeliverCapture(picture_, state_);
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[0], (ShownMessage{std::wstring(kMsgJpegSaveFailed), MessageIcon::Warning, L""}))
        << "the writer's own message comes first";
    EXPECT_EQ(messages_.shown[1],
              (ShownMessage{L"Failed to save the picture to the file: '" + missing + L"\\Tarnwick.jpg'",
                            MessageIcon::Warning, L""}));
    EXPECT_TRUE(ReadClipboardDib());
}

// What the user reads when the JPEG cannot be made, by what went wrong: first what happened to the
// JPEG (an encoder that refused the picture says libjpeg's code), then which file it was. The
// rest of the delivery still runs.
struct WriteFailure {
    const char* name;
    CaptureMode mode;
    bool tooBigToEncode; // wider than any JPEG may be
    bool folderMissing;  // the desktop, or the temporary folder in the print mode
    bool clipboard;
};

class DeliveryWriteFailures : public Delivery, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(DeliveryWriteFailures, TellWhatWentWrongThenWhichFile) {
    const WriteFailure& c = GetParam();
    DibSection tooBig;
    if (c.tooBigToEncode) {
        // libjpeg takes at most 65500 pixels a side, so this is the smallest width it refuses. A
        // height of one row keeps the bitmap small.
        ASSERT_TRUE(tooBig.Create(65501, 1));
    }
    const std::wstring missing = desktop_ / L"not-there";
    std::wstring path;
    if (c.mode == CaptureMode::Print) {
        if (c.folderMissing)
            app_.tempFolder = missing;
        // Computed after the temporary folder may have been swapped, so that the expected path is
        // the one the delivery will use.
        path = TempPrintFile(app_.tempFolder);
    } else {
        if (c.folderMissing)
            shell_.answer = missing;
        path = JoinPath(*shell_.answer, L"Tarnwick.jpg");
    }
    state_.SelectCaptureMode(c.mode);
    state_.ApplyOverlayDefault();
    // Both operands are lvalues of the same type, so the conditional yields the section itself and
    // makes no copy.
    delivery_.DeliverCapture(c.tooBigToEncode ? tooBig : picture_, state_);

    // The number is taken from libjpeg's own header and not written out, since its value follows
    // from the order of the library's message table. The texts are spelled out, so a change to
    // what the user reads fails here.
    const ShownMessage first =
        c.tooBigToEncode
            ? ShownMessage{L"Failed to initialise the IJL library: " + std::to_wstring(JERR_IMAGE_TOO_BIG),
                           MessageIcon::Warning, L""}
            : ShownMessage{L"Failed to save to JPG", MessageIcon::Warning, L""};
    // Comparing the whole list checks the number of messages and their order at once.
    EXPECT_EQ(
        messages_.shown,
        (std::vector<ShownMessage>{
            first, {L"Failed to save the picture to the file: '" + path + L"'", MessageIcon::Warning, L""}}));
    EXPECT_FALSE(FileExists(path)) << "nothing half-written stays";
    EXPECT_TRUE(DesktopFiles().empty());
    EXPECT_EQ(ReadClipboardDib().has_value(), c.clipboard);
}

INSTANTIATE_TEST_SUITE_P(
    Results, DeliveryWriteFailures,
    ::testing::Values(WriteFailure{"desktop_encoder_refused", CaptureMode::Jpg, true, false, false},
                      WriteFailure{"desktop_not_written", CaptureMode::Jpg, false, true, false},
                      WriteFailure{"print_file_encoder_refused", CaptureMode::Print, true, false, true},
                      WriteFailure{"print_file_not_written", CaptureMode::Print, false, true, true}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

// ---- PNG files and Save and Copy ----------------------------------------------------------------

// The flags of "Save and Copy", as the tray sets them: the desktop file and the clipboard.
void SaveAndCopy(CaptureFlags& state) {
    // Starting from fresh flags removes a mode chosen earlier, so that nothing but the two flags
    // below decides where the capture goes.
    state = CaptureFlags{};
    state.saveFile = true;
    state.copy = true;
}

// Every pixel its own colour, so a PNG one pixel or one channel off anywhere shows.
DibSection UniquePicture() {
    return MakeSection(kW, kH, [](int x, int y) { return pixel_pattern::Unique(x, y); });
}

struct PngCase {
    const char* name;
    // Without a value the test sets the flags through SaveAndCopy and does not select a mode.
    std::optional<CaptureMode> mode; // none: Save and Copy
    bool desktopPng;
    bool printJpeg;
    bool clipboard;
};

class DeliveryAsPng : public Delivery, public ::testing::WithParamInterface<PngCase> {};

TEST_P(DeliveryAsPng, DesktopFilesHoldEveryPixelAndTheRestIsAsBefore) {
    const PngCase& c = GetParam();
    // Set after delivery_ was built in the fixture; the option is looked at when a capture is
    // delivered.
    options_.savePng = true;
    // Takes the place of picture_, whose flat blocks would look the same if pixels moved within a
    // tile.
    const DibSection picture = UniquePicture();
    if (c.mode) {
        state_.SelectCaptureMode(*c.mode);
    } else {
        SaveAndCopy(state_);
    }
    state_.ApplyOverlayDefault();
    // The outcome is compared below with what is really on disk and on the clipboard, so it cannot
    // claim a part that did not arrive, or leave out one that did. An empty savedFile stands for
    // no saved file, and otherwise it holds the full path.
    const DeliveryOutcome parts = delivery_.DeliverCapture(picture, state_);

    EXPECT_TRUE(messages_.shown.empty());
    if (c.desktopPng) {
        EXPECT_EQ(DesktopFiles(), std::vector<std::wstring>{L"Tarnwick.png"});
        EXPECT_EQ(parts.savedFile, desktop_ / L"Tarnwick.png");
        const std::optional<Pixels> file = DecodePngFile(desktop_ / L"Tarnwick.png");
        ASSERT_TRUE(file) << "a PNG that a decoder not ours reads";
        // Mismatches describes the differences as text, so an empty text means that the size and
        // the pixels agree.
        EXPECT_EQ(pixel_pattern::Mismatches(*file, kW, kH), "") << "exactly the capture's pixels";
    } else {
        EXPECT_TRUE(DesktopFiles().empty());
        EXPECT_TRUE(parts.savedFile.empty());
    }
    const std::wstring printFile = TempPrintFile(temp_.path());
    EXPECT_EQ(FileExists(printFile), c.printJpeg);
    EXPECT_EQ(parts.printFileWritten, c.printJpeg);
    if (c.printJpeg) {
        // Just decoded, not compared: with a different colour in each pixel, the losses of a JPEG
        // would exceed any useful tolerance.
        EXPECT_TRUE(DecodeJpegFile(printFile)) << "the print file stays a JPEG";
    }
    EXPECT_EQ(parts.copied, c.clipboard);
    if (c.clipboard) {
        const std::optional<Pixels> pasted = ReadClipboardDib();
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pixel_pattern::Mismatches(*pasted, kW, kH), "") << "the clipboard has the same pixels";
    } else {
        EXPECT_FALSE(ClipboardHasPicture());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DeliveryAsPng,
                         ::testing::Values(PngCase{"jpg", CaptureMode::Jpg, true, false, false},
                                           PngCase{"copy", CaptureMode::Copy, false, false, true},
                                           PngCase{"print", CaptureMode::Print, false, true, true},
                                           PngCase{"save_and_copy", std::nullopt, true, false, true}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Delivery, TheTickCountsAtEachDeliveryAndEachKindKeepsItsOwnNames) {
    // The steps run in order on one delivery, and each finds the files of those before it. The
    // third finds the PNG name taken and moves to 2. The fourth also gets 2, because only
    // "Tarnwick.jpg" stands in its way; the two PNG files do not push it to 3.
    const struct {
        bool png;
        const wchar_t* written;
    } steps[] = {{false, L"Tarnwick.jpg"},
                 {true, L"Tarnwick.png"},
                 {true, L"Tarnwick2.png"},
                 {false, L"Tarnwick2.jpg"}};
    for (const auto& step : steps) {
        options_.savePng = step.png;
        state_.SelectCaptureMode(CaptureMode::Jpg);
        state_.ApplyOverlayDefault();
        EXPECT_EQ(delivery_.DeliverCapture(picture_, state_).savedFile, desktop_ / step.written);
    }
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(DesktopFiles(), (std::vector<std::wstring>{L"Tarnwick.jpg", L"Tarnwick.png", L"Tarnwick2.jpg",
                                                         L"Tarnwick2.png"}));
    EXPECT_TRUE(DecodeJpegFile(desktop_ / L"Tarnwick2.jpg"));
    EXPECT_TRUE(DecodePngFile(desktop_ / L"Tarnwick2.png"));
}

TEST_F(Delivery, APngNameTakenAfterTheLookUpIsNeverOverwritten) {
    options_.savePng = true;
    Touch(L"Tarnwick.png");
    // The same clash between look-up and write as in the JPEG test, this time for the PNG writer,
    // which must refuse an existing file as well.
    files_.hideFromFirstLookup = desktop_ / L"Tarnwick.png";
    Deliver(CaptureMode::Jpg);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(ReadWholeFile(desktop_ / L"Tarnwick.png"), std::vector<std::uint8_t>{'x'});
    EXPECT_TRUE(DecodePngFile(desktop_ / L"Tarnwick2.png"));
}

// Save and Copy's two halves: whichever fails is reported, and the other still lands.
struct HalfFails {
    const char* name;
    bool png;
    bool folderMissing; // else the clipboard is held by another program
};

class SaveAndCopyFailures : public Delivery, public ::testing::WithParamInterface<HalfFails> {};

TEST_P(SaveAndCopyFailures, TheOtherHalfStillLands) {
    const HalfFails& c = GetParam();
    options_.savePng = c.png;
    const std::wstring missing = desktop_ / L"not-there";
    if (c.folderMissing)
        shell_.answer = missing;
    // Optional, so that the clipboard is held just in the cases where its half is meant to fail.
    std::optional<clipboard_test::ClipboardHolder> holder;
    if (!c.folderMissing) {
        holder.emplace();
        // If the clipboard could not be taken, the delivery would succeed and the checks below
        // would fail for a misleading reason.
        ASSERT_TRUE(holder->held());
    }
    SaveAndCopy(state_);
    state_.ApplyOverlayDefault();
    const DeliveryOutcome parts = delivery_.DeliverCapture(picture_, state_);
    // Released before the checks, because the clipboard can be open for one holder at a time and
    // the test has to read it itself.
    if (holder)
        holder->LetGo();

    const std::wstring name = c.png ? L"Tarnwick.png" : L"Tarnwick.jpg";
    if (c.folderMissing) {
        EXPECT_EQ(
            messages_.shown,
            (std::vector<ShownMessage>{
                {std::wstring(c.png ? kMsgPngSaveFailed : kMsgJpegSaveFailed), MessageIcon::Warning, L""},
                {L"Failed to save the picture to the file: '" + missing + L"\\" + name + L"'",
                 MessageIcon::Warning, L""}}));
        EXPECT_TRUE(parts.savedFile.empty());
        EXPECT_TRUE(parts.copied);
        const std::optional<Pixels> pasted = ReadClipboardDib();
        ASSERT_TRUE(pasted) << "the clipboard half lands";
        ExpectPicture(*pasted, 0);
    } else {
        // The file half succeeds silently, so the clipboard's message stands alone.
        EXPECT_EQ(messages_.shown, (std::vector<ShownMessage>{
                                       {std::wstring(kMsgClipboardFailed), MessageIcon::Warning, L""}}));
        EXPECT_EQ(parts.savedFile, desktop_ / name);
        EXPECT_FALSE(parts.copied);
        EXPECT_EQ(DesktopFiles(), std::vector<std::wstring>{name}) << "the file half lands";
        const std::optional<Pixels> file =
            c.png ? DecodePngFile(desktop_ / name) : DecodeJpegFile(desktop_ / name);
        ASSERT_TRUE(file);
        // A PNG must give back the exact pixels, while a JPEG gets the usual tolerance.
        ExpectPicture(*file, c.png ? 0 : 12);
        EXPECT_FALSE(ClipboardHasPicture());
    }
}

INSTANTIATE_TEST_SUITE_P(Halves, SaveAndCopyFailures,
                         ::testing::Values(HalfFails{"jpeg_file_fails", false, true},
                                           HalfFails{"png_file_fails", true, true},
                                           HalfFails{"clipboard_fails_after_jpeg", false, false},
                                           HalfFails{"clipboard_fails_after_png", true, false}),
                         [](const ::testing::TestParamInfo<HalfFails>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Delivery, AClipboardHeldByAnotherProgramIsReportedAndTheFileStays) {
    clipboard_test::ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    state_.ApplyOverlayDefault(); // fileAndClipboard
    delivery_.DeliverCapture(picture_, state_);
    holder.LetGo();

    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0],
              (ShownMessage{L"Failed to put the picture on the clipboard.", MessageIcon::Warning, L""}));
    EXPECT_TRUE(DecodeJpegFile(desktop_ / L"Tarnwick.jpg"));
    EXPECT_FALSE(ClipboardHasPicture());
}

// ---- the folder chosen with "Save Folder…" and the names by date and time --------------------

TEST_F(Delivery, AChosenFolderTakesTheFileAndTheDesktopIsNotAsked) {
    TempFolder chosen;
    for (const std::wstring& text : {chosen.path(), chosen.path() + L"\\"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        options_.saveFolder = text;
        shell_.calls = 0;
        Deliver(CaptureMode::Jpg);
        EXPECT_TRUE(messages_.shown.empty());
        EXPECT_EQ(shell_.calls, 0) << "no desktop look-up, so no \"Desktop Directory NOT found\" either";
        EXPECT_TRUE(DesktopFiles().empty());
    }
    EXPECT_EQ(FileNamesIn(chosen.path()), (std::vector<std::wstring>{L"Tarnwick.jpg", L"Tarnwick2.jpg"}))
        << "numbered in that folder, with one separator however the folder was stored";
    // The print file is the program's own, never in the user's folder.
    options_.saveFolder = chosen.path();
    Deliver(CaptureMode::Print);
    EXPECT_TRUE(FileExists(TempPrintFile(temp_.path())));
    EXPECT_EQ(FileNamesIn(chosen.path()).size(), 2u);
}

TEST_F(Delivery, AChosenFolderThatCannotTakeTheFileIsNamedNothingIsWrittenAndTheClipboardStillLands) {
    // Relative texts would resolve against the current folder: make that one we look at.
    wchar_t saved[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(temp_.path().c_str()));
    std::wstring removed;
    {
        TempFolder gone;
        removed = gone.path();
    }
    ASSERT_FALSE(FileExists(removed));
    ASSERT_TRUE(WriteWholeFile(temp_ / L"a file", {'x'}));
    const std::wstring tooLong = temp_.path() + L"\\" + std::wstring(250, L'd');
    const std::wstring cases[] = {
        removed,                    // a folder removed, a drive gone
        L"Screenshots",             // hand-edited: relative
        L"C:\\shots<today>",        // hand-edited: no path at all
        temp_ / L"a file",          // a file, not a folder
        tooLong,                    // the file's path would pass MAX_PATH
        L"\\\\nowhere-host\\shots", // a share that does not answer
    };
    for (const std::wstring& folder : cases) {
        SCOPED_TRACE(std::string(folder.begin(), folder.end()).substr(0, 60));
        EmptyTheClipboard();
        messages_.shown.clear();
        options_.saveFolder = folder;
        state_.SelectCaptureMode(CaptureMode::Both);
        state_.ApplyOverlayDefault();
        delivery_.DeliverCapture(picture_, state_);

        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.shown[0].text, std::wstring(kMsgSaveFolderUnusableBefore) + folder +
                                               std::wstring(kMsgSaveFolderUnusableAfter));
        EXPECT_EQ(messages_.shown[0].icon, MessageIcon::Warning);
        EXPECT_TRUE(DesktopFiles().empty()) << "the desktop is no stand-in for the user's folder";
        EXPECT_EQ(FileNamesIn(temp_.path()), std::vector<std::wstring>{L"a file"})
            << "nor the current folder";
        EXPECT_TRUE(ClipboardHasPicture()) << "the clipboard half of Save and Copy";
    }
    ::SetCurrentDirectoryW(saved);
}

TEST_F(Delivery, NamesByDateAndTimeAreTheLocalClocksAndCountUpWithinOneSecond) {
    options_.dateNames = true;
    options_.savePng = true;
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    // Three deliveries take far less than a second: at least two share one, and those count on.
    for (int i = 0; i < 3; ++i)
        Deliver(CaptureMode::Jpg);
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    const std::vector<std::wstring> files = DesktopFiles();
    ASSERT_EQ(files.size(), 3u);
    const auto named = [](const SYSTEMTIME& t, unsigned long long n) {
        return DatedName({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}, n, kPngExtension);
    };
    const auto wholeSeconds = [](const SYSTEMTIME& t) {
        FILETIME f{};
        EXPECT_TRUE(::SystemTimeToFileTime(&t, &f));
        return ((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000ull;
    };
    ASSERT_LE(wholeSeconds(after) - wholeSeconds(before), 1u) << "three deliveries took more than a second";
    // A second's turn may come before the first delivery, between any two, or after the last: the
    // first k are named in the first second and count from 1, the rest count from 1 in the next.
    std::vector<std::vector<std::wstring>> possible;
    for (unsigned long long k = 0; k <= 3; ++k) {
        std::vector<std::wstring> names;
        for (unsigned long long n = 1; n <= k; ++n)
            names.push_back(named(before, n));
        for (unsigned long long n = 1; n <= 3 - k; ++n)
            names.push_back(named(after, n));
        std::sort(names.begin(), names.end());
        possible.push_back(std::move(names));
        if (wholeSeconds(after) == wholeSeconds(before))
            break; // no turn: the three share the one second, in any split
    }
    EXPECT_NE(std::find(possible.begin(), possible.end(), files), possible.end())
        << ::testing::PrintToString(files);
}

TEST(WinFileSystem, LooksUpEntriesOrdinaryFilesAndDeletes) {
    TempFolder dir;
    // Stored in mixed case and looked up in small letters below, to show that the answer is the
    // spelling on disk and not the one asked for.
    ASSERT_TRUE(WriteWholeFile(dir / L"Plain.JPG", {'a'}));
    ASSERT_TRUE(WriteWholeFile(dir / L"hidden.jpg", {'a'}));
    ASSERT_TRUE(::SetFileAttributesW((dir / L"hidden.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::CreateDirectoryW((dir / L"folder.jpg").c_str(), nullptr));
    WinFileSystem fs;

    // The expected answers of the two look-ups for one name, where an empty text means that
    // nothing was found. The hidden file and the folder separate them: both occupy a name, but
    // neither is an ordinary file.
    struct Row {
        const wchar_t* name;
        const wchar_t* entry; // EntryName: any kind of entry
        const wchar_t* dir;   // FindEntry: ordinary files only
    };
    for (const Row& r :
         {Row{L"plain.jpg", L"Plain.JPG", L"Plain.JPG"}, Row{L"hidden.jpg", L"hidden.jpg", L""},
          Row{L"folder.jpg", L"folder.jpg", L""}, Row{L"absent.jpg", L"", L""}}) {
        const std::wstring path = dir / r.name;
        EXPECT_EQ(fs.EntryName(path), r.entry) << path;
        const std::optional<std::wstring> found = fs.FindEntry(path);
        // FindEntry has two kinds of empty answer: no value for a look-up that failed, and an
        // empty text for one that worked and found nothing. Each row must be of the second kind or
        // name a file.
        ASSERT_TRUE(found) << path;
        EXPECT_EQ(*found, r.dir) << path;
    }
    EXPECT_EQ(fs.FindEntry(dir / L"no-such-folder\\x.jpg"), std::optional<std::wstring>(L""))
        << "a missing folder is an empty answer, not a failed look-up";

    EXPECT_TRUE(fs.Delete(dir / L"Plain.JPG"));
    EXPECT_FALSE(FileExists(dir / L"Plain.JPG"));
    EXPECT_FALSE(fs.Delete(dir / L"Plain.JPG")) << "nothing left to delete";
}

TEST(WinShellFolders, GivesAnExistingDesktopFolder) {
    WinShellFolders shell;
    const std::optional<std::wstring> desktop = shell.DesktopFolder();
    ASSERT_TRUE(desktop);
    // Asks the real shell, so the path differs between machines; what can be checked is that it
    // leads to an existing folder.
    const DWORD a = ::GetFileAttributesW(desktop->c_str());
    // The failure value has all its bits set, so the folder bit checked next would look set for a
    // missing path as well.
    EXPECT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(GetDesktopDir, CutsAtTheFirstZeroAndKeepsTheLastGoodFolder) {
    FakeShellFolders shell;
    RecordingMessageBox messages;
    // One object for all three reads, because the memory of the last good folder is what carries
    // over from one to the next.
    KnownDesktopFolder dir;
    shell.answer = L"C:\\Users\\Caf\u00e9\\Desktop";
    dir.ReadFromShell(shell, messages);
    EXPECT_EQ(dir.Path(), L"C:\\Users\\Caf\u00e9\\Desktop") << "the whole path, accents included";
    // The shell now fails, and the path from the first read must survive.
    shell.answer.reset();
    dir.ReadFromShell(shell, messages);
    EXPECT_EQ(dir.Path(), L"C:\\Users\\Caf\u00e9\\Desktop");
    // A new answer replaces the remembered one. Its two leading blanks go, while the blank inside
    // the name and the one at the end stay.
    shell.answer = L"  D:\\Desk top ";
    dir.ReadFromShell(shell, messages);
    EXPECT_EQ(dir.Path(), L"D:\\Desk top ") << "only leading blanks trim; the zero ends the path";
    // The count covers all three reads: the one message comes from the second, and the successful
    // reads are silent.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], (ShownMessage{L"Desktop Directory NOT found", MessageIcon::None, L"Error"}));
}

} // namespace
} // namespace tarnwick
