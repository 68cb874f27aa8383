#pragma once
// Writes a DibSection as a JPEG file with libjpeg-turbo. The encoder reads the rows in place from
// the section's memory (bottom-up, blue-green-red, BytesPerScanLine apart) and the compressed bytes
// stream to the file through a small fixed buffer: memory use does not grow with the picture.
// It shows nothing to the user: it says what happened, and its caller, which knows the path's
// purpose, tells the user.
#include <cstdint>
#include <string>

#include "imaging/dib_section.h"
#include "imaging/file_mode.h"

namespace tarnwick {

// How the encoder treats colour and the transform, chosen by measurement on screenshot-like
// pictures (bench/README.md). Screenshots are mostly small text and flat colour: halving the chroma
// resolution more than doubles the error around coloured text for a file only a fifth smaller, and
// the fast transform saves no more than the run-to-run noise at quality 90.
enum class ChromaSubsampling { Full444, Horizontal422, Both420 };
enum class DctMethod { Accurate, Fast };
inline constexpr ChromaSubsampling kJpegSubsampling = ChromaSubsampling::Full444;
inline constexpr DctMethod kJpegDct = DctMethod::Accurate;

enum class JpegWriteResult {
    Written,   // the whole file was written and closed
    NameTaken, // CreateNew only: the name exists; nothing was touched
    // The encoder could not be set up for this picture (also a side longer than 65500 pixels); no
    // file was touched.
    InitFailed,
    WriteFailed, // encoding or writing failed; no partial file is left
};

struct [[nodiscard]] JpegWriteOutcome {
    JpegWriteResult result = JpegWriteResult::WriteFailed;
    // libjpeg's message code (J_MESSAGE_CODE) that refused the set-up, for InitFailed; 0 otherwise.
    int libjpegCode = 0;
    bool operator==(const JpegWriteOutcome&) const = default;
};

JpegWriteOutcome WriteJpegFile(const DibSection& picture, const std::wstring& path, std::int32_t quality,
                               FileMode mode);

class IOutputFile;
// The same, through a given file layer (the one above uses the platform's own, OutputFile).
JpegWriteOutcome WriteJpegFile(const DibSection& picture, const std::wstring& path, std::int32_t quality,
                               FileMode mode, IOutputFile& file);

// The plain form: replace mode, true exactly when the whole file was written and closed.
inline bool WriteJpegFile(const DibSection& picture, const std::wstring& path, std::int32_t quality) {
    return WriteJpegFile(picture, path, quality, FileMode::Replace).result == JpegWriteResult::Written;
}

} // namespace tarnwick
