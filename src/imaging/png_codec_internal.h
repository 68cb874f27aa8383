#pragma once
// The PNG encoder under WritePngFile and EncodePng, with the settings it takes, so the benchmark
// that chose them can run it with the others and the tests can cut a small picture into many pieces.
//
// The deflate stream is libdeflate's, which compresses one whole buffer at a time and has no
// streaming form. The rows are therefore compressed in pieces of a fixed size, each its own deflate
// stream, and the pieces are joined into the one stream the format allows: the walker finds each
// piece's last block to the bit (deflate_blocks.h), its "final" flag is cleared, and an empty stored
// block brings the next piece to a byte boundary. A decoder sees one stream; no match reaches back
// across a piece's start, which costs under 1 % of the size at 1 MiB a piece.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "imaging/deflate_blocks.h"
#include "imaging/dib_section.h"
#include "imaging/png_writer.h"
#include "imaging/worker_pool.h"

struct libdeflate_compressor;

namespace tarnwick::png_detail {

// The filter types by their numbers in the format, and Adaptive: a choice per row of the type
// whose output has the smallest sum of magnitudes (bytes read as signed), as libpng does.
enum class RowFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4, Adaptive = 5 };

struct EncoderSettings {
    int level; // libdeflate's compression level, 1 to 12
    RowFilter filter;
    // Filtered bytes compressed at a time (rounded down to whole rows, one row at least): what the
    // heap holds twice over, and the span a match can reach back across a piece's start.
    std::size_t pieceBytes;
};

// Chosen by measurement on screenshot-like pictures (bench/README.md, section png).
inline constexpr EncoderSettings kPngSettings{6, RowFilter::Sub, 1024 * 1024};

// Filters one row of the section into PNG's form: the filter type byte, then the row's bytes in
// red-green-blue order. `bgr` is the row in the section, `above` the picture's row above it (a row
// of zeros for the top row); `scratch` holds 4 * (3 * width + 1) bytes for Adaptive, else unused.
void FilterRow(RowFilter filter, const std::uint8_t* bgr, const std::uint8_t* above, std::int32_t width,
               std::uint8_t* out, std::uint8_t* scratch);

// A chunk's frame: its length and type go into the 8 bytes at `chunk`, and the CRC of type and the
// `n` data bytes that follow them is appended after the data.
void FrameChunk(std::uint8_t* chunk, const char type[4], std::uint32_t n);

inline constexpr std::size_t kHeaderBytes = 8 + 25; // the signature and the IHDR chunk
void PutHeader(std::uint8_t* out, std::int32_t width, std::int32_t height);

enum class Status {
    Ready,         // Prepare: set up; Encode: every byte handed to the sink
    Refused,       // the section holds no picture
    SetupFailed,   // no memory for the buffers, the compressor or the walker's tables
    SinkFailed,    // the sink refused a piece
    DeflateFailed, // libdeflate gave nothing, or a piece's blocks could not be walked
};

struct Outcome {
    Status status;
    int step = 0; // DeflateFailed: 1 compressing, 2 walking; SetupFailed: 1 buffers, 2 compressor, 3 tables
};

// How the rows fall into pieces: rows a piece (whole rows, one at least, the picture at most) and
// the number of pieces.
struct PieceLayout {
    std::size_t rowBytes;   // a filtered row: the type byte and 3 bytes a pixel
    std::int32_t pieceRows; // rows compressed at a time
    std::int32_t pieces;
};
PieceLayout LayOutPieces(std::int32_t width, std::int32_t height, const EncoderSettings& settings);

// The Adler-32 of two byte strings one after the other, from the checksums of each (the second one's
// counted from the start value 1) and the second one's length.
std::uint32_t CombineAdler32(std::uint32_t first, std::uint32_t second, std::size_t secondBytes);

// One picture's encoding: Prepare checks and allocates everything, so that a file is opened only
// for a picture that can be encoded; Encode then streams the file's bytes to the sink.
//
// With a pool, the pieces are compressed on up to `maxLanes` of its threads at once, each thread
// with buffers of its own (a lane): piece p in lane p % lanes, which takes its next piece only
// once the caller has handed the last one on. The caller hands the pieces to the sink in order,
// so the bytes are those of one thread alone, and the memory is one piece's buffers per lane
// whatever the picture's size. Encode returns only when no lane runs any more.
class Encoder {
  public:
    Encoder(const DibRows& rows, const EncoderSettings& settings, WorkerPool* pool = nullptr,
            int maxLanes = 1);
    Encoder(const DibSection& dib, const EncoderSettings& settings, WorkerPool* pool = nullptr,
            int maxLanes = 1)
        : Encoder(dib.Rows(), settings, pool, maxLanes) {}
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    [[nodiscard]] Outcome Prepare();
    [[nodiscard]] Outcome Encode(IPngSink& sink);

    // The lanes Prepare set up: 1 without a pool; fewer than asked for when memory ran short.
    int Lanes() const { return laneCount_; }
    // Tests: the piece whose compression fails, on whichever thread it runs, as a failed call of
    // libdeflate would.
    void FailPieceForTests(std::int32_t piece) { failingPiece_ = piece; }

  private:
    // One thread's buffers and the piece they hold.
    struct Lane {
        ~Lane();
        std::unique_ptr<std::uint8_t[]> memory; // filtered piece, compressed piece and slack, scratch
        std::uint8_t* filtered = nullptr;
        std::uint8_t* compressed = nullptr;
        std::uint8_t* scratch = nullptr;
        libdeflate_compressor* compressor = nullptr;
        DeflateBlockWalker walker;
        // Set by the thread that compressed the piece, read by the caller (under mutex_ in a pool).
        std::int32_t piece = -1;
        std::size_t size = 0;    // its compressed bytes, joinable to the next piece
        std::uint32_t adler = 1; // its filtered bytes' Adler-32
        Outcome outcome{Status::Ready};
    };

    [[nodiscard]] Outcome SetUpLane(Lane& lane);
    // Filters and compresses piece `piece` into the lane's buffers; `in` is its filtered size.
    [[nodiscard]] Outcome CompressPiece(Lane& lane, std::int32_t piece, std::size_t& in);
    std::size_t FilteredBytes(std::int32_t piece) const;
    // Clears the final bit of the piece's last block and appends an empty stored block after it.
    [[nodiscard]] static Outcome MakeJoinable(Lane& lane, std::size_t& size);
    [[nodiscard]] Outcome EncodeAlone(IPngSink& sink, std::uint32_t& adler);
    [[nodiscard]] Outcome EncodeInLanes(IPngSink& sink, std::uint32_t& adler);
    static void RunLane(void* encoder, int lane);
    [[nodiscard]] bool Emit(IPngSink& sink, const std::uint8_t* data, std::size_t n);
    [[nodiscard]] bool EmitIdat(IPngSink& sink);

    const DibRows rows_;
    const EncoderSettings settings_;
    WorkerPool* const pool_;
    const int maxLanes_;
    PieceLayout layout_{};
    std::size_t outCapacity_ = 0;           // room for one compressed piece and the stored block after it
    std::unique_ptr<std::uint8_t[]> zeros_; // the row above the top one, shared by the lanes
    std::unique_ptr<Lane[]> lanes_;
    int laneCount_ = 0;
    std::int32_t failingPiece_ = -1;
    bool ready_ = false;
    // The lanes' hand-over: a lane's piece is ready, the caller has emitted up to a piece, or stop.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int32_t emitted_ = 0; // pieces handed to the sink
    bool stop_ = false;
    // One IDAT chunk at a time: length and type, up to kPngPieceBytes - 12 bytes of data, CRC.
    std::uint8_t chunk_[kPngPieceBytes];
    std::size_t chunkFill_ = 0;
};

} // namespace tarnwick::png_detail
