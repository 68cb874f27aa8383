// The trace file's cap: it never grows past trace::kFileCap, across runs too, and what it moves
// aside is the older half of the newest lines, none lost at the seam.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/trace.h"
#include "win/support/capture_test_support.h"

namespace tarnwick {
namespace {

using capture_test::FileExists;
using capture_test::ReadWholeFile;
using capture_test::TempFolder;
using capture_test::WriteWholeFile;

std::string Text(const std::wstring& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the file ends with a whole line";
    return lines;
}

// The file's size as the directory has it: read without opening the file, which the trace holds
// open for appending meanwhile (a reader that does not share writing would be refused).
unsigned long long SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return ~0ull;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Whole lines of filler, `bytes` in all.
std::vector<std::uint8_t> Filler(unsigned long long bytes) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes), 'x');
    for (std::size_t i = 63; i < out.size(); i += 64)
        out[i] = '\n';
    out.back() = '\n';
    return out;
}

// The program's trace written to `path` while the object lives, and off again afterwards.
class TraceOn {
  public:
    explicit TraceOn(const std::wstring& path) {
        ::SetEnvironmentVariableW(L"TARNWICK_TRACE", path.c_str());
        trace::Init();
    }
    ~TraceOn() {
        ::SetEnvironmentVariableW(L"TARNWICK_TRACE", nullptr);
        trace::Init();
    }
    TraceOn(const TraceOn&) = delete;
    TraceOn& operator=(const TraceOn&) = delete;
};

class TraceCap : public ::testing::Test {
  protected:
    TempFolder temp_;
    const std::wstring file_ = temp_ / L"trace.txt";
    const std::wstring older_ = file_ + trace::kOlderFileSuffix;
};

TEST_F(TraceCap, ALineThatWouldPassTheCapStartsANewFileAndTheFullOneIsKept) {
    ASSERT_TRUE(WriteWholeFile(file_, Filler(trace::kFileCap - 40)));
    {
        TraceOn trace(file_);
        trace::Event("still fits");
        EXPECT_FALSE(FileExists(older_)) << "below the cap nothing moves";
        trace::Event("the first line of the new file");
    }
    const std::vector<std::string> kept = Lines(Text(older_));
    ASSERT_FALSE(kept.empty());
    EXPECT_LE(ReadWholeFile(older_).size(), trace::kFileCap);
    EXPECT_NE(kept.back().find(" still fits"), std::string::npos) << kept.back();
    const std::vector<std::string> fresh = Lines(Text(file_));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh[0].find(" the first line of the new file"), std::string::npos) << fresh[0];
}

TEST_F(TraceCap, AFileFilledByEarlierRunsIsMovedAsideAtTheStartOrElseStartedAgainEmpty) {
    struct Case {
        const char* what;
        // Another program has the older file open without sharing it for deleting: it cannot be
        // replaced, so the full file cannot be moved aside.
        bool olderHeld;
    };
    for (const Case& c : {Case{"the older file replaced", false}, Case{"the older file held open", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteWholeFile(file_, Filler(trace::kFileCap + 100)));
        ASSERT_TRUE(WriteWholeFile(older_, Filler(64)));
        unique_hfile held;
        if (c.olderHeld) {
            held.reset(::CreateFileW(older_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held);
        }
        {
            TraceOn trace(file_);
            EXPECT_EQ(ReadWholeFile(older_).size(), c.olderHeld ? 64u : trace::kFileCap + 100)
                << (c.olderHeld ? "the held file is left as it was" : "the full file, not the one before it");
            EXPECT_EQ(SizeOf(file_), 0u) << "the cap holds either way: the full file is not reopened";
            trace::Failure("print", "StartDocW", 1801);
        }
        held.reset();
        const std::vector<std::string> fresh = Lines(Text(file_));
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_NE(fresh[0].find(" print: StartDocW failed, error 1801"), std::string::npos) << fresh[0];
    }
}

TEST_F(TraceCap, ManyRunsWorthOfLinesNeverTakeEitherFilePastTheCapAndLoseNoneAtTheSeam) {
    // Numbered lines, enough for the file to fill twice and a half.
    const int total = static_cast<int>(trace::kFileCap * 5 / 2 / 40);
    {
        TraceOn trace(file_);
        for (int n = 0; n < total; ++n)
            trace::Failure("soak", "numbered", static_cast<unsigned long>(n));
    }
    const auto size = [](const std::wstring& path) { return ReadWholeFile(path).size(); };
    EXPECT_LE(size(file_), trace::kFileCap);
    EXPECT_LE(size(older_), trace::kFileCap);
    EXPECT_GT(size(older_), trace::kFileCap - 100) << "moved aside only once full";
    const auto number = [](const std::string& line) {
        unsigned long n = 0;
        const std::size_t at = line.rfind("error ");
        return at == std::string::npos
                   ? -1L
                   : (std::sscanf(line.c_str() + at, "error %lu", &n) == 1 ? long(n) : -1L);
    };
    const std::vector<std::string> kept = Lines(Text(older_));
    const std::vector<std::string> fresh = Lines(Text(file_));
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(number(fresh.back()), total - 1) << "the newest line is in the file";
    EXPECT_EQ(number(kept.back()) + 1, number(fresh.front())) << "the two files meet without a gap";
    for (std::size_t i = 1; i < kept.size(); ++i)
        ASSERT_EQ(number(kept[i]), number(kept[i - 1]) + 1) << "line " << i << " of the older file";
}

} // namespace
} // namespace tarnwick
