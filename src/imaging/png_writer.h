#pragma once
// Writes a DibSection as a PNG file: 24-bit RGB, no alpha, every pixel exactly as the section holds
// it. The rows are read in place from the section's memory (bottom-up, blue-green-red,
// BytesPerScanLine apart), filtered into buffers of a fixed size, compressed by libdeflate piece by
// piece (up to four pieces at once, on threads of a pool) and handed on in order in IDAT chunks of
// at most 64 KiB: memory use follows the width and the threads, never the height
// (png_codec_internal.h tells how the pieces become one stream). The writer shows nothing;
// the caller tells the user, and every failure leaves a line in the trace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/dib_section.h"
#include "imaging/file_mode.h"

namespace tarnwick {

enum class PngWriteResult {
    Written,   // every byte was handed over (and the file written and closed)
    NameTaken, // CreateNew only: the name exists; nothing was touched
    // The encoder could not be set up (no memory for its rows or for zlib); nothing was touched.
    InitFailed,
    // The section holds no picture, or compressing, writing or closing failed; no partial file is
    // left, and Replace leaves an old file untouched when there was no picture to put in it.
    WriteFailed,
};

class IOutputFile;

// The threads that compress a picture's pieces at once, while the caller writes out the pieces done.
// kPngDefaultThreads: as many as the machine has, up to kPngMaxThreads, or the number (1 to 4) in the
// environment variable TARNWICK_PNG_THREADS; 1: the calling thread alone. The threads are a pool's,
// made at the first picture of more than one piece that asks for more than one; they sleep between
// pictures and end after 10 s without one. Whatever the count, the file's bytes are the same, and
// the caller waits for them.
inline constexpr int kPngDefaultThreads = 0;
inline constexpr int kPngMaxThreads = 4;

PngWriteResult WritePngFile(const DibSection& picture, const std::wstring& path, FileMode mode,
                            int threads = kPngDefaultThreads);
// The same, through a given file layer (the one above uses the platform's own, OutputFile).
PngWriteResult WritePngFile(const DibSection& picture, const std::wstring& path, FileMode mode,
                            IOutputFile& file, int threads = kPngDefaultThreads);

// Where EncodePng hands the bytes of the file, in order, in pieces of at most kPngPieceBytes.
class IPngSink {
  public:
    virtual ~IPngSink() = default;
    // False stops the encoding.
    [[nodiscard]] virtual bool Write(const std::uint8_t* data, std::size_t n) = 0;
};

inline constexpr std::size_t kPngPieceBytes = 64 * 1024;

// The file's bytes without a file (the clipboard renders its "PNG" format from this): Written, or
// InitFailed, or WriteFailed when there is no picture or the sink refused a piece.
PngWriteResult EncodePng(const DibSection& picture, IPngSink& sink, int threads = kPngDefaultThreads);
// The same from rows that are no section's (a copy kept for the clipboard, say).
PngWriteResult EncodePng(const DibRows& rows, IPngSink& sink, int threads = kPngDefaultThreads);
// The whole file in memory; empty when it could not be made.
std::vector<std::uint8_t> EncodePng(const DibSection& picture, int threads = kPngDefaultThreads);

} // namespace tarnwick
