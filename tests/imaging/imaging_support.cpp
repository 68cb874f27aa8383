/*
 * Supplies the imaging tests with known pictures, scratch files and independent readings of
 * encoded JPEG and PNG bytes. A painter fills a section pixel by pixel, the decoders turn encoded
 * bytes into a Picture, and the comparers set that against the section, exactly or by mean error.
 * Sections lie bottom-up in memory while pictures are read from the top, so RowOf does the flip
 * for painting and reading alike. The decoders report bad input by returning an empty Picture
 * rather than throwing.
 */
#include "imaging/imaging_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <libdeflate.h>
#include <turbojpeg.h>
#ifndef _WIN32
#include <png.h>
#endif

#include "imaging/file_io.h"
#include "imaging/jpeg_writer.h"

namespace tarnwick::test {

ScratchDir::ScratchDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tarnwick-imaging-" + std::to_string(rd()));
        // False means the name is already taken, so success proves that this object made the
        // folder and may delete it later. Other errors throw.
        if (std::filesystem::create_directory(candidate)) {
            dir_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made");
}

std::wstring ScratchDir::File(const std::wstring& name) const {
    return dir_.wstring() + static_cast<wchar_t>(std::filesystem::path::preferred_separator) + name;
}

ScratchDir::~ScratchDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor; whatever
    // could not be deleted stays behind.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

namespace {
// Needs held memory and y from 0 to Height - 1. For a 3 by 2 section with 12-byte lines, row 0
// starts at byte 12 and row 1 at byte 0.
std::uint8_t* RowOf(const DibSection& dib, int y) {
    // Picture row y sits (Height - 1 - y) rows into the memory.
    return dib.Bits() + static_cast<std::ptrdiff_t>(dib.Height() - 1 - y) * dib.BytesPerScanLine();
}
} // namespace

// Writes only the three colour bytes of each pixel, so the padding at the end of a line keeps its
// old content.
void Paint(DibSection& dib, const Painter& painter) {
    for (int y = 0; y < dib.Height(); ++y) {
        std::uint8_t* row = RowOf(dib, y);
        for (int x = 0; x < dib.Width(); ++x) {
            const Bgr c = painter(x, y);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
}

Bgr PixelAt(const DibSection& dib, int x, int y) {
    const std::uint8_t* p = RowOf(dib, y) + 3 * x;
    return {p[0], p[1], p[2]};
}

Bgr PatchColour(int x, int y) {
    static constexpr Bgr kPalette[] = {kRed, kGreen, kBlue, kWhite, kBlack};
    // Tiles are 2 pixels wide and 4 high. Pixel (2, 4) gives 1 + 2 + 1 = 4, the last palette
    // entry. Where y / 4 is 3, a step of one tile to the right adds 5, so that whole band keeps
    // one colour.
    return kPalette[(y / 4 + 2 * (x / 2) + (x / 2) * (y / 4)) % 5];
}

Bgr NoiseColour(int x, int y) {
    // Unsigned arithmetic wraps by definition, and only the coordinates go in, so the same pixel
    // has the same colour on every run and platform.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(h >> 16)};
}

std::filesystem::path FsPath(const std::wstring& path) {
#ifdef _WIN32
    return std::filesystem::path(path);
#else
    return std::filesystem::path(PathToUtf8(path));
#endif
}

// A file that cannot be opened reads as no bytes, just like an empty one.
std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Picture DecodeReference(const std::vector<std::uint8_t>& jpeg) {
    Picture pic;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sampling = 0, colourspace = 0;
    // The header comes first because its width and height size the buffer. Flags of 0 in the
    // decompress call give rows from the top, unlike a section's.
    if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h, &sampling,
                            &colourspace) == 0) {
        std::vector<unsigned char> buf(static_cast<std::size_t>(w) * h * 3);
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), buf.data(), w, w * 3, h,
                          TJPF_BGR, 0) == 0) {
            pic.width = w;
            pic.height = h;
            for (std::size_t i = 0; i < buf.size(); i += 3)
                pic.pixels.push_back({buf[i], buf[i + 1], buf[i + 2]});
        }
    }
    tjDestroy(tj);
    return pic;
}

std::vector<std::uint8_t> EncodeReference(const DibSection& dib, int quality, ReferenceDct dct) {
    // The settings the program promises (full-resolution colour, the accurate transform), written
    // here rather than taken from the writer, so that a changed writer cannot move the bar with it.
    const int sampling = TJSAMP_444;
    // Bits() starts with the bottom row, so without the bottom-up flag the reference would come
    // out upside down.
    const int flags = TJFLAG_BOTTOMUP | (dct == ReferenceDct::Fast ? TJFLAG_FASTDCT : TJFLAG_ACCURATEDCT);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> bytes;
    if (tjCompress2(tj, dib.Bits(), dib.Width(), dib.BytesPerScanLine(), dib.Height(), TJPF_BGR, &out, &size,
                    sampling, quality, flags) == 0)
        bytes.assign(out, out + size);
    // With out null at the start, TurboJPEG allocates the output itself, so its own tjFree must
    // release it, after the copy into bytes.
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// Averages over channels, not pixels: in a 2 by 1 picture, one pixel off by 3 on each channel
// gives 9 / 6 = 1.5. Both pictures must have the same, non-zero size, which the caller has to
// check.
double MeanError(const DibSection& dib, const Picture& decoded) {
    double sum = 0;
    for (int y = 0; y < dib.Height(); ++y) {
        for (int x = 0; x < dib.Width(); ++x) {
            const Bgr a = PixelAt(dib, x, y);
            const Bgr b = decoded.at(x, y);
            sum += std::abs(a.b - b.b) + std::abs(a.g - b.g) + std::abs(a.r - b.r);
        }
    }
    return sum / (3.0 * dib.Width() * dib.Height());
}

namespace {

std::uint32_t BigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 10, 20 and 12 the
// estimate is 18, the distances are 8, 2 and 6, and the result is 20.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

#ifndef _WIN32
Picture DecodePngWithLibpng(const std::vector<std::uint8_t>& png) {
    Picture pic;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return pic;
    // The file's own format: 8-bit RGB, no alpha, no palette.
    if (image.format != PNG_FORMAT_RGB) {
        // Leaving between begin and finish must free the image by hand; png_image_finish_read does
        // so itself.
        png_image_free(&image);
        return pic;
    }
    image.format = PNG_FORMAT_BGR;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * h * 3);
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr))
        return pic;
    pic.width = w;
    pic.height = h;
    for (std::size_t i = 0; i < buf.size(); i += 3)
        pic.pixels.push_back({buf[i], buf[i + 1], buf[i + 2]});
    return pic;
}
#endif

} // namespace

Picture DecodePngPlain(const std::vector<std::uint8_t>& png) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        return {};
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> idat;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // Twelve bytes are the length, type and checksum of an empty chunk. Accepted chunks end
        // within the data, so at never passes png.size() and the subtraction cannot wrap.
        if (png.size() - at < 12)
            return {};
        const std::uint32_t n = BigEndian(&png[at]);
        if (png.size() - at - 12 < n)
            return {};
        const std::uint8_t* type = &png[at + 4];
        const std::uint8_t* data = type + 4;
        // The checksum covers the type and data but not the length, and is stored right after the
        // data.
        if (libdeflate_crc32(0, type, 4 + std::size_t{n}) != BigEndian(data + n))
            return {};
        const std::string name(type, type + 4);
        if (at == 8) {
            // IHDR first: 8 bits, colour type 2 (RGB), deflate, the standard filters, no interlace.
            if (name != "IHDR" || n != 13 || data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 ||
                data[12] != 0)
                return {};
            w = BigEndian(data);
            h = BigEndian(data + 4);
        } else if (name == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so it is joined before
            // inflating.
            idat.insert(idat.end(), data, data + n);
        } else if (name == "IEND") {
            ended = true;
            if (at + 12 != png.size())
                return {}; // nothing may follow the end
        }
        at += 12 + std::size_t{n};
    }
    if (w == 0 || h == 0)
        return {};
    const std::size_t rowBytes = 3 * std::size_t{w} + 1;
    std::vector<std::uint8_t> raw(rowBytes * h);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::size_t got = 0;
    const libdeflate_result r =
        libdeflate_zlib_decompress(d, idat.data(), idat.size(), raw.data(), raw.size(), &got);
    libdeflate_free_decompressor(d);
    // libdeflate also reports success for a stream shorter than the buffer, so the count is
    // compared too.
    if (r != LIBDEFLATE_SUCCESS || got != raw.size())
        return {};
    std::vector<std::uint8_t> above(rowBytes - 1, 0), row(rowBytes - 1);
    Picture pic;
    pic.width = static_cast<int>(w);
    pic.height = static_cast<int>(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* f = &raw[rowBytes * y];
        for (std::size_t i = 0; i + 1 < rowBytes; ++i) {
            // Three bytes back is the same channel of the pixel to the left; outside the picture
            // the neighbours count as 0.
            const int a = i >= 3 ? row[i - 3] : 0, b = above[i], c = i >= 3 ? above[i - 3] : 0;
            int predicted = 0;
            switch (f[0]) {
            case 0:
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = Paeth(a, b, c);
                break;
            default:
                return {};
            }
            // The sum is kept modulo 256, so 250 plus a prediction of 10 gives 4.
            row[i] = static_cast<std::uint8_t>(f[1 + i] + predicted);
        }
        for (std::size_t x = 0; x < w; ++x)
            pic.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        // The finished row becomes the prediction source for the next; the old bytes now in row
        // are overwritten before they are read.
        above.swap(row);
    }
    return pic;
}

Picture DecodePng(const std::vector<std::uint8_t>& png) {
    Picture plain = DecodePngPlain(png);
#ifdef _WIN32
    return plain;
#else
    // Both decoders must agree on size and pixels, so a file that only one accepts comes back
    // empty.
    Picture reference = DecodePngWithLibpng(png);
    if (reference.width != plain.width || reference.height != plain.height ||
        reference.pixels != plain.pixels)
        return {};
    return reference;
#endif
}

// Sizes are compared first, so the loop asks for no pixel outside either picture.
bool SamePixels(const DibSection& dib, const Picture& decoded) {
    if (decoded.width != dib.Width() || decoded.height != dib.Height())
        return false;
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x)
            if (!(decoded.at(x, y) == PixelAt(dib, x, y)))
                return false;
    return true;
}

} // namespace tarnwick::test
