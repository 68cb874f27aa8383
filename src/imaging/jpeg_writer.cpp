#include "imaging/jpeg_writer.h"

#include <string>

#include "core/failure_log.h"
#include "imaging/file_io.h"
#include "imaging/jpeg_codec_internal.h"

namespace tarnwick {
namespace {

using namespace jpeg_detail;

// Streams the compressed bytes to the file through one fixed buffer.
struct FileDestination {
    jpeg_destination_mgr pub; // first, so libjpeg's pointer to it is a pointer to this
    IOutputFile* file;
    JOCTET buffer[kStreamBufferBytes];
};

FileDestination* DestinationOf(j_compress_ptr cinfo) {
    return reinterpret_cast<FileDestination*>(cinfo->dest);
}

void RewindBuffer(FileDestination* d) {
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof(d->buffer);
}

void InitDestination(j_compress_ptr cinfo) {
    RewindBuffer(DestinationOf(cinfo));
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    // libjpeg calls this only with the whole buffer full, whatever free_in_buffer says.
    FileDestination* d = DestinationOf(cinfo);
    if (!d->file->Write(d->buffer, sizeof(d->buffer)))
        Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_FILE_WRITE);
    RewindBuffer(d);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    FileDestination* d = DestinationOf(cinfo);
    const std::size_t pending = sizeof(d->buffer) - d->pub.free_in_buffer;
    if (pending > 0 && !d->file->Write(d->buffer, pending))
        Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_FILE_WRITE);
}

enum class Outcome {
    Encoded,     // every byte handed to the file; it still has to be closed
    SetupFailed, // the encoder refused the settings or the picture's size; no file was touched
    Refused,     // the section holds no picture; no file was touched
    NameTaken,
    OpenFailed,
    EncodeFailed, // the file exists and holds a partial picture
};

struct EncodeResult {
    Outcome outcome;
    int code; // libjpeg's message code for SetupFailed
};

// Everything between setjmp and the last libjpeg call lives here, with no object that has a
// destructor (see jpeg_codec_internal.h).
EncodeResult Encode(const DibSection& dib, const std::wstring& path, std::int32_t quality, FileMode mode,
                    IOutputFile& file) {
    ErrorTrap trap;
    jpeg_compress_struct cinfo{};
    FileDestination dest;
    // Read after a longjmp, so it must not live in a register that the jump restores.
    volatile bool fileOpen = false;

    cinfo.err = InstallTrap(trap, false);
    if (setjmp(trap.jump)) {
        const int code = trap.pub.msg_code;
        jpeg_destroy_compress(&cinfo);
        return {fileOpen ? Outcome::EncodeFailed : Outcome::SetupFailed, code};
    }

    jpeg_create_compress(&cinfo);
    const std::int32_t width = dib.Width();
    const std::int32_t height = dib.Height();
    cinfo.image_width = width > 0 ? static_cast<JDIMENSION>(width) : 0;
    cinfo.image_height = height > 0 ? static_cast<JDIMENSION>(height) : 0;
    cinfo.input_components = 3;
    // The section's own byte order; libjpeg-turbo converts from it while it encodes.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    ApplyEncoderSettings(cinfo, kJpegSubsampling, kJpegDct);

    JSAMPLE* const bits = dib.Bits();
    if (bits == nullptr || width <= 0 || height <= 0) {
        jpeg_destroy_compress(&cinfo);
        return {Outcome::Refused, 0};
    }

    dest.file = &file;
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    cinfo.dest = &dest.pub;
    // Starting checks the picture against the encoder's limits (65500 pixels a side) and leaves only
    // a few header bytes in the buffer, so a picture the encoder cannot take never touches a file,
    // not even an old one that Replace would have truncated.
    jpeg_start_compress(&cinfo, TRUE);

    switch (file.Open(path, mode)) {
    case OpenOutcome::Opened:
        break;
    case OpenOutcome::NameTaken:
        jpeg_destroy_compress(&cinfo);
        return {Outcome::NameTaken, 0};
    case OpenOutcome::Failed:
        jpeg_destroy_compress(&cinfo);
        return {Outcome::OpenFailed, 0};
    }
    fileOpen = true;

    // The first row in memory is the picture's bottom row: hand the rows over from the last one
    // in memory upwards, straight out of the section.
    const std::ptrdiff_t stride = dib.BytesPerScanLine();
    JSAMPLE* const topRow = bits + (static_cast<std::ptrdiff_t>(height) - 1) * stride;
    JSAMPROW rows[kRowBatch];
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION first = cinfo.next_scanline;
        const JDIMENSION left = cinfo.image_height - first;
        const JDIMENSION count = left < JDIMENSION{kRowBatch} ? left : JDIMENSION{kRowBatch};
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = topRow - static_cast<std::ptrdiff_t>(first + i) * stride;
        jpeg_write_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return {Outcome::Encoded, 0};
}

} // namespace

JpegWriteOutcome WriteJpegFile(const DibSection& picture, const std::wstring& path, std::int32_t quality,
                               FileMode mode, IOutputFile& file) {
    const EncodeResult r = Encode(picture, path, quality, mode, file);
    switch (r.outcome) {
    case Outcome::Encoded:
        if (file.Close())
            return {JpegWriteResult::Written};
        break;
    case Outcome::SetupFailed:
        ReportFailure("jpeg", "jpeg_start_compress", static_cast<unsigned long>(r.code));
        return {JpegWriteResult::InitFailed, r.code};
    case Outcome::NameTaken:
        return {JpegWriteResult::NameTaken};
    case Outcome::Refused:
        ReportFailure("jpeg", "picture", 0);
        break;
    case Outcome::OpenFailed:
        break; // the file layer has reported its call
    case Outcome::EncodeFailed:
        ReportFailure("jpeg", "jpeg_write_scanlines", static_cast<unsigned long>(r.code));
        break;
    }
    // Removed here, before the caller can show its message: the box is modal, and the user may look
    // at the folder meanwhile.
    file.Discard();
    return {JpegWriteResult::WriteFailed};
}

JpegWriteOutcome WriteJpegFile(const DibSection& picture, const std::wstring& path, std::int32_t quality,
                               FileMode mode) {
    OutputFile file;
    return WriteJpegFile(picture, path, quality, mode, file);
}

} // namespace tarnwick
