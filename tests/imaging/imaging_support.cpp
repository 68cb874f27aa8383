#include "imaging/imaging_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <turbojpeg.h>

#include "imaging/file_io.h"
#include "imaging/jpeg_writer.h"

namespace tarnwick::test {

ScratchDir::ScratchDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tarnwick-imaging-" + std::to_string(rd()));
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
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

namespace {
std::uint8_t* RowOf(const cDIBSection& dib, int y) {
    // Picture row y sits (Height - 1 - y) rows into the memory.
    return dib.DIBSectionBitsPtr() +
           static_cast<std::ptrdiff_t>(dib.Height() - 1 - y) * dib.BytesPerScanLine();
}
} // namespace

void Paint(cDIBSection& dib, const Painter& painter) {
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

Bgr PixelAt(const cDIBSection& dib, int x, int y) {
    const std::uint8_t* p = RowOf(dib, y) + 3 * x;
    return {p[0], p[1], p[2]};
}

Bgr PatchColour(int x, int y) {
    static constexpr Bgr kPalette[] = {kRed, kGreen, kBlue, kWhite, kBlack};
    return kPalette[(y / 4 + 2 * (x / 2) + (x / 2) * (y / 4)) % 5];
}

Bgr NoiseColour(int x, int y) {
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

std::vector<std::uint8_t> EncodeReference(const cDIBSection& dib, int quality, ReferenceDct dct) {
    // The settings the program promises (full-resolution colour, the accurate transform), written
    // here rather than taken from the writer, so that a changed writer cannot move the bar with it.
    const int sampling = TJSAMP_444;
    const int flags = TJFLAG_BOTTOMUP | (dct == ReferenceDct::Fast ? TJFLAG_FASTDCT : TJFLAG_ACCURATEDCT);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> bytes;
    if (tjCompress2(tj, dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(), dib.Height(), TJPF_BGR,
                    &out, &size, sampling, quality, flags) == 0)
        bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

double MeanError(const cDIBSection& dib, const Picture& decoded) {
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

} // namespace tarnwick::test
