#pragma once
// What the JPEG writer and reader share: libjpeg with an error manager that jumps back to the
// caller instead of ending the process, and the encoder's settings.
//
// setjmp/longjmp skip C++ destructors, so every function that calls setjmp here keeps only
// trivially destructible objects in its own frame; files and sections live in the caller's.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/jpeg_writer.h"

namespace tarnwick::jpeg_detail {

// Bytes moved to or from the file per system call: small enough to sit on the stack, large enough
// that the calls cost nothing next to the encoding.
inline constexpr std::size_t kStreamBufferBytes = 64 * 1024;
// Row pointers handed to libjpeg per call; a fixed batch, so nothing grows with the picture's height.
inline constexpr int kRowBatch = 16;

struct ErrorTrap {
    jpeg_error_mgr pub; // first, so libjpeg's pointer to it is a pointer to the trap
    std::jmp_buf jump;
    bool warningsAreFatal = false;
};

[[noreturn]] inline void JumpBack(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

inline void Quiet(j_common_ptr) {}

inline void OnMessage(j_common_ptr cinfo, int level) {
    // Level -1 is libjpeg's "corrupt data" warning; a decoded picture with holes patched in grey is
    // not the picture that was saved.
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    if (level < 0) {
        ++trap->pub.num_warnings;
        if (trap->warningsAreFatal)
            JumpBack(cinfo);
    }
}

// Wires the trap into libjpeg; the caller still has to setjmp(trap.jump) before any libjpeg call.
inline jpeg_error_mgr* InstallTrap(ErrorTrap& trap, bool warningsAreFatal) {
    jpeg_std_error(&trap.pub);
    trap.pub.error_exit = JumpBack;
    trap.pub.output_message = Quiet; // no stderr: a failure goes back to the caller as a result
    trap.pub.emit_message = OnMessage;
    trap.warningsAreFatal = warningsAreFatal;
    return &trap.pub;
}

[[noreturn]] inline void Fail(j_common_ptr cinfo, int code) {
    cinfo->err->msg_code = code;
    cinfo->err->error_exit(cinfo);
    // error_exit is JumpBack; it does not return.
    std::abort();
}

// Applies the chosen colour sampling and transform to a compressor whose defaults are set.
inline void ApplyEncoderSettings(jpeg_compress_struct& cinfo, ChromaSubsampling sampling, DctMethod dct) {
    jpeg_component_info& luma = cinfo.comp_info[0];
    switch (sampling) {
    case ChromaSubsampling::Full444:
        luma.h_samp_factor = 1;
        luma.v_samp_factor = 1;
        break;
    case ChromaSubsampling::Horizontal422:
        luma.h_samp_factor = 2;
        luma.v_samp_factor = 1;
        break;
    case ChromaSubsampling::Both420:
        luma.h_samp_factor = 2;
        luma.v_samp_factor = 2;
        break;
    }
    cinfo.dct_method = dct == DctMethod::Accurate ? JDCT_ISLOW : JDCT_IFAST;
}

} // namespace tarnwick::jpeg_detail
