#pragma once
// Writes a cDIBSection as a JPEG file with libjpeg-turbo. The encoder reads the rows in place from
// the section's memory (bottom-up, blue-green-red, BytesPerScanLine apart) and the compressed bytes
// stream to the file through a small fixed buffer: memory use does not grow with the picture.
#include <cstdint>
#include <string>

#include "imaging/dib_section.h"
#include "imaging/file_mode.h"
#include "services/message_box.h"

namespace tarnwick {

inline constexpr std::wstring_view kMsgJpegInitFailed = L"Failed to initialise the IJL library: ";
inline constexpr std::wstring_view kMsgJpegSaveFailed = L"Failed to save to JPG";

// How the encoder treats colour and the transform, chosen by measurement on screenshot-like
// pictures (bench/README.md). Screenshots are mostly small text and flat colour: halving the chroma
// resolution more than doubles the error around coloured text for a file only a fifth smaller, and
// the fast transform saves no more than the run-to-run noise at quality 90.
enum class ChromaSubsampling { Full444, Horizontal422, Both420 };
enum class DctMethod { Accurate, Fast };
inline constexpr ChromaSubsampling kJpegSubsampling = ChromaSubsampling::Full444;
inline constexpr DctMethod kJpegDct = DctMethod::Accurate;

using JpegFileMode = FileMode;

enum class JpegWriteResult {
    Written,   // the whole file was written and closed
    NameTaken, // CreateNew only: the name exists; nothing was touched and nothing shown
    // The encoder could not be set up for this picture (also a side longer than 65500 pixels):
    // "Failed to initialise the IJL library: <libjpeg message code>"; no file was touched.
    InitFailed,
    WriteFailed, // encoding or writing failed: "Failed to save to JPG"; no partial file is left
};

JpegWriteResult WriteJpegFile(const cDIBSection& dibSrc, const std::wstring& sJpegPath,
                              std::int32_t lJpegQuality, JpegFileMode mode, IMessageBox& messages);

class IOutputFile;
// The same, through a given file layer (the one above uses the platform's own, OutputFile).
JpegWriteResult WriteJpegFile(const cDIBSection& dibSrc, const std::wstring& sJpegPath,
                              std::int32_t lJpegQuality, JpegFileMode mode, IMessageBox& messages,
                              IOutputFile& file);

// The plain form: replace mode, true exactly when the whole file was written and closed.
inline bool WriteJpegFile(const cDIBSection& dibSrc, const std::wstring& sJpegPath, std::int32_t lJpegQuality,
                          IMessageBox& messages) {
    return WriteJpegFile(dibSrc, sJpegPath, lJpegQuality, JpegFileMode::Replace, messages) ==
           JpegWriteResult::Written;
}

} // namespace tarnwick
