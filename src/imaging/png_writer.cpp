#include "imaging/png_writer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <libdeflate.h>

#include "core/failure_log.h"
#include "imaging/file_io.h"
#include "imaging/png_codec_internal.h"

namespace tarnwick {
namespace png_detail {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFrameBytes = 12; // length, type, CRC
constexpr std::size_t kIdatCapacity = kPngPieceBytes - kChunkFrameBytes;

void PutBigEndian(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// PNG's filters work byte by byte with the pixel to the left 3 bytes back, so the channels can be
// swapped in the same pass: output byte c of a pixel comes from byte 2 - c of the section's pixel.
template <class Predict>
void FilterBytes(const std::uint8_t* cur, const std::uint8_t* above, std::int32_t width, std::uint8_t* out,
                 Predict predict) {
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(cur[2 - c] - predict(0, above[2 - c], 0));
    for (std::int32_t x = 1; x < width; ++x) {
        const std::size_t at = 3 * static_cast<std::size_t>(x);
        for (int c = 0; c < 3; ++c) {
            const std::size_t s = at + 2 - static_cast<std::size_t>(c);
            out[at + c] = static_cast<std::uint8_t>(cur[s] - predict(cur[s - 3], above[s], above[s - 3]));
        }
    }
}

void FilterAs(RowFilter filter, const std::uint8_t* cur, const std::uint8_t* above, std::int32_t width,
              std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* bytes = out + 1;
    switch (filter) {
    case RowFilter::None:
        FilterBytes(cur, above, width, bytes, [](int, int, int) { return 0; });
        break;
    case RowFilter::Sub:
        FilterBytes(cur, above, width, bytes, [](int a, int, int) { return a; });
        break;
    case RowFilter::Up:
        FilterBytes(cur, above, width, bytes, [](int, int b, int) { return b; });
        break;
    case RowFilter::Average:
        FilterBytes(cur, above, width, bytes, [](int a, int b, int) { return (a + b) >> 1; });
        break;
    case RowFilter::Paeth:
    case RowFilter::Adaptive:
        out[0] = static_cast<std::uint8_t>(RowFilter::Paeth);
        FilterBytes(cur, above, width, bytes, [](int a, int b, int c) { return PaethPredictor(a, b, c); });
        break;
    }
}

std::uint64_t SignedMagnitude(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(bytes[i]))));
    return sum;
}

} // namespace

void FilterRow(RowFilter filter, const std::uint8_t* bgr, const std::uint8_t* above, std::int32_t width,
               std::uint8_t* out, std::uint8_t* scratch) {
    if (filter != RowFilter::Adaptive) {
        FilterAs(filter, bgr, above, width, out);
        return;
    }
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width) + 1;
    static constexpr RowFilter kTypes[] = {RowFilter::None, RowFilter::Sub, RowFilter::Up, RowFilter::Average,
                                           RowFilter::Paeth};
    const std::uint8_t* best = nullptr;
    std::uint64_t bestSum = 0;
    std::uint8_t* candidates[] = {out, scratch, scratch + rowBytes, scratch + 2 * rowBytes,
                                  scratch + 3 * rowBytes};
    for (int i = 0; i < 5; ++i) {
        FilterAs(kTypes[i], bgr, above, width, candidates[i]);
        const std::uint64_t sum = SignedMagnitude(candidates[i] + 1, rowBytes - 1);
        if (best == nullptr || sum < bestSum) {
            best = candidates[i];
            bestSum = sum;
        }
    }
    if (best != out)
        std::memcpy(out, best, rowBytes);
}

void FrameChunk(std::uint8_t* chunk, const char type[4], std::uint32_t n) {
    PutBigEndian(chunk, n);
    std::memcpy(chunk + 4, type, 4);
    PutBigEndian(chunk + 8 + n, static_cast<std::uint32_t>(libdeflate_crc32(0, chunk + 4, 4 + n)));
}

void PutHeader(std::uint8_t* out, std::int32_t width, std::int32_t height) {
    std::memcpy(out, kSignature, sizeof(kSignature));
    std::uint8_t* ihdr = out + sizeof(kSignature);
    PutBigEndian(ihdr + 8, static_cast<std::uint32_t>(width));
    PutBigEndian(ihdr + 12, static_cast<std::uint32_t>(height));
    ihdr[16] = 8; // bits per channel
    ihdr[17] = 2; // colour type: RGB
    ihdr[18] = 0; // deflate
    ihdr[19] = 0; // the five filter types
    ihdr[20] = 0; // not interlaced
    FrameChunk(ihdr, "IHDR", 13);
}

Encoder::Encoder(const DibRows& rows, const EncoderSettings& settings) : rows_(rows), settings_(settings) {}

Encoder::~Encoder() {
    libdeflate_free_compressor(compressor_);
}

Outcome Encoder::Prepare() {
    const std::int32_t width = rows_.width;
    const std::int32_t height = rows_.height;
    if (rows_.bits == nullptr || width <= 0 || height <= 0)
        return {Status::Refused};
    rowBytes_ = 3 * static_cast<std::size_t>(width) + 1;
    const std::size_t wholeRows = settings_.pieceBytes / rowBytes_;
    pieceRows_ = static_cast<std::int32_t>(wholeRows < 1                     ? 1
                                           : wholeRows < std::size_t(height) ? wholeRows
                                                                             : std::size_t(height));
    const std::size_t pieceBytes = rowBytes_ * static_cast<std::size_t>(pieceRows_);

    compressor_ = libdeflate_alloc_compressor(settings_.level);
    if (compressor_ == nullptr)
        return {Status::SetupFailed, 2};
    // After a piece: the empty stored block (a byte for its header when the padding has no room for
    // it, then its length and the length's complement), and the walker's slack.
    outCapacity_ = libdeflate_deflate_compress_bound(compressor_, pieceBytes) + 5;
    const std::size_t scratchBytes = settings_.filter == RowFilter::Adaptive ? 4 * rowBytes_ : 0;
    const std::size_t total =
        pieceBytes + outCapacity_ + DeflateBlockWalker::kSlackBytes + rowBytes_ + scratchBytes;
    memory_.reset(new (std::nothrow) std::uint8_t[total]());
    if (!memory_)
        return {Status::SetupFailed, 1};
    filtered_ = memory_.get();
    compressed_ = filtered_ + pieceBytes;
    zeros_ = compressed_ + outCapacity_ + DeflateBlockWalker::kSlackBytes;
    scratch_ = zeros_ + rowBytes_;
    if (!walker_.Allocate())
        return {Status::SetupFailed, 3};
    ready_ = true;
    return {Status::Ready};
}

Outcome Encoder::MakeJoinable(std::size_t& size) {
    DeflateEnd end{};
    // libdeflate ends its stream with the last block's end and zero bits to the byte boundary.
    if (!walker_.FindEnd(compressed_, size, end) || (end.endBit + 7) / 8 != size)
        return {Status::DeflateFailed, 2};
    compressed_[end.lastHeaderBit / 8] &= static_cast<std::uint8_t>(~(1u << (end.lastHeaderBit % 8)));
    // A stored block's three header bits (not final, type 0) are zeros, as the padding is; when the
    // padding is shorter, one more zero byte holds the rest, and the block then skips to the byte
    // boundary for its length 0 and complement 0xFFFF.
    if (size * 8 - end.endBit < 3)
        compressed_[size++] = 0x00;
    static constexpr std::uint8_t kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(compressed_ + size, kEmptyStored, sizeof(kEmptyStored));
    size += sizeof(kEmptyStored);
    return {Status::Ready};
}

bool Encoder::EmitIdat(IPngSink& sink) {
    FrameChunk(chunk_, "IDAT", static_cast<std::uint32_t>(chunkFill_));
    const std::size_t n = chunkFill_ + kChunkFrameBytes;
    chunkFill_ = 0;
    return sink.Write(chunk_, n);
}

bool Encoder::Emit(IPngSink& sink, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const std::size_t room = kIdatCapacity - chunkFill_;
        const std::size_t take = n < room ? n : room;
        std::memcpy(chunk_ + 8 + chunkFill_, data, take);
        chunkFill_ += take;
        data += take;
        n -= take;
        if (chunkFill_ == kIdatCapacity && !EmitIdat(sink))
            return false;
    }
    return true;
}

Outcome Encoder::Encode(IPngSink& sink) {
    if (!ready_)
        return {Status::Refused};
    const std::int32_t width = rows_.width;
    const std::int32_t height = rows_.height;

    std::uint8_t header[kHeaderBytes];
    PutHeader(header, width, height);
    if (!sink.Write(header, sizeof(header)))
        return {Status::SinkFailed};

    // zlib's header: deflate with a 32 KiB window, no dictionary (0x78 0x9C checks as a multiple of 31).
    static constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};
    chunkFill_ = 0;
    if (!Emit(sink, kZlibHeader, sizeof(kZlibHeader)))
        return {Status::SinkFailed};
    std::uint32_t adler = 1; // the empty stream's Adler-32

    // The first row in memory is the picture's bottom row: go from the last one in memory upwards.
    const std::ptrdiff_t stride = DibSection::BytesPerScanLineFor(width);
    const std::uint8_t* row = rows_.bits + (static_cast<std::ptrdiff_t>(height) - 1) * stride;
    for (std::int32_t first = 0; first < height; first += pieceRows_) {
        const std::int32_t rows = height - first < pieceRows_ ? height - first : pieceRows_;
        for (std::int32_t i = 0; i < rows; ++i, row -= stride)
            FilterRow(settings_.filter, row, first + i == 0 ? zeros_ : row + stride, width,
                      filtered_ + rowBytes_ * static_cast<std::size_t>(i), scratch_);
        const std::size_t in = rowBytes_ * static_cast<std::size_t>(rows);
        adler = libdeflate_adler32(adler, filtered_, in);
        std::size_t size =
            libdeflate_deflate_compress(compressor_, filtered_, in, compressed_, outCapacity_ - 5);
        if (size == 0)
            return {Status::DeflateFailed, 1};
        if (first + rows < height) {
            const Outcome joined = MakeJoinable(size);
            if (joined.status != Status::Ready)
                return joined;
        }
        if (!Emit(sink, compressed_, size))
            return {Status::SinkFailed};
    }
    std::uint8_t trailer[4];
    PutBigEndian(trailer, adler);
    if (!Emit(sink, trailer, sizeof(trailer)) || (chunkFill_ > 0 && !EmitIdat(sink)))
        return {Status::SinkFailed};

    std::uint8_t end[kChunkFrameBytes];
    FrameChunk(end, "IEND", 0);
    if (!sink.Write(end, sizeof(end)))
        return {Status::SinkFailed};
    return {Status::Ready};
}

} // namespace png_detail

namespace {

using namespace png_detail;

class FileSink final : public IPngSink {
  public:
    explicit FileSink(IOutputFile& file) : file_(file) {}
    bool Write(const std::uint8_t* data, std::size_t n) override { return file_.Write(data, n); }

  private:
    IOutputFile& file_;
};

class VectorSink final : public IPngSink {
  public:
    bool Write(const std::uint8_t* data, std::size_t n) override {
        try {
            bytes.insert(bytes.end(), data, data + n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

// The reports of a failed encoding that the file and the memory forms share.
PngWriteResult Report(const Outcome& r) {
    switch (r.status) {
    case Status::Ready:
        return PngWriteResult::Written;
    case Status::Refused:
        ReportFailure("png", "picture", 0);
        return PngWriteResult::WriteFailed;
    case Status::SetupFailed:
        ReportFailure("png", r.step == 2 ? "libdeflate_alloc_compressor" : "new", 0);
        return PngWriteResult::InitFailed;
    case Status::DeflateFailed:
        ReportFailure("png", r.step == 1 ? "libdeflate_deflate_compress" : "deflate blocks", 0);
        return PngWriteResult::WriteFailed;
    case Status::SinkFailed:
        break; // the sink (the file layer) has reported its call
    }
    return PngWriteResult::WriteFailed;
}

} // namespace

PngWriteResult WritePngFile(const DibSection& picture, const std::wstring& path, FileMode mode,
                            IOutputFile& file) {
    Encoder encoder(picture, kPngSettings);
    // A picture that cannot be encoded never touches a file, not even an old one Replace would truncate.
    const Outcome prepared = encoder.Prepare();
    if (prepared.status != Status::Ready)
        return Report(prepared);
    switch (file.Open(path, mode)) {
    case OpenOutcome::Opened:
        break;
    case OpenOutcome::NameTaken:
        return PngWriteResult::NameTaken;
    case OpenOutcome::Failed:
        return PngWriteResult::WriteFailed; // the file layer has reported its call
    }
    FileSink sink(file);
    const Outcome encoded = encoder.Encode(sink);
    if (encoded.status == Status::Ready && file.Close())
        return PngWriteResult::Written;
    (void)Report(encoded);
    file.Discard();
    return PngWriteResult::WriteFailed;
}

PngWriteResult WritePngFile(const DibSection& picture, const std::wstring& path, FileMode mode) {
    OutputFile file;
    return WritePngFile(picture, path, mode, file);
}

PngWriteResult EncodePng(const DibRows& rows, IPngSink& sink) {
    Encoder encoder(rows, kPngSettings);
    const Outcome prepared = encoder.Prepare();
    if (prepared.status != Status::Ready)
        return Report(prepared);
    return Report(encoder.Encode(sink));
}

PngWriteResult EncodePng(const DibSection& picture, IPngSink& sink) {
    return EncodePng(picture.Rows(), sink);
}

std::vector<std::uint8_t> EncodePng(const DibSection& picture) {
    VectorSink sink;
    if (EncodePng(picture, sink) != PngWriteResult::Written)
        return {};
    return std::move(sink.bytes);
}

} // namespace tarnwick
