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
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/deflate_blocks.h"
#include "imaging/dib_section.h"
#include "imaging/png_writer.h"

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

// One picture's encoding: Prepare checks and allocates everything, so that a file is opened only
// for a picture that can be encoded; Encode then streams the file's bytes to the sink.
class Encoder {
  public:
    Encoder(const DibRows& rows, const EncoderSettings& settings);
    Encoder(const DibSection& dib, const EncoderSettings& settings) : Encoder(dib.Rows(), settings) {}
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    [[nodiscard]] Outcome Prepare();
    [[nodiscard]] Outcome Encode(IPngSink& sink);

  private:
    // Clears the final bit of the piece's last block and appends an empty stored block after it.
    [[nodiscard]] Outcome MakeJoinable(std::size_t& size);
    [[nodiscard]] bool Emit(IPngSink& sink, const std::uint8_t* data, std::size_t n);
    [[nodiscard]] bool EmitIdat(IPngSink& sink);

    const DibRows rows_;
    const EncoderSettings settings_;
    std::size_t rowBytes_ = 0;               // a filtered row: the type byte and 3 bytes a pixel
    std::int32_t pieceRows_ = 0;             // rows compressed at a time
    std::size_t outCapacity_ = 0;            // room for one compressed piece and the stored block after it
    std::unique_ptr<std::uint8_t[]> memory_; // filtered piece, compressed piece, zero row, scratch
    std::uint8_t* filtered_ = nullptr;
    std::uint8_t* compressed_ = nullptr;
    std::uint8_t* zeros_ = nullptr;
    std::uint8_t* scratch_ = nullptr;
    libdeflate_compressor* compressor_ = nullptr;
    DeflateBlockWalker walker_;
    bool ready_ = false;
    // One IDAT chunk at a time: length and type, up to kPngPieceBytes - 12 bytes of data, CRC.
    std::uint8_t chunk_[kPngPieceBytes];
    std::size_t chunkFill_ = 0;
};

} // namespace tarnwick::png_detail
