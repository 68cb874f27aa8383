// Pictures written by WriteJpegFile and read back, by libjpeg-turbo's own decoder and by ours.
#include <gtest/gtest.h>

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/imaging_support.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jpeg_writer.h"

namespace tarnwick {
namespace {

using namespace test;

constexpr int kQuality = 90;
// Every pad width (1 to 3 pad bytes, and none) and heights around the 8-row block size.
constexpr int kWidths[] = {1, 2, 3, 4, 5};
constexpr int kHeights[] = {1, 2, 7, 8, 9, 33};

// The palette colour closest to c: how a viewer would name the colour of a pixel.
Bgr NearestPure(Bgr c) {
    static constexpr Bgr kPalette[] = {kRed, kGreen, kBlue, kWhite, kBlack};
    Bgr best = kPalette[0];
    int bestDistance = 1 << 30;
    for (Bgr p : kPalette) {
        const int db = c.b - p.b, dg = c.g - p.g, dr = c.r - p.r;
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

// Stray bytes between the first two header segments: libjpeg skips them with no more than a
// corrupt-data warning, so only a reader that heeds warnings refuses the file.
std::vector<std::uint8_t> WithStrayBytes(std::vector<std::uint8_t> jpeg) {
    // Start-of-image marker (2 bytes), then the first segment's marker (2) and its length field.
    const std::size_t firstSegmentEnd = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
    const std::uint8_t stray[] = {0x12, 0x34, 0x56};
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(firstSegmentEnd), std::begin(stray),
                std::end(stray));
    return jpeg;
}

class JpegRoundTrip : public testing::Test {
  protected:
    ScratchDir dir_;
};

TEST_F(JpegRoundTrip, PictureComesBackUprightWithItsColoursInPlace) {
    for (int width : kWidths) {
        for (int height : kHeights) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            DibSection dib;
            ASSERT_TRUE(dib.Create(width, height));
            Paint(dib, PatchColour);
            const std::wstring path =
                dir_.File(L"rt" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L".jpg");
            ASSERT_EQ(WriteJpegFile(dib, path, kQuality, FileMode::CreateNew).result,
                      JpegWriteResult::Written);

            const Picture decoded = DecodeReference(ReadBytes(path));
            ASSERT_EQ(decoded.width, width);
            ASSERT_EQ(decoded.height, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(NearestPure(decoded.at(x, y)), PatchColour(x, y)) << "pixel " << x << ", " << y;

            // libjpeg-turbo's own encoder, fed the same memory with the same settings, sets the bar.
            const Picture reference = DecodeReference(EncodeReference(dib, kQuality));
            ASSERT_EQ(reference.width, width);
            EXPECT_LE(MeanError(dib, decoded), MeanError(dib, reference) + 0.5);
        }
    }
}

TEST_F(JpegRoundTrip, PureColourPatchesKeepTheirChannels) {
    // Large flat areas: each patch must decode to within a few levels of itself, so a swap of blue
    // and red (or any channel mix-up) cannot hide behind the palette match above.
    const Bgr patches[] = {kRed, kGreen, kBlue};
    DibSection dib;
    ASSERT_TRUE(dib.Create(48, 16));
    Paint(dib, [&](int x, int) { return patches[x / 16]; });
    const std::wstring path = dir_.File(L"patches.jpg");
    ASSERT_TRUE(WriteJpegFile(dib, path, kQuality));
    const Picture decoded = DecodeReference(ReadBytes(path));
    ASSERT_EQ(decoded.width, 48);
    for (int i = 0; i < 3; ++i) {
        const Bgr got = decoded.at(16 * i + 8, 8);
        const Bgr want = patches[i];
        EXPECT_NEAR(got.b, want.b, 6) << "patch " << i;
        EXPECT_NEAR(got.g, want.g, 6) << "patch " << i;
        EXPECT_NEAR(got.r, want.r, 6) << "patch " << i;
    }
}

TEST_F(JpegRoundTrip, PhotoLikeContentStaysClose) {
    DibSection dib;
    ASSERT_TRUE(dib.Create(64, 48));
    Paint(dib, [](int x, int y) {
        return Bgr{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                   static_cast<std::uint8_t>(128 + (x - y))};
    });
    const std::wstring path = dir_.File(L"gradient.jpg");
    ASSERT_TRUE(WriteJpegFile(dib, path, kQuality));
    const Picture decoded = DecodeReference(ReadBytes(path));
    ASSERT_EQ(decoded.height, 48);
    // A smooth gradient at quality 90 loses about a level; rows in the wrong order would lose tens.
    EXPECT_LT(MeanError(dib, decoded), 2.0);
}

TEST_F(JpegRoundTrip, ReaderFillsASectionBottomUpExactlyAsTheLibraryDecodes) {
    for (int width : kWidths) {
        for (int height : {1, 9, 33}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            DibSection dib;
            ASSERT_TRUE(dib.Create(width, height));
            Paint(dib, PatchColour);
            const std::wstring path = dir_.File(L"read.jpg");
            ASSERT_TRUE(WriteJpegFile(dib, path, kQuality));

            DibSection loaded;
            ASSERT_TRUE(ReadJpegFile(path, loaded));
            ASSERT_EQ(loaded.Width(), width);
            ASSERT_EQ(loaded.Height(), height);
            EXPECT_EQ(loaded.Header().biSizeImage, dib.Header().biSizeImage);
            const Picture reference = DecodeReference(ReadBytes(path));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(PixelAt(loaded, x, y), reference.at(x, y)) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(JpegRoundTrip, ReaderRefusesWhatIsNoCompletePicture) {
    DibSection dib;
    ASSERT_TRUE(dib.Create(64, 64));
    Paint(dib, NoiseColour);
    const std::wstring good = dir_.File(L"good.jpg");
    ASSERT_TRUE(WriteJpegFile(dib, good, kQuality));
    const std::vector<std::uint8_t> bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 1000u);

    // What stopped the reader, so the print job's trace can say which of these it was.
    const JpegReadOutcome missing{JpegReadResult::OpenFailed, 0};
    const JpegReadOutcome truncated{JpegReadResult::DecodeFailed, JERR_INPUT_EOF};
    const JpegReadOutcome noJpeg{JpegReadResult::DecodeFailed, JERR_NO_SOI};
    const JpegReadOutcome corrupt{JpegReadResult::DecodeFailed, JWRN_EXTRANEOUS_DATA};
    const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
    struct Case {
        const wchar_t* name;
        std::vector<std::uint8_t> content;
        bool create;
        JpegReadOutcome outcome;
    };
    const Case cases[] = {
        {L"missing.jpg", {}, false, missing},
        {L"empty.jpg", {}, true, truncated},
        {L"text.jpg", text, true, noJpeg},
        {L"header-only.jpg", {bytes.begin(), bytes.begin() + 700}, true, truncated},
        {L"half.jpg", {bytes.begin(), half}, true, truncated},
        {L"no-end.jpg", {bytes.begin(), bytes.end() - 2}, true, truncated},
        {L"stray-bytes.jpg", WithStrayBytes(bytes), true, corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << FsPath(c.name).string());
        const std::wstring path = dir_.File(c.name);
        if (c.create)
            WriteBytes(path, c.content);
        DibSection loaded;
        ASSERT_TRUE(loaded.Create(3, 3)); // whatever it held before is let go as well
        const JpegReadOutcome got = ReadJpegFile(path, loaded);
        EXPECT_FALSE(got);
        EXPECT_EQ(got.result, c.outcome.result);
        EXPECT_EQ(got.libjpegCode, c.outcome.libjpegCode);
        EXPECT_EQ(loaded.Bits(), nullptr);
    }
    // A folder of that name cannot be read as a picture either (refused at the opening on Windows,
    // at the first read elsewhere).
    DibSection loaded;
    EXPECT_FALSE(ReadJpegFile(dir_.path().wstring(), loaded));
    EXPECT_EQ(loaded.Bits(), nullptr);
}

} // namespace
} // namespace tarnwick
