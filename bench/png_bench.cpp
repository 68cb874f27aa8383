// The PNG writer measured against libpng's defaults on the same pixels, and the candidates that
// chose its library and settings: libpng and libspng at other levels and filters, and our own
// framing over zlib (streamed, as the writer does) or over libdeflate (whole-buffer only).
//
// Every candidate's output is decoded once by libpng and compared with the section pixel for
// pixel; one that differs is reported as an error, not as a figure.
//
// Run through bench/run png, which prints the ratios; the figures are explained in bench/README.md.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include "imaging/dib_section.h"
#include "imaging/png_codec_internal.h"
#include "imaging/png_writer.h"
#include "support/heap_count.h"
#include "support/screenshot.h"

namespace {

using bench::ScreenshotOf;
using tarnwick::DibSection;
using tarnwick::png_detail::RowFilter;

using Bytes = std::vector<std::uint8_t>;

// Rows are numbered from the top, as PNG stores them, while the section keeps the bottom row
// first. With a height of 1080, row 0 starts 1079 scan lines in and row 1079 at offset 0. The cast
// comes before the multiplication so that the offset is computed in pointer width. Callers use 3 *
// width bytes from here, never the whole scan line, which may carry padding.
const std::uint8_t* PictureRow(const DibSection& dib, int y) {
    // Picture row y sits (Height - 1 - y) rows into the memory.
    return dib.Bits() + static_cast<std::ptrdiff_t>(dib.Height() - 1 - y) * dib.BytesPerScanLine();
}

// ---- the check every candidate passes ------------------------------------------------------------
// libpng's own reader (its simplified API) decodes the file; the pixels must be the section's.
bool DecodesToTheSection(const Bytes& png, const DibSection& dib) {
    // The simplified API wants the structure zeroed and the version set before its first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    // The size check also keeps the decode buffer below, sized from the section, large enough for
    // the file. A file with alpha is refused because converting it to BGR would hide the extra
    // channel from the comparison.
    if (image.width != static_cast<png_uint_32>(dib.Width()) ||
        image.height != static_cast<png_uint_32>(dib.Height()) || (image.format & PNG_FORMAT_FLAG_ALPHA)) {
        // Only this early exit has to free the image: a failed begin, and a finish whether it
        // succeeds or not, release libpng's state themselves.
        png_image_free(&image);
        return false;
    }
    // Asking for the section's byte order lets the rows be compared directly. The positive stride
    // in the finish call gives the top row first, packed without padding.
    image.format = PNG_FORMAT_BGR;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(dib.Width());
    Bytes decoded(rowBytes * static_cast<std::size_t>(dib.Height()));
    if (!png_image_finish_read(&image, nullptr, decoded.data(), static_cast<png_int_32>(rowBytes), nullptr))
        return false;
    // Row by row, because the two buffers run in opposite vertical directions and may have
    // different strides.
    for (int y = 0; y < dib.Height(); ++y)
        if (std::memcmp(decoded.data() + rowBytes * static_cast<std::size_t>(y), PictureRow(dib, y),
                        rowBytes) != 0)
            return false;
    return true;
}

void SetCounters(benchmark::State& state, const DibSection& dib, double bytes) {
    const double pixels = double(dib.Width()) * dib.Height();
    state.counters["MP/s"] =
        benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["KiB"] = bytes / 1024.0;
}

// Runs after the timed loop, so decoding costs the figures nothing. It sees one output, the last
// one the caller produced, and SkipWithError does not leave the function, so the counters are set
// either way.
void Finish(benchmark::State& state, const DibSection& dib, const Bytes& png) {
    if (!DecodesToTheSection(png, dib))
        state.SkipWithError("the file does not decode to the section's pixels");
    SetCounters(state, dib, double(png.size()));
}

// ---- libpng ---------------------------------------------------------------------------------------
struct LibpngSetup {
    bool defaults;  // nothing set: what libpng does on its own (level 6, adaptive filters, Z_FILTERED)
    int level;      // else these
    int filterMask; // PNG_FILTER_NONE ... PNG_ALL_FILTERS
    int strategy;
};

// Write callback for libpng: the pointer handed to png_set_write_fn comes back through
// png_get_io_ptr and is the output vector.
void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Must exist although it does nothing: given a null flush function, libpng falls back to its own,
// which treats the I/O pointer as a FILE*.
void NoFlush(png_structp) {}

// libpng requires that an error handler does not return. This one drops the message and jumps to
// the setjmp in EncodeLibpng, which turns the error into a false result.
[[noreturn]] void LibpngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
// Replaces the default handler, which prints to stderr.
void LibpngWarning(png_structp, png_const_charp) {}

// Encodes the whole picture into out, which is cleared but keeps its capacity, so repeated calls
// with the same vector need not grow it again.
bool EncodeLibpng(const DibSection& dib, const LibpngSetup& setup, Bytes& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, LibpngError, LibpngWarning);
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below lands here. png and info are assigned before the setjmp
    // and not changed after it, so their values still hold after the jump. Keep locals with
    // destructors out of the rest of this function, since longjmp would skip them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(dib.Width()), static_cast<png_uint_32>(dib.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // These have to be set before the first row is compressed. For the baseline they are left
    // alone, so the run measures libpng's own choices.
    if (!setup.defaults) {
        png_set_compression_level(png, setup.level);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, setup.filterMask);
        png_set_compression_strategy(png, setup.strategy);
    }
    png_write_info(png, info);
    png_set_bgr(png); // the section's byte order, swapped by libpng as it writes each row
    for (int y = 0; y < dib.Height(); ++y)
        png_write_row(png, PictureRow(dib, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The vector lives outside the loop, so mainly the first iteration pays for its growth. The setup
// and size are bound when the benchmark is registered.
void BM_Libpng(benchmark::State& state, LibpngSetup setup, int width, int height) {
    const DibSection& dib = ScreenshotOf(width, height);
    Bytes out;
    for (auto _ : state) {
        if (!EncodeLibpng(dib, setup, out)) {
            state.SkipWithError("libpng failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, dib, out);
}

// ---- libspng ---------------------------------------------------------------------------------------
int AppendFromSpng(spng_ctx*, void* user, void* data, std::size_t n) {
    // The user pointer is the one given to spng_set_png_stream. Returning 0 tells libspng that the
    // bytes were taken.
    auto* out = static_cast<Bytes*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + n);
    return 0;
}

// rgb is the caller's scratch row and must hold exactly 3 * width bytes, because its size is
// passed to libspng as the length of the row.
bool EncodeSpng(const DibSection& dib, int level, int filterChoice, Bytes& rgb, Bytes& out) {
    out.clear();
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_stream(ctx, AppendFromSpng, &out);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(dib.Width());
    ihdr.height = static_cast<std::uint32_t>(dib.Height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, filterChoice);
    // With the progressive flag no pixels are passed here: the call only prepares the encoder, and
    // the rows follow one at a time. The finalize flag has libspng write the end of the file after
    // the last row.
    bool ok =
        spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) == 0;
    // libspng takes rows only in the file's own byte order: swap each one first.
    const int w = dib.Width();
    // A failure, here or in the setup above, ends the loop through ok, and control still reaches
    // spng_ctx_free.
    for (int y = 0; ok && y < dib.Height(); ++y) {
        const std::uint8_t* src = PictureRow(dib, y);
        // Blue, green, red becomes red, green, blue. The swap is inside the timed call, so its
        // cost counts towards libspng's figure.
        for (int x = 0; x < w; ++x) {
            rgb[3 * x] = src[3 * x + 2];
            rgb[3 * x + 1] = src[3 * x + 1];
            rgb[3 * x + 2] = src[3 * x];
        }
        const int rc = spng_encode_row(ctx, rgb.data(), rgb.size());
        // libspng reports the end of the image on the last row with SPNG_EOI rather than 0. The
        // same code on an earlier row would mean a short picture and counts as a failure.
        ok = rc == 0 || (rc == SPNG_EOI && y == dib.Height() - 1);
    }
    spng_ctx_free(ctx);
    return ok;
}

void BM_Spng(benchmark::State& state, int level, int filterChoice, int width, int height) {
    const DibSection& dib = ScreenshotOf(width, height);
    Bytes rgb(3 * static_cast<std::size_t>(width)), out;
    for (auto _ : state) {
        if (!EncodeSpng(dib, level, filterChoice, rgb, out)) {
            state.SkipWithError("libspng failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, dib, out);
}

// ---- our framing over zlib, streamed row by row (zlib needs no more than its own state) ----------
void PutBig(Bytes& out, std::uint32_t v) {
    // Most significant byte first, as PNG stores its integers: 65524 (0xFFF4) becomes 00 00 FF F4.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Adds n + 12 bytes: length, type, data and CRC. The CRC covers type and data but not the length,
// hence the position taken after the length is written. It is an index and not a pointer because
// the insertions may reallocate the vector. The data may be null when n is 0, as for IEND.
void AppendChunk(Bytes& out, const char* type, const std::uint8_t* data, std::uint32_t n) {
    PutBig(out, n);
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    PutBig(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, 4 + n)));
}

// Has to supply everything that precedes the first IDAT, since both callers append their image
// data directly after it.
void AppendHeader(Bytes& out, const DibSection& dib) {
    std::uint8_t header[tarnwick::png_detail::kHeaderBytes];
    tarnwick::png_detail::PutHeader(header, dib.Width(), dib.Height());
    out.insert(out.end(), std::begin(header), std::end(header));
}

struct ZlibSetup {
    int level;
    int strategy;
    RowFilter filter;
};

// rows is six filtered rows long and is shared out here: one for the filter's output, one that
// stays zero, and four of scratch space. The zero row relies on the vector being zero-filled when
// made and on nothing writing to it afterwards, because the same vector serves every iteration.
bool EncodeZlibStreamed(const DibSection& dib, const ZlibSetup& setup, Bytes& rows, Bytes& out) {
    out.clear();
    AppendHeader(out, dib);
    const int width = dib.Width(), height = dib.Height();
    // One byte more than the pixels, for the filter type that starts each row: 5761 bytes at a
    // width of 1920.
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width) + 1;
    std::uint8_t* filtered = rows.data();
    std::uint8_t* zeros = filtered + rowBytes;
    std::uint8_t* scratch = zeros + rowBytes;
    // Zeroing the structure also selects zlib's default allocators.
    z_stream zs{};
    // 15 window bits give a 32 KiB window and the zlib wrapper that PNG requires; 8 is zlib's
    // usual memory level.
    if (deflateInit2(&zs, setup.level, Z_DEFLATED, 15, 8, setup.strategy) != Z_OK)
        return false;
    // Compressed bytes gather here across rows, so chunk boundaries have nothing to do with row
    // boundaries. A full buffer makes a chunk of 65536 bytes with its framing.
    std::uint8_t buffer[65524];
    zs.next_out = buffer;
    zs.avail_out = sizeof(buffer);
    // One pass more than there are rows: the last has no new input and only finishes the stream.
    for (int y = 0; y <= height; ++y) {
        if (y < height) {
            // Filters predict from the unfiltered row above, so the previous row comes from the
            // section and not from the last output. The top row has nothing above it and PNG
            // defines that as zeros.
            tarnwick::png_detail::FilterRow(setup.filter, PictureRow(dib, y),
                                            y == 0 ? zeros : PictureRow(dib, y - 1), width, filtered,
                                            scratch);
            zs.next_in = filtered;
            zs.avail_in = static_cast<uInt>(rowBytes);
        }
        int rc = Z_OK;
        // While rows remain, this repeats until deflate has taken the whole row; on the final
        // pass, until it reports the end of the stream. If input is left over, the output buffer
        // was full, and it is emptied before the next call so that deflate can go on.
        do {
            rc = deflate(&zs, y < height ? Z_NO_FLUSH : Z_FINISH);
            if (zs.avail_out == 0 || rc == Z_STREAM_END) {
                // The chunk length is what has been used: the full 65524 bytes while streaming,
                // usually less at the end.
                AppendChunk(out, "IDAT", buffer, static_cast<std::uint32_t>(sizeof(buffer) - zs.avail_out));
                zs.next_out = buffer;
                zs.avail_out = sizeof(buffer);
            }
        } while (y < height ? zs.avail_in > 0 : rc != Z_STREAM_END);
    }
    deflateEnd(&zs);
    AppendChunk(out, "IEND", nullptr, 0);
    return true;
}

void BM_OwnZlib(benchmark::State& state, ZlibSetup setup, int width, int height) {
    const DibSection& dib = ScreenshotOf(width, height);
    // Six rows, the layout that EncodeZlibStreamed expects. They are allocated once, outside the
    // timing.
    Bytes rows(6 * (3 * static_cast<std::size_t>(width) + 1)), out;
    for (auto _ : state) {
        if (!EncodeZlibStreamed(dib, setup, rows, out)) {
            state.SkipWithError("zlib failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, dib, out);
}

// Lets the writer's encoder put its file in memory, like the other candidates. It keeps a
// reference, so the vector must outlive the sink.
class VectorSink final : public tarnwick::IPngSink {
  public:
    explicit VectorSink(Bytes& out) : out_(out) {}
    bool Write(const std::uint8_t* data, std::size_t n) override {
        out_.insert(out_.end(), data, data + n);
        return true;
    }

  private:
    Bytes& out_;
};

// ---- our framing over libdeflate ---------------------------------------------------------------------
// The writer's own encoder: the picture in pieces of a fixed size, joined into one stream.
bool EncodePieces(const DibSection& dib, const tarnwick::png_detail::EncoderSettings& settings, Bytes& out) {
    // The encoder is built anew on each call, so its construction and Prepare are part of the
    // measured time. Encode runs only if Prepare reported Ready.
    out.clear();
    VectorSink sink(out);
    tarnwick::png_detail::Encoder encoder(dib, settings);
    return encoder.Prepare().status == tarnwick::png_detail::Status::Ready &&
           encoder.Encode(sink).status == tarnwick::png_detail::Status::Ready;
}

void BM_LibdeflatePieces(benchmark::State& state, tarnwick::png_detail::EncoderSettings settings, int width,
                         int height) {
    const DibSection& dib = ScreenshotOf(width, height);
    Bytes out;
    for (auto _ : state) {
        if (!EncodePieces(dib, settings, out)) {
            state.SkipWithError("encoder failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, dib, out);
}

// The whole filtered picture in one call, as libdeflate is made to be used: its size and more in
// memory at once. Its buffers are made once, outside the timing, which is its best case.
void BM_OwnLibdeflate(benchmark::State& state, int level, RowFilter filter, int width, int height) {
    const DibSection& dib = ScreenshotOf(width, height);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width) + 1;
    // Every filtered row end to end: 5761 x 1080 = 6,221,880 bytes for a 1920 x 1080 picture.
    Bytes filtered(rowBytes * static_cast<std::size_t>(height));
    Bytes zeros(rowBytes), scratch(4 * rowBytes);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    // The bound is the worst case for this input size, so the compression below cannot run out of
    // room.
    Bytes compressed(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    Bytes out;
    // Framing costs 12 bytes for each 65524 of data, about one part in 5460, so one part in 4096
    // covers it; the 64 leaves room for the header and the closing chunk.
    out.reserve(compressed.size() + compressed.size() / 4096 + 64);
    for (auto _ : state) {
        // Filtering is timed along with compression and framing, as it is for the other
        // candidates.
        for (int y = 0; y < height; ++y)
            tarnwick::png_detail::FilterRow(
                filter, PictureRow(dib, y), y == 0 ? zeros.data() : PictureRow(dib, y - 1), width,
                filtered.data() + rowBytes * static_cast<std::size_t>(y), scratch.data());
        const std::size_t n = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(),
                                                       compressed.data(), compressed.size());
        out.clear();
        AppendHeader(out, dib);
        // Cuts the one compressed stream into IDAT chunks. With n = 150000 the pieces are 65524,
        // 65524 and 18952 bytes; a decoder joins them again, so the cuts may fall anywhere.
        for (std::size_t at = 0; at < n; at += 65524) {
            const std::size_t piece = n - at < 65524 ? n - at : 65524;
            AppendChunk(out, "IDAT", compressed.data() + at, static_cast<std::uint32_t>(piece));
        }
        AppendChunk(out, "IEND", nullptr, 0);
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(compressor);
    Finish(state, dib, out);
    // Counts the two buffers that grow with the whole picture, not the output vector, the row
    // buffers or the compressor's own memory.
    state.counters["buffers_KiB"] = double(filtered.size() + compressed.size()) / 1024.0;
}

// ---- the writer itself -----------------------------------------------------------------------------
std::wstring ScratchFile() {
    // Built once per process. The process id keeps two runs at the same time from writing to one
    // file.
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarnwick-bench-" + std::to_string(::getpid()) + ".png");
    return path.wstring();
}

// A short read returns an empty vector and a failed open leaves only zeros; neither decodes as a
// PNG, so Finish reports the error. A missing file makes file_size throw.
Bytes ReadFile(const std::filesystem::path& path) {
    Bytes bytes(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

// Arguments: width, height, and the threads the writer may compress on (1: the calling thread alone).
void BM_WritePngFile(benchmark::State& state) {
    const DibSection& dib = ScreenshotOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int threads = static_cast<int>(state.range(2));
    const std::wstring path = ScratchFile();
    int failures = 0;
    // Each write makes a new file, as a capture saved to the desktop does; the previous one is
    // removed outside the timing.
    for (auto _ : state) {
        // CreateNew is asked for each time, so the old file has to be gone before the write, and
        // the pause keeps its removal out of the figure.
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        if (tarnwick::WritePngFile(dib, path, tarnwick::FileMode::CreateNew, threads) !=
            tarnwick::PngWriteResult::Written)
            ++failures;
    }
    // Failures are counted and not acted on inside the loop, so they are reported here, before the
    // extra write.
    if (failures != 0) {
        state.SkipWithError("the writer reported a failure");
        return;
    }
    // One more write, outside the timing, with the heap watched (the pool, made at the first write
    // of the process, is not in it).
    std::filesystem::remove(path);
    // Only the write stands between Arm and Disarm, because reading the file back and decoding it
    // allocate as well.
    heap::Arm();
    const tarnwick::PngWriteResult r =
        tarnwick::WritePngFile(dib, path, tarnwick::FileMode::CreateNew, threads);
    heap::Disarm();
    if (r != tarnwick::PngWriteResult::Written) {
        state.SkipWithError("the writer reported a failure");
        return;
    }
    // The file checked and sized is the one from this last write, not one from the timed loop. It
    // must be read before the removal below.
    Finish(state, dib, ReadFile(path));
    state.counters["heap_peak_KiB"] = double(heap::peak.load()) / 1024.0;
    state.counters["heap_allocs"] = double(heap::calls.load());
    std::filesystem::remove(path);
}

// ---- what is measured -------------------------------------------------------------------------------
struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

std::string SizeName(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// The result becomes part of the benchmark names that bench/run reads back, so changing a string
// here changes what that script sees.
const char* FilterName(RowFilter f) {
    switch (f) {
    case RowFilter::None:
        return "none";
    case RowFilter::Sub:
        return "sub";
    case RowFilter::Up:
        return "up";
    case RowFilter::Average:
        return "avg";
    case RowFilter::Paeth:
        return "paeth";
    case RowFilter::Adaptive:
        return "adaptive";
    }
    return "?";
}

// libpng takes a set of allowed filters. With a single bit every row uses that filter; with all of
// them libpng chooses row by row.
int LibpngMask(RowFilter f) {
    switch (f) {
    case RowFilter::None:
        return PNG_FILTER_NONE;
    case RowFilter::Sub:
        return PNG_FILTER_SUB;
    case RowFilter::Up:
        return PNG_FILTER_UP;
    case RowFilter::Average:
        return PNG_FILTER_AVG;
    case RowFilter::Paeth:
        return PNG_FILTER_PAETH;
    case RowFilter::Adaptive:
        return PNG_ALL_FILTERS;
    }
    return PNG_ALL_FILTERS;
}

// The same mapping as LibpngMask in libspng's own constants, so that one candidate table entry
// means the same filter in both libraries.
int SpngChoice(RowFilter f) {
    switch (f) {
    case RowFilter::None:
        return SPNG_FILTER_CHOICE_NONE;
    case RowFilter::Sub:
        return SPNG_FILTER_CHOICE_SUB;
    case RowFilter::Up:
        return SPNG_FILTER_CHOICE_UP;
    case RowFilter::Average:
        return SPNG_FILTER_CHOICE_AVG;
    case RowFilter::Paeth:
        return SPNG_FILTER_CHOICE_PAETH;
    case RowFilter::Adaptive:
        return SPNG_FILTER_CHOICE_ALL;
    }
    return SPNG_FILTER_CHOICE_ALL;
}

// Anything but the two listed strategies is called default. A new strategy in the tables needs its
// own case, or its candidate may get the same name as another.
const char* StrategyName(int strategy) {
    switch (strategy) {
    case Z_FILTERED:
        return "filtered";
    case Z_RLE:
        return "rle";
    default:
        return "default";
    }
}

// Names: Candidate/<library>/<level>/<filter>/<variant>/<size>, which bench/run reads back; the
// variant is zlib's strategy, or how libdeflate was given the picture.
template <class... Args>
void Register(const std::string& name, Args&&... args) {
    // The arguments after the name are the benchmark function and the values it takes after its
    // state. Real time is used so that the rates are per second of wall time.
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// For example Candidate/own+zlib/1/up/default/1920x1080, or
// Candidate/own+libdeflate/6/sub/256KiB-pieces/3840x2160.
std::string CandidateName(const char* library, int level, RowFilter filter, const std::string& variant,
                          Size size) {
    return std::string("Candidate/") + library + "/" + std::to_string(level) + "/" + FilterName(filter) +
           "/" + variant + "/" + SizeName(size);
}

// Whole units only, by integer division: 256 * 1024 gives 256KiB-pieces, but 1536 KiB would give
// 1MiB-pieces, the same as 1024 KiB.
std::string PieceName(std::size_t bytes) {
    return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + "MiB-pieces"
                                : std::to_string(bytes / 1024) + "KiB-pieces";
}

struct Candidate {
    int level;
    RowFilter filter;
    int strategy; // zlib's, where zlib compresses
};

// The candidates the table shows: every library at the points that mattered, each filter where it
// changed the outcome. zlib's levels fall in two families (1 to 3 its fast matcher, 4 to 9 its lazy
// one); Z_RLE ignores the level; libdeflate's levels 1 to 9 trade time for size more gently.
const Candidate kLibpngCandidates[] = {
    {1, RowFilter::Adaptive, Z_FILTERED},   {3, RowFilter::Adaptive, Z_FILTERED},
    {9, RowFilter::Adaptive, Z_FILTERED},   {1, RowFilter::Up, Z_DEFAULT_STRATEGY},
    {6, RowFilter::Up, Z_DEFAULT_STRATEGY}, {6, RowFilter::Sub, Z_DEFAULT_STRATEGY},
};
// The strategy here goes only into the name: EncodeSpng sets the level and the filter and leaves
// libspng's strategy as it is.
const Candidate kSpngCandidates[] = {
    {6, RowFilter::Adaptive, Z_FILTERED},
    {1, RowFilter::Up, Z_FILTERED},
    {3, RowFilter::Up, Z_FILTERED},
};
// Level 1 with the default strategy appears with four filters, which shows the filter's effect
// alone; Up with that strategy runs through levels 1 to 4, which shows the level's.
const Candidate kZlibCandidates[] = {
    {1, RowFilter::None, Z_DEFAULT_STRATEGY}, {1, RowFilter::Sub, Z_DEFAULT_STRATEGY},
    {1, RowFilter::Up, Z_DEFAULT_STRATEGY},   {1, RowFilter::Paeth, Z_DEFAULT_STRATEGY},
    {2, RowFilter::Up, Z_DEFAULT_STRATEGY},   {3, RowFilter::Up, Z_DEFAULT_STRATEGY},
    {4, RowFilter::Up, Z_DEFAULT_STRATEGY},   {5, RowFilter::Sub, Z_DEFAULT_STRATEGY},
    {6, RowFilter::Sub, Z_DEFAULT_STRATEGY},  {1, RowFilter::Up, Z_RLE},
    {1, RowFilter::Adaptive, Z_RLE},          {6, RowFilter::Adaptive, Z_FILTERED},
};
// The strategy is 0 because nothing reads it for these: their names carry "whole" in its place.
const Candidate kLibdeflateWholeCandidates[] = {
    {1, RowFilter::Up, 0}, {4, RowFilter::Sub, 0},   {5, RowFilter::Sub, 0}, {6, RowFilter::Sub, 0},
    {6, RowFilter::Up, 0}, {6, RowFilter::Paeth, 0}, {7, RowFilter::Sub, 0},
};
struct PieceCandidate {
    int level;
    RowFilter filter;
    std::size_t pieceBytes;
};
// Level 6 with Sub is listed at 256 KiB and at 1 MiB, a pair that differs in piece size alone.
const PieceCandidate kLibdeflatePieceCandidates[] = {
    {5, RowFilter::Sub, 1024 * 1024}, {6, RowFilter::Sub, 256 * 1024},       {6, RowFilter::Sub, 1024 * 1024},
    {6, RowFilter::Up, 1024 * 1024},  {6, RowFilter::Adaptive, 1024 * 1024},
};

// Registers every candidate at both sizes, next to a baseline of the same size to compare with.
// The baseline's 6, 0, 0 are not read, since its defaults flag is set.
void RegisterAll() {
    for (Size size : kSizes) {
        Register("Baseline/libpng-defaults/" + SizeName(size), BM_Libpng, LibpngSetup{true, 6, 0, 0},
                 size.width, size.height);
        for (const Candidate& c : kLibpngCandidates)
            Register(CandidateName("libpng", c.level, c.filter, StrategyName(c.strategy), size), BM_Libpng,
                     LibpngSetup{false, c.level, LibpngMask(c.filter), c.strategy}, size.width, size.height);
        for (const Candidate& c : kSpngCandidates)
            Register(CandidateName("libspng", c.level, c.filter, StrategyName(c.strategy), size), BM_Spng,
                     c.level, SpngChoice(c.filter), size.width, size.height);
        // Candidate holds filter then strategy, ZlibSetup strategy then filter, so the two change
        // places here.
        for (const Candidate& c : kZlibCandidates)
            Register(CandidateName("own+zlib", c.level, c.filter, StrategyName(c.strategy), size), BM_OwnZlib,
                     ZlibSetup{c.level, c.strategy, c.filter}, size.width, size.height);
        for (const Candidate& c : kLibdeflateWholeCandidates)
            Register(CandidateName("own+libdeflate", c.level, c.filter, "whole", size), BM_OwnLibdeflate,
                     c.level, c.filter, size.width, size.height);
        for (const PieceCandidate& c : kLibdeflatePieceCandidates)
            Register(CandidateName("own+libdeflate", c.level, c.filter, PieceName(c.pieceBytes), size),
                     BM_LibdeflatePieces,
                     tarnwick::png_detail::EncoderSettings{c.level, c.filter, c.pieceBytes}, size.width,
                     size.height);
    }
}

} // namespace

// The pool's four threads and the calling thread alone, side by side in one run.
BENCHMARK(BM_WritePngFile)
    ->Args({1920, 1080, tarnwick::kPngMaxThreads})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, tarnwick::kPngMaxThreads})
    ->Args({3840, 2160, 1})
    ->Args({1920, 4320, tarnwick::kPngMaxThreads})
    ->Args({1920, 4320, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Written out instead of BENCHMARK_MAIN because the candidates are registered at run time, which
// must happen before the benchmarks are run. BM_WritePngFile is registered by its macro before
// main starts.
int main(int argc, char** argv) {
    RegisterAll();
    // Removes the options the library knows from argv, so whatever is left for the next check is a
    // mistake on the command line and ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
