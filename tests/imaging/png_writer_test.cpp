// The PNG writer: pictures that come back exactly through decoders that are not ours, the joins of
// the compressed pieces at every place they can fall, the same bytes from any number of threads,
// the file modes, and what a failure leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libdeflate.h>
#include <string>
#include <thread>

#include "imaging/deflate_blocks.h"
#include "imaging/file_io.h"
#include "imaging/imaging_support.h"
#include "imaging/png_codec_internal.h"
#include "imaging/png_writer.h"
#include "imaging/worker_pool.h"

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

std::vector<std::uint8_t> EncodeWith(const DibSection& dib, const png_detail::EncoderSettings& settings,
                                     WorkerPool* pool = nullptr, int lanes = 1) {
    VectorSink sink;
    png_detail::Encoder encoder(dib, settings, pool, lanes);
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

// ---- the pieces compressed on several threads ---------------------------------------------------------

TEST_F(PngWriter, ThreadsWriteTheSameBytesAsOneThreadAtEverySize) {
    // The writer's own settings (pieces of 1 MiB) through the calls the program makes. A row of 1024
    // pixels is 3073 filtered bytes, so a piece holds 341 rows: 341 rows end exactly at a piece's
    // end, 682 at the second's, 342 leave a piece of one row; 3000 rows are nine pieces, more than
    // the threads, so every thread takes several. One column is 4 bytes a row (two pieces at
    // 400000 rows), one row of 400000 pixels more than a piece on its own.
    struct Case {
        const char* what;
        int width, height;
    };
    const Case cases[] = {
        {"one piece", 64, 64},
        {"one piece to the row", 1024, 341},
        {"a piece of one row after a whole one", 1024, 342},
        {"two pieces to the row", 1024, 682},
        {"nine pieces", 1024, 3000},
        {"one column", 1, 400000},
        {"one row", 400000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibSection dib;
        ASSERT_TRUE(dib.Create(c.width, c.height));
        Paint(dib, ScreenColour);
        const std::vector<std::uint8_t> alone = EncodePng(dib, 1);
        ASSERT_FALSE(alone.empty());
        EXPECT_TRUE(SamePixels(dib, DecodePng(alone)));
        for (int threads : {2, kPngMaxThreads, kPngDefaultThreads}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            EXPECT_EQ(EncodePng(dib, threads), alone);
            const std::wstring path = dir_.File(L"threads.png");
            ASSERT_EQ(WritePngFile(dib, path, FileMode::Replace, threads), PngWriteResult::Written);
            EXPECT_EQ(ReadBytes(path), alone);
        }
    }
}

TEST_F(PngWriter, LanesHandOnPiecesInOrderWhateverTheirNumber) {
    // Small pieces make many joins and many rounds of the lanes: 1 to 5 lanes (one more than the pool
    // has, which must fall back to what it has), over pictures of 1 to 61 pieces.
    WorkerPool pool(4, std::chrono::minutes(1));
    ASSERT_EQ(pool.Threads(), 4);
    struct Picture {
        const char* what;
        int width, height;
        Painter paint;
    };
    const Picture pictures[] = {
        {"noise", 97, 61, NoiseColour},
        {"screen", 150, 80, ScreenColour},
        {"two rows", 300, 2, ScreenColour},
    };
    for (const Picture& p : pictures) {
        DibSection dib;
        ASSERT_TRUE(dib.Create(p.width, p.height));
        Paint(dib, p.paint);
        for (RowFilter filter : {RowFilter::Sub, RowFilter::Adaptive}) {
            for (std::size_t piece : {std::size_t{1}, std::size_t{2000}, std::size_t{9000}}) {
                const png_detail::EncoderSettings settings{6, filter, piece};
                const std::vector<std::uint8_t> alone = EncodeWith(dib, settings);
                ASSERT_FALSE(alone.empty());
                for (int lanes = 2; lanes <= 5; ++lanes) {
                    SCOPED_TRACE(testing::Message() << p.what << ", filter " << int(filter) << ", piece "
                                                    << piece << ", " << lanes << " lanes");
                    EXPECT_EQ(EncodeWith(dib, settings, &pool, lanes), alone);
                }
            }
        }
    }
}

// The bytes the sink took before a failure must be the start of the good file, and nothing of the
// pieces after the failing one; the pool must serve the next picture as if nothing had happened.
TEST_F(PngWriter, APieceFailingOnAThreadFailsTheEncodingAndStopsTheOthers) {
    WorkerPool pool(4, std::chrono::minutes(1));
    DibSection dib;
    ASSERT_TRUE(dib.Create(97, 61));
    Paint(dib, NoiseColour);
    const png_detail::EncoderSettings settings{6, RowFilter::Sub, 2000}; // 61 rows, 6 a piece: 11 pieces
    const std::vector<std::uint8_t> good = EncodeWith(dib, settings);
    ASSERT_FALSE(good.empty());
    for (int lanes : {1, 4}) {
        for (std::int32_t failing : {0, 1, 3, 10}) {
            SCOPED_TRACE(testing::Message() << lanes << " lanes, piece " << failing << " fails");
            VectorSink sink;
            {
                png_detail::Encoder encoder(dib, settings, &pool, lanes);
                ASSERT_EQ(encoder.Prepare().status, png_detail::Status::Ready);
                ASSERT_EQ(encoder.Lanes(), lanes);
                encoder.FailPieceForTests(failing);
                const png_detail::Outcome outcome = encoder.Encode(sink);
                EXPECT_EQ(outcome.status, png_detail::Status::DeflateFailed);
                EXPECT_EQ(outcome.step, 1);
            } // the encoder's buffers are gone: a lane still running would be caught here under ASan
            ASSERT_LT(sink.bytes.size(), good.size());
            EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), good.begin()));
            EXPECT_EQ(EncodeWith(dib, settings, &pool, lanes), good);
        }
    }
}

#if defined(__linux__)
// The process's threads, as the kernel counts them.
int ThreadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// Pictures of one piece, and of five on one thread, make no thread; of five on the default, the
// pool's; the next picture reuses them. Ends the process with 0 when all of that holds.
[[noreturn]] void CountThreadsAroundThePictures() {
    DibSection small, large;
    bool ok = small.Create(64, 64) && large.Create(1024, 1400); // one piece; five
    Paint(small, ScreenColour);
    Paint(large, ScreenColour);
    const int before = ThreadsOfThisProcess();
    ok = ok && !EncodePng(small).empty() && !EncodePng(large, 1).empty();
    const int afterAlone = ThreadsOfThisProcess();
    ok = ok && !EncodePng(large).empty();
    const int afterPool = ThreadsOfThisProcess();
    ok = ok && !EncodePng(large).empty();
    const int afterSecond = ThreadsOfThisProcess();
    std::fprintf(stderr, "threads %d, %d, %d, %d\n", before, afterAlone, afterPool, afterSecond);
    const int pool =
        std::min<int>(kPngMaxThreads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    ok = ok && before > 0 && afterAlone == before && afterSecond == afterPool &&
         afterPool == (pool > 1 ? before + pool : before);
    std::exit(ok ? 0 : 1);
}

TEST(PngWriterPool, IsMadeAtTheFirstPictureOfSeveralPiecesAndNeverBefore) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts a thread of its own beside the first one the process makes";
#endif
    // A process of its own, so that no earlier test has made the pool already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CountThreadsAroundThePictures(), testing::ExitedWithCode(0), "threads");
}
#endif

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
        // Noise: a file of many of the writer's 64 KiB pieces, compressed in four pieces of rows on
        // as many threads, so a failing file stops them mid-picture.
        ASSERT_TRUE(large_.Create(1100, 1000));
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
