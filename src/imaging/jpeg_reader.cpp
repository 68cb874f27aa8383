/*
 * Decodes a JPEG file into a DibSection, with libjpeg pulling its input through a fixed buffer
 * refilled from an InputFile. ReadJpegFile empties the section, opens the file and hands both to
 * Decode, which sizes the section from the JPEG and has the rows written straight into it. Errors
 * and corrupt-data warnings from libjpeg jump back into Decode and come out as a result, and the
 * section is emptied again after a failure.
 */
#include "imaging/jpeg_reader.h"

#include "core/failure_log.h"
#include "imaging/file_io.h"
#include "imaging/jpeg_codec_internal.h"

namespace tarnwick {
namespace {

using namespace jpeg_detail;

struct FileSource {
    jpeg_source_mgr pub; // first, so libjpeg's pointer to it is a pointer to this
    InputFile* file;
    JOCTET buffer[kStreamBufferBytes];
};

FileSource* SourceOf(j_decompress_ptr cinfo) {
    return reinterpret_cast<FileSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr) {}

// Either delivers at least one byte or leaves through Fail and the jump, so it never suspends the
// decoder. A short read is fine, since only the bytes received are announced.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    FileSource* s = SourceOf(cinfo);
    const std::ptrdiff_t got = s->file->Read(s->buffer, sizeof(s->buffer));
    // A file that ends before the picture does is a broken picture, not one to pad out with grey.
    if (got <= 0)
        Fail(reinterpret_cast<j_common_ptr>(cinfo), got == 0 ? JERR_INPUT_EOF : JERR_FILE_READ);
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

// Uses up what is buffered and refills until the count is spent: with 1000 bytes left and full
// reads, skipping 70000 takes 1000, then 65536, then 3464. Skipping past the end of the file fails
// in the refill.
void SkipInputData(j_decompress_ptr cinfo, long count) {
    FileSource* s = SourceOf(cinfo);
    while (count > 0) {
        if (s->pub.bytes_in_buffer == 0)
            FillInputBuffer(cinfo);
        const std::size_t step = static_cast<std::size_t>(count) < s->pub.bytes_in_buffer
                                     ? static_cast<std::size_t>(count)
                                     : s->pub.bytes_in_buffer;
        s->pub.next_input_byte += step;
        s->pub.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

// All libjpeg work between setjmp and the last call; no object with a destructor in this frame.
JpegReadOutcome Decode(InputFile& file, DibSection& out) {
    ErrorTrap trap;
    jpeg_decompress_struct cinfo{};
    FileSource src;

    cinfo.err = InstallTrap(trap, true);
    if (setjmp(trap.jump)) {
        const int code = trap.pub.msg_code;
        ReportFailure("jpeg read", "jpeg_read_scanlines", static_cast<unsigned long>(code));
        jpeg_destroy_decompress(&cinfo);
        return {JpegReadResult::DecodeFailed, code};
    }
    jpeg_create_decompress(&cinfo);
    src.file = &file;
    src.pub.next_input_byte = nullptr;
    src.pub.bytes_in_buffer = 0;
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillInputBuffer;
    src.pub.skip_input_data = SkipInputData;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    cinfo.src = &src.pub;

    jpeg_read_header(&cinfo, TRUE);
    // Set after the header, which puts a default here, and before the start, which fixes the
    // conversion.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);

    const JDIMENSION width = cinfo.output_width;
    const JDIMENSION height = cinfo.output_height;
    if (cinfo.output_components != 3 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        !out.Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
        ReportFailure("jpeg read", "picture", static_cast<unsigned long>(cinfo.output_components));
        jpeg_destroy_decompress(&cinfo);
        return {JpegReadResult::NotHeld};
    }

    // libjpeg delivers the top row first; the section keeps it last in memory.
    const std::ptrdiff_t stride = out.BytesPerScanLine();
    JSAMPLE* const topRow = out.Bits() + (static_cast<std::ptrdiff_t>(height) - 1) * stride;
    JSAMPROW rows[kRowBatch];
    // libjpeg may deliver fewer rows than asked for, so each pass starts again from
    // output_scanline. With three rows, row 0 goes to Bits() + 2 * stride and row 2 to Bits().
    while (cinfo.output_scanline < height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION left = height - first;
        const JDIMENSION count = left < JDIMENSION{kRowBatch} ? left : JDIMENSION{kRowBatch};
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = topRow - static_cast<std::ptrdiff_t>(first + i) * stride;
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    // Reads on to the end marker, so a file cut off just after its last row still ends as
    // DecodeFailed.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return {JpegReadResult::Read};
}

} // namespace

JpegReadOutcome ReadJpegFile(const std::wstring& path, DibSection& out) {
    out.Clear();
    InputFile file;
    if (!file.Open(path))
        return {JpegReadResult::OpenFailed};
    const JpegReadOutcome decoded = Decode(file, out);
    if (!decoded)
        out.Clear();
    return decoded;
}

} // namespace tarnwick
