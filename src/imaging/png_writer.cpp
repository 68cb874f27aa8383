#include "imaging/png_writer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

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

PieceLayout LayOutPieces(std::int32_t width, std::int32_t height, const EncoderSettings& settings) {
    PieceLayout layout{};
    if (width <= 0 || height <= 0)
        return layout;
    layout.rowBytes = 3 * static_cast<std::size_t>(width) + 1;
    const std::size_t wholeRows = settings.pieceBytes / layout.rowBytes;
    layout.pieceRows = static_cast<std::int32_t>(wholeRows < 1                     ? 1
                                                 : wholeRows < std::size_t(height) ? wholeRows
                                                                                   : std::size_t(height));
    layout.pieces = height / layout.pieceRows + (height % layout.pieceRows != 0 ? 1 : 0);
    return layout;
}

std::uint32_t CombineAdler32(std::uint32_t first, std::uint32_t second, std::size_t secondBytes) {
    // Adler-32 keeps a = 1 + the bytes' sum and b = the sum of a after each byte, both modulo 65521.
    // Going on from `first` over the second string's n bytes adds their sum to a, and to b the
    // second string's own b (which counted from a = 1) plus n times what a held beyond 1.
    constexpr std::uint64_t kModulus = 65521;
    const std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16;
    const std::uint64_t a2 = second & 0xFFFF, b2 = second >> 16;
    const std::uint64_t n = secondBytes % kModulus;
    const std::uint64_t a = (a1 + a2 + kModulus - 1) % kModulus;
    const std::uint64_t b = (b1 + b2 + n * ((a1 + kModulus - 1) % kModulus)) % kModulus;
    return static_cast<std::uint32_t>(b << 16 | a);
}

Encoder::Lane::~Lane() {
    libdeflate_free_compressor(compressor);
}

Encoder::Encoder(const DibRows& rows, const EncoderSettings& settings, WorkerPool* pool, int maxLanes)
    : rows_(rows), settings_(settings), pool_(pool), maxLanes_(maxLanes) {}

Encoder::~Encoder() = default;

Outcome Encoder::SetUpLane(Lane& lane) {
    const std::size_t pieceBytes = layout_.rowBytes * static_cast<std::size_t>(layout_.pieceRows);
    lane.compressor = libdeflate_alloc_compressor(settings_.level);
    if (lane.compressor == nullptr)
        return {Status::SetupFailed, 2};
    // After a piece: the empty stored block (a byte for its header when the padding has no room for
    // it, then its length and the length's complement), and the walker's slack. Every lane has the
    // same level, hence the same bound.
    if (outCapacity_ == 0)
        outCapacity_ = libdeflate_deflate_compress_bound(lane.compressor, pieceBytes) + 5;
    const std::size_t scratchBytes = settings_.filter == RowFilter::Adaptive ? 4 * layout_.rowBytes : 0;
    const std::size_t total = pieceBytes + outCapacity_ + DeflateBlockWalker::kSlackBytes + scratchBytes;
    lane.memory.reset(new (std::nothrow) std::uint8_t[total]());
    if (!lane.memory)
        return {Status::SetupFailed, 1};
    lane.filtered = lane.memory.get();
    lane.compressed = lane.filtered + pieceBytes;
    lane.scratch = lane.compressed + outCapacity_ + DeflateBlockWalker::kSlackBytes;
    if (!lane.walker.Allocate())
        return {Status::SetupFailed, 3};
    return {Status::Ready};
}

Outcome Encoder::Prepare() {
    if (rows_.bits == nullptr || rows_.width <= 0 || rows_.height <= 0)
        return {Status::Refused};
    layout_ = LayOutPieces(rows_.width, rows_.height, settings_);
    int lanes = 1;
    if (pool_ != nullptr) {
        lanes = maxLanes_ < pool_->Threads() ? maxLanes_ : pool_->Threads();
        lanes = lanes < layout_.pieces ? lanes : layout_.pieces;
        lanes = lanes < 1 ? 1 : lanes;
    }
    zeros_.reset(new (std::nothrow) std::uint8_t[layout_.rowBytes]());
    lanes_.reset(new (std::nothrow) Lane[static_cast<std::size_t>(lanes)]);
    if (!zeros_ || !lanes_)
        return {Status::SetupFailed, 1};
    // The first lane is the encoding; the others only make it quicker, so a lane that finds no
    // memory ends the count there instead of failing the picture.
    for (laneCount_ = 0; laneCount_ < lanes; ++laneCount_) {
        const Outcome set = SetUpLane(lanes_[static_cast<std::size_t>(laneCount_)]);
        if (set.status == Status::Ready)
            continue;
        if (laneCount_ == 0)
            return set;
        break;
    }
    ready_ = true;
    return {Status::Ready};
}

std::size_t Encoder::FilteredBytes(std::int32_t piece) const {
    const std::int32_t first = piece * layout_.pieceRows;
    const std::int32_t rows =
        rows_.height - first < layout_.pieceRows ? rows_.height - first : layout_.pieceRows;
    return layout_.rowBytes * static_cast<std::size_t>(rows);
}

Outcome Encoder::MakeJoinable(Lane& lane, std::size_t& size) {
    std::uint8_t* const compressed = lane.compressed;
    DeflateEnd end{};
    // libdeflate ends its stream with the last block's end and zero bits to the byte boundary.
    if (!lane.walker.FindEnd(compressed, size, end) || (end.endBit + 7) / 8 != size)
        return {Status::DeflateFailed, 2};
    compressed[end.lastHeaderBit / 8] &= static_cast<std::uint8_t>(~(1u << (end.lastHeaderBit % 8)));
    // A stored block's three header bits (not final, type 0) are zeros, as the padding is; when the
    // padding is shorter, one more zero byte holds the rest, and the block then skips to the byte
    // boundary for its length 0 and complement 0xFFFF.
    if (size * 8 - end.endBit < 3)
        compressed[size++] = 0x00;
    static constexpr std::uint8_t kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(compressed + size, kEmptyStored, sizeof(kEmptyStored));
    size += sizeof(kEmptyStored);
    return {Status::Ready};
}

Outcome Encoder::CompressPiece(Lane& lane, std::int32_t piece, std::size_t& in) {
    const std::int32_t width = rows_.width;
    const std::int32_t height = rows_.height;
    const std::int32_t first = piece * layout_.pieceRows;
    in = FilteredBytes(piece);
    const auto rows = static_cast<std::int32_t>(in / layout_.rowBytes);
    // The first row in memory is the picture's bottom row: picture row y is height - 1 - y rows in.
    const std::ptrdiff_t stride = DibSection::BytesPerScanLineFor(width);
    const std::uint8_t* row = rows_.bits + (static_cast<std::ptrdiff_t>(height) - 1 - first) * stride;
    for (std::int32_t i = 0; i < rows; ++i, row -= stride)
        FilterRow(settings_.filter, row, first + i == 0 ? zeros_.get() : row + stride, width,
                  lane.filtered + layout_.rowBytes * static_cast<std::size_t>(i), lane.scratch);
    std::size_t size = piece == failingPiece_
                           ? 0
                           : libdeflate_deflate_compress(lane.compressor, lane.filtered, in, lane.compressed,
                                                         outCapacity_ - 5);
    if (size == 0)
        return {Status::DeflateFailed, 1};
    if (piece + 1 < layout_.pieces) {
        const Outcome joined = MakeJoinable(lane, size);
        if (joined.status != Status::Ready)
            return joined;
    }
    lane.size = size;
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

Outcome Encoder::EncodeAlone(IPngSink& sink, std::uint32_t& adler) {
    Lane& lane = lanes_[0];
    for (std::int32_t piece = 0; piece < layout_.pieces; ++piece) {
        std::size_t in = 0;
        const Outcome compressed = CompressPiece(lane, piece, in);
        if (compressed.status != Status::Ready)
            return compressed;
        adler = libdeflate_adler32(adler, lane.filtered, in);
        if (!Emit(sink, lane.compressed, lane.size))
            return {Status::SinkFailed};
    }
    return {Status::Ready};
}

void Encoder::RunLane(void* encoder, int laneIndex) {
    Encoder& e = *static_cast<Encoder*>(encoder);
    Lane& lane = e.lanes_[static_cast<std::size_t>(laneIndex)];
    for (std::int32_t piece = laneIndex; piece < e.layout_.pieces; piece += e.laneCount_) {
        {
            // The lane's buffers hold its previous piece until the caller has handed that on.
            std::unique_lock<std::mutex> lock(e.mutex_);
            e.changed_.wait(lock, [&] { return e.stop_ || e.emitted_ > piece - e.laneCount_; });
            if (e.stop_)
                return;
        }
        std::size_t in = 0;
        const Outcome compressed = e.CompressPiece(lane, piece, in);
        const std::uint32_t adler =
            compressed.status == Status::Ready ? libdeflate_adler32(1, lane.filtered, in) : 1;
        {
            std::lock_guard<std::mutex> lock(e.mutex_);
            lane.adler = adler;
            lane.outcome = compressed;
            lane.piece = piece;
        }
        e.changed_.notify_all();
        if (compressed.status != Status::Ready)
            return;
    }
}

Outcome Encoder::EncodeInLanes(IPngSink& sink, std::uint32_t& adler) {
    emitted_ = 0;
    stop_ = false;
    for (int i = 0; i < laneCount_; ++i)
        lanes_[static_cast<std::size_t>(i)].piece = -1;
    if (!pool_->Start(laneCount_, RunLane, this))
        return EncodeAlone(sink, adler); // another picture has the pool: this one is written alone
    // Whatever ends this, no lane may go on using the buffers once Encode has returned.
    struct StopLanes {
        Encoder& e;
        ~StopLanes() {
            {
                std::lock_guard<std::mutex> lock(e.mutex_);
                e.stop_ = true;
            }
            e.changed_.notify_all();
            e.pool_->Wait();
        }
    } stopLanes{*this};
    for (std::int32_t piece = 0; piece < layout_.pieces; ++piece) {
        Lane& lane = lanes_[static_cast<std::size_t>(piece % laneCount_)];
        Outcome outcome{Status::Ready};
        std::uint32_t pieceAdler = 1;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return lane.piece == piece; });
            outcome = lane.outcome;
            pieceAdler = lane.adler;
        }
        if (outcome.status != Status::Ready)
            return outcome;
        adler = CombineAdler32(adler, pieceAdler, FilteredBytes(piece));
        if (!Emit(sink, lane.compressed, lane.size))
            return {Status::SinkFailed};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            emitted_ = piece + 1;
        }
        changed_.notify_all();
    }
    return {Status::Ready};
}

Outcome Encoder::Encode(IPngSink& sink) {
    if (!ready_)
        return {Status::Refused};

    std::uint8_t header[kHeaderBytes];
    PutHeader(header, rows_.width, rows_.height);
    if (!sink.Write(header, sizeof(header)))
        return {Status::SinkFailed};

    // zlib's header: deflate with a 32 KiB window, no dictionary (0x78 0x9C checks as a multiple of 31).
    static constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};
    chunkFill_ = 0;
    if (!Emit(sink, kZlibHeader, sizeof(kZlibHeader)))
        return {Status::SinkFailed};
    std::uint32_t adler = 1; // the empty stream's Adler-32
    const Outcome pieces = laneCount_ > 1 ? EncodeInLanes(sink, adler) : EncodeAlone(sink, adler);
    if (pieces.status != Status::Ready)
        return pieces;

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

int MachineThreads() {
    const unsigned cores = std::thread::hardware_concurrency(); // 0: not known
    return cores == 0 || cores >= unsigned(kPngMaxThreads) ? kPngMaxThreads : static_cast<int>(cores);
}

// TARNWICK_PNG_THREADS (1 to 4), where it is set, is what a measurement uses to time the program
// with its pictures written on one thread; otherwise as many as the machine has, up to four.
int DefaultThreads() {
    static const int threads = [] {
        if (const char* value = std::getenv("TARNWICK_PNG_THREADS")) {
            char* end = nullptr;
            const long n = std::strtol(value, &end, 10);
            if (end != value && *end == '\0' && n >= 1 && n <= kPngMaxThreads)
                return static_cast<int>(n);
        }
        return MachineThreads();
    }();
    return threads;
}

// Made at the first picture that has work for more than one thread, never before: until then the
// program has no thread and no memory for it. Its threads stay for a burst of captures and end
// after 10 s without a picture, so an idle program holds none. Never destroyed: nothing at exit
// waits for a thread. Null when there was no memory for it.
WorkerPool* SharedPool() {
    static WorkerPool* const pool = new (std::nothrow) WorkerPool(MachineThreads(), std::chrono::seconds(10));
    return pool;
}

// The encoder for a picture: on the shared pool when it has more than one piece and more than one
// thread is wanted, else on the caller's thread alone.
struct Threading {
    WorkerPool* pool;
    int lanes;
};

Threading ThreadingFor(const DibRows& rows, int threads) {
    const int wanted = threads == kPngDefaultThreads ? DefaultThreads() : threads;
    if (wanted <= 1 || LayOutPieces(rows.width, rows.height, kPngSettings).pieces <= 1)
        return {nullptr, 1};
    return {SharedPool(), wanted};
}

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
                            IOutputFile& file, int threads) {
    const Threading threading = ThreadingFor(picture.Rows(), threads);
    Encoder encoder(picture, kPngSettings, threading.pool, threading.lanes);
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

PngWriteResult WritePngFile(const DibSection& picture, const std::wstring& path, FileMode mode, int threads) {
    OutputFile file;
    return WritePngFile(picture, path, mode, file, threads);
}

PngWriteResult EncodePng(const DibRows& rows, IPngSink& sink, int threads) {
    const Threading threading = ThreadingFor(rows, threads);
    Encoder encoder(rows, kPngSettings, threading.pool, threading.lanes);
    const Outcome prepared = encoder.Prepare();
    if (prepared.status != Status::Ready)
        return Report(prepared);
    return Report(encoder.Encode(sink));
}

PngWriteResult EncodePng(const DibSection& picture, IPngSink& sink, int threads) {
    return EncodePng(picture.Rows(), sink, threads);
}

std::vector<std::uint8_t> EncodePng(const DibSection& picture, int threads) {
    VectorSink sink;
    if (EncodePng(picture, sink, threads) != PngWriteResult::Written)
        return {};
    return std::move(sink.bytes);
}

} // namespace tarnwick
