#pragma once
// Helpers shared by the imaging tests: a scratch folder, pictures drawn into a section by picture
// coordinates (top row first), libjpeg-turbo's own encoder and decoder as the reference the JPEG
// writer and reader are held against, and PNG decoders that are not the writer's.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/dib_section.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jpeg_writer.h"

namespace tarnwick {

// Readable failures: the result's number and libjpeg's code.
inline void PrintTo(const JpegWriteOutcome& o, std::ostream* os) {
    *os << "{result " << static_cast<int>(o.result) << ", libjpeg code " << o.libjpegCode << "}";
}
inline void PrintTo(const JpegReadOutcome& o, std::ostream* os) {
    *os << "{result " << static_cast<int>(o.result) << ", libjpeg code " << o.libjpegCode << "}";
}

} // namespace tarnwick

namespace tarnwick::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::wstring File(const std::wstring& name) const;
    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

struct Bgr {
    std::uint8_t b = 0, g = 0, r = 0;
    bool operator==(const Bgr&) const = default;
};

inline constexpr Bgr kRed{0, 0, 255};
inline constexpr Bgr kGreen{0, 255, 0};
inline constexpr Bgr kBlue{255, 0, 0};
inline constexpr Bgr kWhite{255, 255, 255};
inline constexpr Bgr kBlack{0, 0, 0};

// x and y in picture coordinates: (0, 0) is the top-left pixel.
using Painter = std::function<Bgr(int x, int y)>;

// Draws into a section that already holds memory, honouring its bottom-up rows.
void Paint(DibSection& dib, const Painter& painter);
Bgr PixelAt(const DibSection& dib, int x, int y);

// Blocks of 2 x 4 pixels of pure colours: the picture is neither symmetric nor periodic along a
// row, so a flipped, mirrored, sheared or channel-swapped copy differs from it nearly everywhere.
Bgr PatchColour(int x, int y);
// Deterministic noise: many compressed bytes per pixel, to fill the writer's buffer quickly.
Bgr NoiseColour(int x, int y);

// A decoded picture, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Bgr> pixels;
    Bgr at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The path as std::filesystem takes it here (natively the UTF-8 form the writer itself opens).
std::filesystem::path FsPath(const std::wstring& path);
std::vector<std::uint8_t> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
// TurboJPEG's decode; an empty picture when it is no JPEG.
Picture DecodeReference(const std::vector<std::uint8_t>& jpeg);
enum class ReferenceDct { Accurate, Fast };
// TurboJPEG's encode of the section's memory at 4:4:4 with the given transform (by default the
// accurate one, as the program's files must be).
std::vector<std::uint8_t> EncodeReference(const DibSection& dib, int quality,
                                          ReferenceDct dct = ReferenceDct::Accurate);
// Mean absolute difference per channel between the section and a picture of its size.
double MeanError(const DibSection& dib, const Picture& decoded);

// A PNG decoded by code that is not the writer's: natively by libpng's reader, whose result must
// also match the plain decoder below (so the plain one is checked wherever libpng exists); on
// Windows by the plain decoder: every chunk's CRC checked, the IDAT data inflated by libdeflate's
// own decompressor, the five filters undone. An empty picture when the file is not a valid 8-bit
// RGB PNG without alpha, or the two decoders differ.
Picture DecodePng(const std::vector<std::uint8_t>& png);
Picture DecodePngPlain(const std::vector<std::uint8_t>& png);
// Every pixel of the section, exactly.
bool SamePixels(const DibSection& dib, const Picture& decoded);

} // namespace tarnwick::test
