// The PNG writer: pictures that come back exactly through decoders that are not ours, the joins of
// the compressed pieces at every place they can fall, the file modes, and what a failure leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <libdeflate.h>

#include "imaging/deflate_blocks.h"
#include "imaging/file_io.h"
#include "imaging/imaging_support.h"
#include "imaging/png_codec_internal.h"
#include "imaging/png_writer.h"

namespace tarnwick {
namespace {

using namespace test;
namespace fs = std::filesystem;
using png_detail::RowFilter;

// Every pixel a colour of its own: the index times an odd number is a permutation of the 24-bit
// values, so neighbours differ in every channel and no two pixels of a picture are alike.
Bgr UniqueColour(int x, int y, int width) {
    const std::uint32_t c = (static_cast<std::uint32_t>(y * width + x) * 0x9E3779B1u) & 0xFFFFFFu;
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
            static_cast<std::uint8_t>(c >> 16)};
}

// A small screenshot: flat areas, a few one-pixel strokes, a gradient; compresses into the kinds of
// blocks libdeflate makes for real captures.
Bgr ScreenColour(int x, int y) {
    if (y % 9 == 4 && x % 7 < 5)
        return kBlack;
    if (x % 11 == 3 && y % 13 < 8)
        return {200, 40, 0};
    if (x > 40)
        return {static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5), 128};
    return kWhite;
}

class VectorSink final : public IPngSink {
  public:
    bool Write(const std::uint8_t* data, std::size_t n) override {
        writes.push_back(n);
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> writes;
};

std::vector<std::uint8_t> EncodeWith(const DibSection& dib, const png_detail::EncoderSettings& settings) {
    VectorSink sink;
    png_detail::Encoder encoder(dib, settings);
    if (encoder.Prepare().status != png_detail::Status::Ready ||
        encoder.Encode(sink).status != png_detail::Status::Ready)
        return {};
    return sink.bytes;
}

class PngWriter : public testing::Test {
  protected:
    ScratchDir dir_;
};

TEST_F(PngWriter, EveryPixelComesBackExactlyAtEveryPadWidth) {
    // Widths 1 to 5 cover every pad of the section's rows (3, 2, 1, 0, 3 bytes); 33 and 64 more.
    for (int width : {1, 2, 3, 4, 5, 33, 64}) {
        for (int height : {1, 2, 17}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            DibSection dib;
            ASSERT_TRUE(dib.Create(width, height));
            Paint(dib, [width](int x, int y) { return UniqueColour(x, y, width); });
            const std::wstring path =
                dir_.File(L"rt" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L".png");
            ASSERT_EQ(WritePngFile(dib, path, FileMode::CreateNew), PngWriteResult::Written);
            const std::vector<std::uint8_t> file = ReadBytes(path);
            EXPECT_TRUE(SamePixels(dib, DecodePng(file)));
            // The form the clipboard uses gives the same bytes as the file.
            EXPECT_EQ(EncodePng(dib), file);
        }
    }
}

TEST_F(PngWriter, PiecesJoinIntoOneStreamWhereverTheyEnd) {
    // Pieces of one row, of a few rows and of the whole picture, with every filter, over pictures
    // that compress into stored blocks (noise), into long matches (flat areas) and between: every
    // padding the end of a piece can leave comes up, and every join must decode.
    struct Picture {
        const char* what;
        int width, height;
        Painter paint;
    };
    const Picture pictures[] = {
        {"noise", 97, 61, NoiseColour},
        {"screen", 150, 80, ScreenColour},
        {"flat", 31, 40, [](int, int) { return kBlue; }},
        {"unique", 64, 64, [](int x, int y) { return UniqueColour(x, y, 64); }},
    };
    const RowFilter filters[] = {RowFilter::None,    RowFilter::Sub,   RowFilter::Up,
                                 RowFilter::Average, RowFilter::Paeth, RowFilter::Adaptive};
    const std::size_t pieces[] = {1, 700, 5000, std::size_t{1} << 30};
    for (const Picture& p : pictures) {
        DibSection dib;
        ASSERT_TRUE(dib.Create(p.width, p.height));
        Paint(dib, p.paint);
        for (RowFilter filter : filters) {
            for (std::size_t piece : pieces) {
                for (int level : {1, 6, 12}) {
                    SCOPED_TRACE(testing::Message() << p.what << ", filter " << int(filter) << ", piece "
                                                    << piece << ", level " << level);
                    const std::vector<std::uint8_t> png = EncodeWith(dib, {level, filter, piece});
                    ASSERT_FALSE(png.empty());
                    ASSERT_TRUE(SamePixels(dib, DecodePng(png)));
                }
            }
        }
    }
}

TEST_F(PngWriter, TheChosenSettingsBeatStoringTheRows) {
    // A screenshot-like picture must compress: a writer that stored the rows would be exact too.
    DibSection dib;
    ASSERT_TRUE(dib.Create(400, 300));
    Paint(dib, ScreenColour);
    const std::vector<std::uint8_t> png = EncodePng(dib);
    ASSERT_TRUE(SamePixels(dib, DecodePng(png)));
    EXPECT_LT(png.size(), static_cast<std::size_t>(dib.Header().biSizeImage) / 10);
}

TEST_F(PngWriter, BytesGoOutInPiecesThatAddUpToTheFile) {
    // Noise barely compresses: a picture of several MiB must reach the sink in many pieces of at
    // most 64 KiB, never gathered whole.
    DibSection dib;
    ASSERT_TRUE(dib.Create(1200, 900));
    Paint(dib, NoiseColour);
    VectorSink sink;
    ASSERT_EQ(EncodePng(dib, sink), PngWriteResult::Written);
    ASSERT_GT(sink.writes.size(), 40u);
    for (std::size_t n : sink.writes)
        EXPECT_LE(n, kPngPieceBytes);
    EXPECT_TRUE(SamePixels(dib, DecodePng(sink.bytes)));
}

TEST_F(PngWriter, RowsCopiedOutOfTheSectionGiveTheSameFileAfterTheSectionIsGone) {
    // What the clipboard keeps of a capture: the section's memory copied, the section destroyed.
    for (int width : {1, 5, 37}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> copy;
        {
            DibSection dib;
            ASSERT_TRUE(dib.Create(width, 9));
            Paint(dib, [width](int x, int y) { return UniqueColour(x, y, width); });
            png = EncodePng(dib);
            copy.assign(dib.Bits(), dib.Bits() + dib.Header().biSizeImage);
        }
        VectorSink sink;
        ASSERT_EQ(EncodePng(DibRows{copy.data(), width, 9}, sink), PngWriteResult::Written);
        EXPECT_EQ(sink.bytes, png);
        EXPECT_EQ(EncodePng(DibRows{nullptr, width, 9}, sink), PngWriteResult::WriteFailed)
            << "no rows, no file";
    }
}

TEST(DeflateBlockWalker, FindsTheLastBlockOfEveryKindOfStream) {
    DeflateBlockWalker walker;
    ASSERT_TRUE(walker.Allocate());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> input;
        int level;
    };
    std::vector<std::uint8_t> noise(300000), text(300000), tiny{'a', 'b', 'c'};
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = NoiseColour(static_cast<int>(i), 7).g;
        text[i] = "the quick brown fox "[i % 20] ^ (i % 977 == 0 ? 1 : 0);
    }
    const Case cases[] = {
        {"stored blocks", noise, 1}, {"many dynamic blocks", text, 6}, {"fixed codes", tiny, 6},
        {"nothing at all", {}, 6},   {"best compression", text, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(c.level);
        std::vector<std::uint8_t> stream(libdeflate_deflate_compress_bound(compressor, c.input.size()) +
                                         DeflateBlockWalker::kSlackBytes);
        const std::size_t size = libdeflate_deflate_compress(compressor, c.input.data(), c.input.size(),
                                                             stream.data(), stream.size());
        libdeflate_free_compressor(compressor);
        ASSERT_GT(size, 0u);
        DeflateEnd end{};
        ASSERT_TRUE(walker.FindEnd(stream.data(), size, end));
        EXPECT_EQ((end.endBit + 7) / 8, size); // the end lies in the last byte
        EXPECT_LT(end.lastHeaderBit, end.endBit);
        EXPECT_TRUE(stream[end.lastHeaderBit / 8] >> (end.lastHeaderBit % 8) & 1); // its final flag
        // Cut short, the same stream has no end to find.
        if (size > 2) {
            EXPECT_FALSE(walker.FindEnd(stream.data(), size / 2, end));
        }
    }
    // A block type that does not exist.
    std::vector<std::uint8_t> reserved(1 + DeflateBlockWalker::kSlackBytes, 0);
    reserved[0] = 0x07; // final, type 3
    DeflateEnd end{};
    EXPECT_FALSE(walker.FindEnd(reserved.data(), 1, end));
}

// ---- the file modes and what a failure leaves --------------------------------------------------------

const std::vector<std::uint8_t> kOldContent(100000, 0x5A);

class PngWriterFile : public PngWriter {
  protected:
    void SetUp() override {
        ASSERT_TRUE(small_.Create(16, 16));
        Paint(small_, PatchColour);
        // Noise: a file of several of the writer's 64 KiB pieces.
        ASSERT_TRUE(large_.Create(384, 384));
        Paint(large_, NoiseColour);
    }
    DibSection small_;
    DibSection large_;
};

TEST_F(PngWriterFile, CreateNewNeverTouchesAnExistingEntry) {
    const std::wstring file = dir_.File(L"Tarnwick.png");
    WriteBytes(file, kOldContent);
    const std::wstring folder = dir_.File(L"Tarnwick2.png");
    fs::create_directory(FsPath(folder));

    EXPECT_EQ(WritePngFile(small_, file, FileMode::CreateNew), PngWriteResult::NameTaken);
    EXPECT_EQ(WritePngFile(small_, folder, FileMode::CreateNew), PngWriteResult::NameTaken);
    EXPECT_EQ(ReadBytes(file), kOldContent);
    EXPECT_TRUE(fs::is_directory(FsPath(folder)));
    EXPECT_TRUE(fs::is_empty(FsPath(folder)));
}

TEST_F(PngWriterFile, ReplaceTruncatesALongerOldFile) {
    const std::wstring path = dir_.File(L"old.png");
    WriteBytes(path, kOldContent);
    ASSERT_EQ(WritePngFile(small_, path, FileMode::Replace), PngWriteResult::Written);
    const std::vector<std::uint8_t> replaced = ReadBytes(path);
    EXPECT_EQ(replaced, EncodePng(small_)); // nothing of the old file is left behind the new picture
    EXPECT_TRUE(SamePixels(small_, DecodePng(replaced)));
}

TEST_F(PngWriterFile, UnopenablePathsFailAndMakeNothing) {
    const std::wstring folder = dir_.File(L"a folder");
    fs::create_directory(FsPath(folder));
    struct Case {
        const char* what;
        std::wstring path;
        FileMode mode;
    };
    const Case cases[] = {
        {"missing folder, create-new", dir_.File(L"no such folder") + L"/x.png", FileMode::CreateNew},
        {"missing folder, replace", dir_.File(L"no such folder") + L"/x.png", FileMode::Replace},
        {"a folder, replace", folder, FileMode::Replace},
        {"empty path, replace", L"", FileMode::Replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WritePngFile(small_, c.path, c.mode), PngWriteResult::WriteFailed);
    }
    EXPECT_FALSE(fs::exists(FsPath(dir_.File(L"no such folder"))));
    EXPECT_TRUE(fs::is_empty(FsPath(folder)));
}

TEST_F(PngWriterFile, SectionWithoutMemoryIsNeverReadAndTouchesNoFile) {
    DibSection never;
    DibSection refused;
    EXPECT_FALSE(refused.Create(-4, 4));
    DibSection cleared; // the header still says 10 x 5, but the memory is gone
    ASSERT_TRUE(cleared.Create(10, 5));
    cleared.Clear();
    for (const DibSection* dib : {&never, &refused, &cleared}) {
        const std::wstring absent = dir_.File(L"absent.png");
        EXPECT_EQ(WritePngFile(*dib, absent, FileMode::CreateNew), PngWriteResult::WriteFailed);
        EXPECT_FALSE(fs::exists(FsPath(absent)));
        // Replace does not even truncate an old file when there is no picture to put in it.
        const std::wstring old = dir_.File(L"old.png");
        WriteBytes(old, kOldContent);
        EXPECT_EQ(WritePngFile(*dib, old, FileMode::Replace), PngWriteResult::WriteFailed);
        EXPECT_EQ(ReadBytes(old), kOldContent);
        EXPECT_TRUE(EncodePng(*dib).empty());
    }
}

// The platform's own file, made to fail at a chosen write or at the close, so the writer's reaction
// to a full disk or a lost network share can be seen on every platform.
class FailingFile final : public IOutputFile {
  public:
    // failAt: the number of the write that fails (half of it reaching the disk), 0 for the close.
    explicit FailingFile(int failAt) : failAt_(failAt) {}
    OpenOutcome Open(const std::wstring& path, FileMode mode) override { return real_.Open(path, mode); }
    bool Write(const std::uint8_t* data, std::size_t n) override {
        if (++writes == failAt_) {
            (void)real_.Write(data, n / 2);
            return false;
        }
        return real_.Write(data, n);
    }
    bool Close() override {
        const bool closed = real_.Close();
        return failAt_ == 0 ? false : closed;
    }
    void Discard() override {
        ++discards;
        real_.Discard();
    }
    int writes = 0;
    int discards = 0;

  private:
    int failAt_;
    OutputFile real_;
};

TEST_F(PngWriterFile, FailedWriteRemovesThePartialFile) {
    // Write 1 is the header, 2 the first IDAT chunk, 4 one in the middle; 0 fails the close.
    for (int failAt : {1, 2, 4, 0}) {
        for (FileMode mode : {FileMode::CreateNew, FileMode::Replace}) {
            SCOPED_TRACE(testing::Message()
                         << "fail at " << failAt << (mode == FileMode::Replace ? ", replace" : ""));
            const std::wstring path = dir_.File(L"partial.png");
            if (mode == FileMode::Replace)
                WriteBytes(path, kOldContent);
            FailingFile file(failAt);
            EXPECT_EQ(WritePngFile(large_, path, mode, file), PngWriteResult::WriteFailed);
            EXPECT_GE(file.writes, failAt);
            EXPECT_EQ(file.discards, 1);
            EXPECT_FALSE(fs::exists(FsPath(path)));
        }
    }
}

TEST_F(PngWriterFile, RefusingSinkStopsTheEncoding) {
    struct Refusing final : IPngSink {
        bool Write(const std::uint8_t*, std::size_t) override { return ++writes < 3; }
        int writes = 0;
    } sink;
    EXPECT_EQ(EncodePng(large_, sink), PngWriteResult::WriteFailed);
    EXPECT_EQ(sink.writes, 3); // nothing more is offered after the refusal
}

} // namespace
} // namespace tarnwick
