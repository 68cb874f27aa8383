// How WriteJpegFile fails: what it returns, and what it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <jerror.h>
#include <jpeglib.h>

#include "imaging/file_io.h"
#include "imaging/imaging_support.h"
#include "imaging/jpeg_writer.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr int kQuality = 90;
// A failed write carries no libjpeg code: only a refused set-up does.
const JpegWriteOutcome kWriteFailed{JpegWriteResult::WriteFailed, 0};
const JpegWriteOutcome kWritten{JpegWriteResult::Written, 0};
const JpegWriteOutcome kNameTaken{JpegWriteResult::NameTaken, 0};

const std::vector<std::uint8_t> kOldContent(100000, 0x5A);

class JpegWriterFailure : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(small_.Create(16, 16));
        Paint(small_, PatchColour);
        // Noise compresses badly: several times the writer's 64 KiB buffer.
        ASSERT_TRUE(large_.Create(384, 384));
        Paint(large_, NoiseColour);
    }
    ScratchDir dir_;
    DibSection small_;
    DibSection large_;
};

TEST_F(JpegWriterFailure, CreateNewNeverTouchesAnExistingEntry) {
    const std::wstring file = dir_.File(L"Tarnwick.jpg");
    WriteBytes(file, kOldContent);
    const std::wstring folder = dir_.File(L"Tarnwick2.jpg");
    fs::create_directory(FsPath(folder));

    EXPECT_EQ(WriteJpegFile(small_, file, kQuality, FileMode::CreateNew), kNameTaken);
    EXPECT_EQ(WriteJpegFile(small_, folder, kQuality, FileMode::CreateNew), kNameTaken);

    EXPECT_EQ(ReadBytes(file), kOldContent);
    EXPECT_TRUE(fs::is_directory(FsPath(folder)));
    EXPECT_TRUE(fs::is_empty(FsPath(folder)));
}

TEST_F(JpegWriterFailure, ReplaceTruncatesALongerOldFile) {
    const std::wstring path = dir_.File(L"temp.jpg");
    WriteBytes(path, kOldContent);
    ASSERT_EQ(WriteJpegFile(small_, path, kQuality, FileMode::Replace), kWritten);

    const std::wstring fresh = dir_.File(L"fresh.jpg");
    ASSERT_EQ(WriteJpegFile(small_, fresh, kQuality, FileMode::CreateNew), kWritten);
    const std::vector<std::uint8_t> replaced = ReadBytes(path);
    EXPECT_LT(replaced.size(), kOldContent.size());
    EXPECT_EQ(replaced, ReadBytes(fresh)); // nothing of the old file is left behind the new picture
    EXPECT_EQ(DecodeReference(replaced).width, 16);
}

TEST_F(JpegWriterFailure, WideNamesAreKeptAsGiven) {
    const std::wstring path = dir_.File(L"T\u00e4rnwick \u65e5\u672c \U0001F4F7.jpg");
    ASSERT_EQ(WriteJpegFile(small_, path, kQuality, FileMode::CreateNew), kWritten);
    // The folder lists exactly that name, characters outside the 8-bit code pages included.
    const std::u8string expected = u8"T\u00e4rnwick \u65e5\u672c \U0001F4F7.jpg";
    std::vector<std::string> names; // as UTF-8 bytes, which the test framework can print
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, std::vector<std::string>{std::string(expected.begin(), expected.end())});
    EXPECT_EQ(DecodeReference(ReadBytes(path)).height, 16);
}

TEST_F(JpegWriterFailure, UnopenablePathsFailAndLeaveNoFile) {
    const std::wstring folder = dir_.File(L"a folder");
    fs::create_directory(FsPath(folder));
    struct Case {
        const char* what;
        std::wstring path;
        FileMode mode;
    };
    const Case cases[] = {
        {"missing folder, create-new", dir_.File(L"no such folder") + L"/x.jpg", FileMode::CreateNew},
        {"missing folder, replace", dir_.File(L"no such folder") + L"/x.jpg", FileMode::Replace},
        {"a folder, replace", folder, FileMode::Replace},
        {"empty path, replace", L"", FileMode::Replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteJpegFile(small_, c.path, kQuality, c.mode), kWriteFailed);
    }
    EXPECT_FALSE(fs::exists(FsPath(dir_.File(L"no such folder"))));
    EXPECT_TRUE(fs::is_directory(FsPath(folder)));
}

TEST_F(JpegWriterFailure, SectionWithoutMemoryIsNeverReadAndLeavesNoFile) {
    DibSection never;
    DibSection refusedEmpty;
    EXPECT_FALSE(refusedEmpty.Create(0, 0));
    DibSection refusedNegative;
    EXPECT_FALSE(refusedNegative.Create(-4, 4));
    DibSection cleared; // the header still says 10 x 5, but the memory is gone
    ASSERT_TRUE(cleared.Create(10, 5));
    cleared.Clear();

    struct Case {
        const char* what;
        const DibSection* dib;
    };
    const Case cases[] = {{"never created", &never},
                          {"Create(0, 0) refused", &refusedEmpty},
                          {"Create(-4, 4) refused", &refusedNegative},
                          {"cleared up", &cleared}};
    for (const Case& c : cases) {
        for (FileMode mode : {FileMode::CreateNew, FileMode::Replace}) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (mode == FileMode::Replace ? ", replace" : ", create-new"));
            const std::wstring absent = dir_.File(L"absent.jpg");
            EXPECT_EQ(WriteJpegFile(*c.dib, absent, kQuality, mode), kWriteFailed);
            EXPECT_FALSE(fs::exists(FsPath(absent)));
        }
    }
    // Replace does not even truncate an old file when there is no picture to put in it.
    const std::wstring old = dir_.File(L"old.jpg");
    WriteBytes(old, kOldContent);
    EXPECT_EQ(WriteJpegFile(cleared, old, kQuality, FileMode::Replace), kWriteFailed);
    EXPECT_EQ(ReadBytes(old), kOldContent);
}

TEST_F(JpegWriterFailure, PictureTheEncoderCannotTakeIsAnInitialisationFailure) {
    // 65500 pixels is the longest side a baseline JPEG encoder here accepts.
    struct Case {
        std::int32_t width, height;
    };
    const Case cases[] = {{65501, 1}, {1, 65501}};
    const std::wstring old = dir_.File(L"old.jpg");
    WriteBytes(old, kOldContent);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DibSection huge;
        ASSERT_TRUE(huge.Create(c.width, c.height));
        const std::wstring fresh = dir_.File(L"fresh.jpg");
        // libjpeg's own code for the refusal, which the caller puts in its message.
        const JpegWriteOutcome tooBig{JpegWriteResult::InitFailed, JERR_IMAGE_TOO_BIG};
        EXPECT_EQ(WriteJpegFile(huge, fresh, kQuality, FileMode::CreateNew), tooBig);
        EXPECT_EQ(WriteJpegFile(huge, old, kQuality, FileMode::Replace), tooBig);
        EXPECT_FALSE(fs::exists(FsPath(fresh)));
        EXPECT_EQ(ReadBytes(old), kOldContent); // no write was attempted, so nothing was truncated
    }
}

// The platform's own file, made to fail at a chosen point, so the writer's reaction to a full disk
// or a lost network share can be seen on every platform.
class FailingFile final : public IOutputFile {
  public:
    enum class FailAt { FirstWrite, LastWrite, Close };
    explicit FailingFile(FailAt at) : at_(at) {}

    OpenOutcome Open(const std::wstring& path, FileMode mode) override { return real_.Open(path, mode); }
    bool Write(const std::uint8_t* data, std::size_t n) override {
        ++writes;
        if (at_ == FailAt::FirstWrite && writes == 1)
            return false;
        // The last write is the short one that flushes what is left in the buffer.
        if (at_ == FailAt::LastWrite && n < 64 * 1024) {
            (void)real_.Write(data, n / 2); // half of it reached the disk, as with a full medium
            return false;
        }
        return real_.Write(data, n);
    }
    bool Close() override {
        const bool closed = real_.Close();
        return at_ == FailAt::Close ? false : closed;
    }
    void Discard() override {
        ++discards;
        real_.Discard();
    }
    int writes = 0;
    int discards = 0;

  private:
    FailAt at_;
    OutputFile real_;
};

TEST_F(JpegWriterFailure, FailedWriteRemovesThePartialFile) {
    struct Case {
        const char* what;
        FailingFile::FailAt at;
        FileMode mode;
    };
    const Case cases[] = {
        {"first buffer, create-new", FailingFile::FailAt::FirstWrite, FileMode::CreateNew},
        {"last buffer, create-new", FailingFile::FailAt::LastWrite, FileMode::CreateNew},
        {"close, create-new", FailingFile::FailAt::Close, FileMode::CreateNew},
        {"first buffer, replace", FailingFile::FailAt::FirstWrite, FileMode::Replace},
        {"last buffer, replace", FailingFile::FailAt::LastWrite, FileMode::Replace},
        {"close, replace", FailingFile::FailAt::Close, FileMode::Replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir_.File(L"partial.jpg");
        if (c.mode == FileMode::Replace)
            WriteBytes(path, kOldContent);
        FailingFile file(c.at);
        EXPECT_EQ(WriteJpegFile(large_, path, kQuality, c.mode, file), kWriteFailed);
        EXPECT_GE(file.writes, 1);
        EXPECT_EQ(file.discards, 1);
        EXPECT_FALSE(fs::exists(FsPath(path)));
    }
}

TEST_F(JpegWriterFailure, BytesStreamInSmallPiecesThatAddUpToTheFile) {
    // Records every write; a writer that gathered the whole file in memory would show one big one.
    struct Recording final : IOutputFile {
        OpenOutcome Open(const std::wstring& p, FileMode m) override { return real.Open(p, m); }
        bool Write(const std::uint8_t* d, std::size_t n) override {
            sizes.push_back(n);
            return real.Write(d, n);
        }
        bool Close() override { return real.Close(); }
        void Discard() override { real.Discard(); }
        OutputFile real;
        std::vector<std::size_t> sizes;
    } recording;
    const std::wstring path = dir_.File(L"streamed.jpg");
    ASSERT_EQ(WriteJpegFile(large_, path, kQuality, FileMode::CreateNew, recording), kWritten);
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    ASSERT_GT(recording.sizes.size(), 2u);
    std::size_t sum = 0;
    for (std::size_t n : recording.sizes) {
        EXPECT_LE(n, 64u * 1024u);
        sum += n;
    }
    EXPECT_EQ(sum, bytes.size());
    EXPECT_EQ(DecodeReference(bytes).width, 384);
}

#ifndef _WIN32
// A real write error from the system: the child may write only a few kilobytes (RLIMIT_FSIZE),
// so the disk is "full" part-way through the picture.
TEST_F(JpegWriterFailure, FileSizeLimitMidWayIsAFailedSave) {
    const std::wstring path = dir_.File(L"limited.jpg");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing us
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 80 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = WriteJpegFile(large_, path, kQuality, FileMode::CreateNew) == kWriteFailed;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "wrong result in the limited child";
    EXPECT_FALSE(fs::exists(FsPath(path)));
}
#endif

} // namespace
} // namespace tarnwick
